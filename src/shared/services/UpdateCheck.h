#pragma once
// The version check: one plain HTTP/1.1 GET on its own connection (wsUpdate)
// to the update host, port 80. The published version is the number at the
// start of the response body; the program is up to date when its own number
// is equal or greater. Each program reports the outcome its own way through
// the signals.

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>

class QTcpSocket;
class QWidget;

namespace dv {

class Dialogs;

class UpdateCheck : public QObject {
    Q_OBJECT
public:
    // requestPath: the file that holds the published version number.
    UpdateCheck(QByteArray requestPath, std::int64_t ownVersion, QObject* parent = nullptr);

    // The update host; every "http://" is removed. Port 80 unless the host
    // names one ("files.example:8080") or the caller does.
    void setHost(const QString& host, quint16 port = kHttpPort);
    QString host() const { return m_host; }
    quint16 port() const { return m_port; }

    // Starts a check; false while one is still running.
    bool start();
    bool isRunning() const { return m_running; }

    // The published number in a response: the numeric value of the text
    // after the first blank line (no blank line: from the fourth character).
    static std::int64_t PublishedVersion(const QByteArray& response);
    // The exact request for a path and host.
    static QByteArray Request(const QByteArray& path, const QString& host);

    QTcpSocket* wsUpdate = nullptr;

    static constexpr quint16 kHttpPort = 80;
    // Version files are a few bytes; more than this is not read.
    static constexpr qsizetype kMaxResponseBytes = 64 * 1024;

Q_SIGNALS:
    // The connection is made and the request sent: the menu item goes grey.
    void connected();
    void upToDate(std::int64_t published);
    void newVersionAvailable(std::int64_t published);
    // A socket error (host not found, refused, reset); the check is over.
    void failed(int code, const QString& description);
    // After any of the three outcomes: the menu item comes back.
    void finished();

private:
    void onConnected();
    void onReadyRead();
    void onDisconnected();
    void onError(QAbstractSocket::SocketError error);
    void evaluate();

    QByteArray m_path;
    std::int64_t m_ownVersion;
    QString m_host;         // as the Host line names it
    QString m_connectHost;  // without a named port
    quint16 m_port = kHttpPort;
    QByteArray m_response;
    bool m_running = false;
};

inline constexpr char kServerUpdatePath[] = "/quillhaus/!updates/doodlevox/doodlevox_server.txt";
inline constexpr char kClientUpdatePath[] = "/quillhaus/!updates/doodlevox/doodlevox_client.txt";

inline constexpr char kNewVersionTitle[] = "New version available..";
inline constexpr char kOpenDownloadQuestion[] = "Would you like to be taken to the download page?";

// The question of both programs: on Yes the main window is minimised and the
// download page opened. An empty address gets the "not configured" box.
void OfferDownload(QWidget* mainWindow, const QString& availableText, const QString& downloadUrl,
                   const QString& notConfiguredText, Dialogs& dialogs);

} // namespace dv
