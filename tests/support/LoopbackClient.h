#pragma once
// A test client on a real loopback socket, in the test's own thread: waiting
// spins the event loop, so the server in the same thread runs meanwhile.

#include <QByteArray>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include <string>
#include <vector>

namespace dv::test {

class LoopbackClient {
public:
    // From `from` (another loopback address, so limits count it apart) when given.
    explicit LoopbackClient(quint16 port, const QHostAddress& from = QHostAddress());

    void send(QByteArrayView command, QByteArrayView data);
    void sendRaw(QByteArrayView bytes);
    // Greeting, "USER", "PASS", "ULISTREQ"; true once "ULISTEND" came back.
    bool login(const QByteArray& nickname);
    // Waits until a frame that starts with the readable prefix has arrived
    // (counting from the last call that found one); false on time-out.
    bool waitFor(const std::string& prefix, int timeoutMs = 10000);
    bool waitClosed(int timeoutMs = 10000);
    // Stops taking data off the socket, so the server's output to it piles up.
    void stopReading();
    // From now on takes at most this many bytes a second off the socket, as
    // a player on a slow line would.
    void readSlowly(int bytesPerSecond);
    std::int32_t id() const { return m_id; }

    std::vector<std::string> received; // readable frames, in order
    QTcpSocket socket;

private:
    void onReadyRead();
    void take(const QByteArray& bytes);
    QByteArray m_buffer;
    QTimer m_slowReads;
    std::size_t m_seen = 0;
    std::int32_t m_id = 0;
};

} // namespace dv::test
