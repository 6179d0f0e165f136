/*
 * Drives a server under test as a loopback TCP client that sends framed commands and stores each
 * received frame as readable text. take splits the byte stream at frame terminators, answering
 * pings as it goes. waitFor scans received with a cursor shared across calls, so each wait starts
 * after the last match. stopReading and readSlowly replace the readyRead handling to throttle how
 * fast the client takes data.
 */
#include "LoopbackClient.h"

#include "shared/Frame.h"
#include "RecordingEffects.h"
#include "shared/Version.h"

#include <QTest>

namespace dv::test {

LoopbackClient::LoopbackClient(quint16 port, const QHostAddress& from)
{
    QObject::connect(&socket, &QTcpSocket::readyRead, [this] { onReadyRead(); });
    // Binding first fixes the local address the connection comes from; a null address leaves that
    // choice to the system.
    if (!from.isNull())
        socket.bind(from);
    socket.connectToHost(QHostAddress::LocalHost, port);
}

void LoopbackClient::onReadyRead()
{
    take(socket.readAll());
}

void LoopbackClient::take(const QByteArray& bytes)
{
    m_buffer.append(bytes);
    qsizetype end;
    // Bytes after the last terminator stay buffered until a later read completes the frame; each
    // frame is removed together with one byte for its terminator.
    while ((end = m_buffer.indexOf(kFrameTerminator)) >= 0) {
        received.push_back(Readable(QByteArrayView(m_buffer).first(end)));
        m_buffer.remove(0, end + 1);
        if (received.back() == "PING -")
            send("PONG", "-"); // as every client does
    }
}

void LoopbackClient::send(QByteArrayView command, QByteArrayView data)
{
    sendRaw(BuildFrame(command, data));
}

void LoopbackClient::sendRaw(QByteArrayView bytes)
{
    socket.write(bytes.data(), bytes.size());
}

bool LoopbackClient::login(const QByteArray& nickname)
{
    send(kClientGreeting, VersionText());
    send("USER", JoinFields({nickname, "0", "20", "Female", "Here", "-", "-"}));
    send("PASS", "<none>");
    send("ULISTREQ", "-");
    if (!waitFor("USEROK "))
        return false;
    // waitFor leaves m_seen just past the match, so the USEROK line sits at m_seen - 1; skipping
    // its 7-character prefix leaves the id.
    m_id = QByteArray::fromStdString(received[m_seen - 1]).mid(7).toInt();
    return waitFor("ULISTEND");
}

bool LoopbackClient::waitFor(const std::string& prefix, int timeoutMs)
{
    return QTest::qWaitFor(
        [&] {
            for (; m_seen < received.size(); ++m_seen) {
                if (received[m_seen].rfind(prefix, 0) == 0) {
                    ++m_seen;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
}

bool LoopbackClient::waitClosed(int timeoutMs)
{
    return QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, timeoutMs);
}

void LoopbackClient::stopReading()
{
    // disconnect drops every signal connection, including readyRead, and a one-byte read buffer
    // keeps unread data waiting in the socket.
    socket.disconnect();
    socket.setReadBufferSize(1);
}

void LoopbackClient::readSlowly(int bytesPerSecond)
{
    constexpr int kTickMs = 20;
    // At 1000 bytes per second each 20 ms tick reads 20 bytes; below 50 bytes per second the
    // product rounds down to 0 and is raised to 1.
    const qint64 perTick = std::max(1, bytesPerSecond * kTickMs / 1000);
    socket.disconnect();
    socket.setReadBufferSize(perTick);
    socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 8192);
    QObject::connect(&m_slowReads, &QTimer::timeout, [this, perTick] { take(socket.read(perTick)); });
    m_slowReads.start(kTickMs);
}

} // namespace dv::test
