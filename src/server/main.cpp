// Until the operator console exists, the server runs headless and prints its
// log entries to standard output.

#include "DataPath.h"
#include "Ini.h"
#include "QtTimer.h"
#include "ServerCore.h"
#include "ServerNetwork.h"

#include <QCoreApplication>
#include <QTime>

#include <cstdio>

namespace {

class StdoutConsole final : public dv::ConsoleEffects {
public:
    void addRow(const dv::ConsoleRow&) override {}
    void updateRow(const QString&, const QString&, const QString&) override {}
    void setRowBytes(const QString&, std::int64_t) override {}
    void removeRow(const QString&) override {}
    void setConnectionCount(int) override {}
    void setGeneralStatus(const QString&) override {}
    void setListenerPanel(dv::ListenerPanel) override {}
    void showListenerState(dv::ListenerState) override {}
    void showDenyDialog(const QByteArray&) override {}
    void log(dv::LogKind, dv::LogIcon, const QString& text) override
    {
        std::printf("%s - %s\n", qPrintable(QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))),
                    qPrintable(text));
        std::fflush(stdout);
    }
    void fatalError(const QString& title, const QString& text) override
    {
        std::fprintf(stderr, "%s\n%s\n", qPrintable(title), qPrintable(text));
    }
};

dv::ServerSettings ReadSettings()
{
    const QString path = dv::DataPath(QStringLiteral("Server.ini"));
    dv::ServerSettings settings;
    auto read = [&](const char* key, const QByteArray& fallback) {
        return dv::INI::ReadValue(dv::kSettingsSection, key, fallback, path);
    };
    settings.serverName = read(dv::kKeyServerName, settings.serverName);
    settings.motd = read(dv::kKeyMotd, settings.motd);
    settings.denyMessage = read(dv::kKeyDenyMessage, settings.denyMessage);
    settings.roomPassword = read(dv::kKeyRoomPassword, settings.roomPassword);
    return settings;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const auto random =
        dv::MakeRandomSource(std::uint32_t(QTime::currentTime().msecsSinceStartOfDay() / 1000));
    dv::QtTimerFactory timers;
    StdoutConsole console;
    dv::ServerNetwork network(dv::kServerPort);
    dv::ServerCore core(network, console, timers, *random);
    network.setCore(&core);
    core.InitialiseMasterSocket();
    core.setSettings(ReadSettings());
    if (!core.ScanWordlist(dv::DataPath(QStringLiteral("Wordlists"))))
        return 1;
    return app.exec();
}
