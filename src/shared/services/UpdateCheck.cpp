/*
 * Asks a web host for a published version number over a plain HTTP/1.1 GET sent on a TCP socket,
 * and compares it with the program's own. setHost() picks where to connect and start() begins a
 * round: on connection the request is written, the reply is gathered up to a size cap, and the
 * host closing the connection or the cap being reached ends the round through evaluate(). Socket
 * errors and the timeout end it through fail(). Both endings clear m_running, stop the timer,
 * abort the socket and emit finished, and m_running makes late socket signals do nothing.
 */
#include "shared/services/UpdateCheck.h"

#include "shared/services/Dialogs.h"
#include "shared/Numbers.h"
#include "shared/services/mShellExe.h"

#include <QTcpSocket>
#include <QTimer>

namespace dv {

UpdateCheck::UpdateCheck(QByteArray requestPath, std::int64_t ownVersion, QObject* parent)
    : QObject(parent), m_path(std::move(requestPath)), m_ownVersion(ownVersion)
{
    wsUpdate = new QTcpSocket(this);
    wsUpdate->setObjectName("wsUpdate");
    connect(wsUpdate, &QTcpSocket::connected, this, &UpdateCheck::onConnected);
    connect(wsUpdate, &QTcpSocket::readyRead, this, &UpdateCheck::onReadyRead);
    connect(wsUpdate, &QTcpSocket::disconnected, this, &UpdateCheck::onDisconnected);
    connect(wsUpdate, &QTcpSocket::errorOccurred, this, &UpdateCheck::onError);
    // One single-shot timer covers the whole round, from start() until an answer or a failure.
    m_timeout = new QTimer(this);
    m_timeout->setSingleShot(true);
    m_timeout->setInterval(kDefaultTimeoutMs);
    connect(m_timeout, &QTimer::timeout, this, [this] {
        fail(int(QAbstractSocket::SocketTimeoutError),
             QStringLiteral("The update host did not answer in time"));
    });
}

void UpdateCheck::setTimeoutMs(int ms)
{
    m_timeout->setInterval(ms);
}

void UpdateCheck::setHost(const QString& host, quint16 port)
{
    m_host = QString(host).remove(QLatin1String("http://")).trimmed();
    m_connectHost = m_host;
    m_port = port;
    // The Host line keeps a named port; the connection is made to it.
    const qsizetype colon = m_host.lastIndexOf(QLatin1Char(':'));
    bool numeric = false;
    const uint named = colon > 0 ? m_host.mid(colon + 1).toUInt(&numeric) : 0;
    // A suffix that is not a port from 1 to 65535 leaves both the name and the given port as they
    // are.
    if (numeric && named > 0 && named <= 65535) {
        m_connectHost = m_host.left(colon);
        m_port = quint16(named);
    }
}

bool UpdateCheck::start()
{
    // A second start() while a round runs is refused.
    if (m_running)
        return false;
    m_running = true;
    m_response.clear();
    // Any earlier connection is dropped so the new round starts with a fresh socket.
    wsUpdate->abort();
    m_timeout->start();
    wsUpdate->connectToHost(m_connectHost, m_port);
    return true;
}

QByteArray UpdateCheck::Request(const QByteArray& path, const QString& host)
{
    const QByteArray hostName = host.toLatin1().replace("http://", "");
    return "GET " + path +
           " HTTP/1.1\r\n"
           "Host: " +
           hostName +
           "\r\n"
           "Connection: close\r\n"
           "Accept: */*\r\n"
           "\r\n";
}

std::int64_t UpdateCheck::PublishedVersion(const QByteArray& response)
{
    const qsizetype blankLine = response.indexOf("\r\n\r\n");
    // Without a blank line the text is read from its fourth character on.
    const qsizetype bodyStart = blankLine >= 0 ? blankLine + 4 : 3;
    if (bodyStart >= response.size())
        return 0;
    return ReadInteger(QByteArrayView(response).sliced(bodyStart));
}

void UpdateCheck::onConnected()
{
    Q_EMIT connected();
    wsUpdate->write(Request(m_path, m_host));
}

void UpdateCheck::onReadyRead()
{
    // Room shrinks to 0 at the cap, so bytes past it are never read into the response.
    const qsizetype room = kMaxResponseBytes - m_response.size();
    m_response += wsUpdate->read(qMax<qsizetype>(room, 0));
    if (m_response.size() >= kMaxResponseBytes) {
        // The version is at the start of the body; what follows is not needed.
        evaluate();
    }
}

void UpdateCheck::onDisconnected()
{
    // Disconnects caused by this object's own abort() arrive after m_running is cleared and are
    // ignored.
    if (!m_running)
        return;
    // Bytes still buffered are read before judging the reply, and reaching the cap there may
    // already have finished the round.
    onReadyRead();
    if (m_running)
        evaluate();
}

void UpdateCheck::onError(QAbstractSocket::SocketError error)
{
    // The host closing the connection is how every answer ends.
    if (error == QAbstractSocket::RemoteHostClosedError || !m_running)
        return;
    fail(int(error), wsUpdate->errorString());
}

void UpdateCheck::fail(int code, const QString& description)
{
    // m_running is cleared before abort(), so signals that the abort raises find the round over.
    m_running = false;
    m_timeout->stop();
    wsUpdate->abort();
    Q_EMIT failed(code, description);
    Q_EMIT finished();
}

void UpdateCheck::evaluate()
{
    m_running = false;
    m_timeout->stop();
    wsUpdate->abort();
    const std::int64_t published = PublishedVersion(m_response);
    // An equal published version counts as up to date, and so does a reply with no number, which
    // reads as 0.
    if (m_ownVersion >= published)
        Q_EMIT upToDate(published);
    else
        Q_EMIT newVersionAvailable(published);
    Q_EMIT finished();
}

void OfferDownload(QWidget* mainWindow, const QString& availableText, const QString& downloadUrl,
                   const QString& notConfiguredText, Dialogs& dialogs)
{
    // The question joins the availability text and the download question with a line break; any
    // answer but Yes ends here without opening the link.
    if (!dialogs.askYesNo(mainWindow, kNewVersionTitle,
                          availableText + QStringLiteral("\r\n") + kOpenDownloadQuestion))
        return;
    OpenMenuLink(mainWindow, downloadUrl, notConfiguredText, dialogs);
}

} // namespace dv
