// The real client, started on a settings file of its own, connected to a
// room at once and closed after a while:
//   dv_roomclient HOST PORT SECONDS
// Run it under a virtual display with /usr/bin/time -v to measure what the
// client costs in a busy room. At the end it prints how many changes its pad
// was told of, and how many of them drew (one per relayed drawing frame that
// draws), so the run shows what actually reached the client.

#include "client/ui/ClientApp.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {
// Counts the pad's changes on their way to the window.
class CountingView final : public dv::client::PadView {
public:
    explicit CountingView(dv::client::PadView& shown) : m_shown(shown) {}
    void padChanged(const QRect& area) override
    {
        ++changes;
        drawn += area.isEmpty() ? 0 : 1;
        m_shown.padChanged(area);
    }
    long changes = 0, drawn = 0;

private:
    dv::client::PadView& m_shown;
};
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: dv_roomclient HOST PORT SECONDS\n");
        return 2;
    }
    QTemporaryDir home;
    dv::client::StartOptions options;
    options.settingsPath = home.filePath(QStringLiteral("Client.ini"));
    options.showSplash = false;
    QFile settings(options.settingsPath);
    if (!settings.open(QIODevice::WriteOnly) || settings.write("[Player Information]\nNickname=Watcher\n") < 0)
        return 1;
    settings.close();
    auto client = dv::client::StartClient(options);
    client->connection.setPort(quint16(std::atoi(argv[2])));
    client->session.ConnectToServer(QByteArray(argv[1]));
    QTimer::singleShot(std::atoi(argv[3]) * 1000, &app, &QApplication::quit);

    dv::client::DrawingPad& pad = client->session.pad();
    dv::client::PadView* shown = pad.view();
    CountingView counting(*shown);
    pad.setView(&counting);
    const int result = app.exec();
    pad.setView(shown);  // the window outlives the count
    std::printf("pad changes: %ld, of which drew: %ld\n", counting.changes, counting.drawn);
    return result;
}
