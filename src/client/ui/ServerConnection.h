#pragma once
// The client's one connection (the design's `Socket`): a QTcpSocket that
// turns its events into the session's Connect, DataArrival, Close and Error.

#include "client/core/ClientPorts.h"
#include "shared/Constants.h"

#include <QObject>
#include <QTcpSocket>
#include <QTimer>

#include <chrono>
#include <functional>

namespace dv::client {

class ClientSession;

class ServerConnection final : public QObject, public ClientTransport {
    Q_OBJECT
public:
    // What arrives is handled in slices of at most this long; between two
    // slices the event loop has its turn (painting, typing, timers), so a
    // burst of frames never freezes the window. Frames keep their order.
    static constexpr std::chrono::milliseconds kSliceTime{8};
    // A read takes at most this much, and the socket holds at most this much
    // beyond it: a server that sends faster than we draw is slowed down by
    // the network, not by our memory.
    static constexpr qint64 kReadChunk = 64 * 1024;
    static constexpr qint64 kSocketBuffer = 1024 * 1024;

    explicit ServerConnection(QObject* parent = nullptr);
    // For the benchmark's comparison: a slice as long as the work is one go.
    void setSliceTime(std::chrono::nanoseconds time) { m_sliceTime = time; }

    void setSession(ClientSession* session) { m_session = session; }
    // The port of an address that names none ("host" rather than "host:port");
    // tests point the client at a port of their own.
    void setPort(quint16 port) { m_port = port; }

    SocketState state() const override;
    void connectToHost(const QByteArray& host) override;
    void close() override;
    void write(const QByteArray& frame) override;
    QByteArray remoteHost() const override { return m_host; }

    QTcpSocket& socket() { return m_socket; }

private:
    void onConnected();
    void onReadyRead();
    // Handles frames and reads on until the slice's time is up, then leaves
    // the rest to the next slice; false when the work ran out first.
    bool work(const std::function<bool()>& more);
    void handleSlice();
    void stopSlicing();
    void onDisconnected();
    void onError(QAbstractSocket::SocketError error);

    QTcpSocket m_socket;
    ClientSession* m_session = nullptr;
    QByteArray m_host;
    quint16 m_port = kGamePort;
    // False once the connection was closed on our side: late events of the
    // old socket are not reported.
    bool m_live = false;
    std::chrono::nanoseconds m_sliceTime = kSliceTime;
    QTimer m_nextSlice;
    bool m_slicing = false;  // a slice runs or waits: reads wait for it
};

} // namespace dv::client
