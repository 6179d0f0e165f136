#pragma once
// The session's end of the connection as its parts see it: whether it is up,
// and frames to send. Nothing is sent while the socket is not connected.

#include "client/core/ClientPorts.h"

#include <QByteArray>
#include <QByteArrayView>

namespace dv::client {

class ServerLink {
public:
    explicit ServerLink(ClientTransport& transport) : m_transport(transport) {}

    bool IsConnected() const { return m_transport.state() == SocketState::Connected; }
    SocketState state() const { return m_transport.state(); }
    // Sends one whole frame, only while connected.
    void Send(const QByteArray& frame)
    {
        if (IsConnected())
            m_transport.write(frame);
    }

private:
    ClientTransport& m_transport;
};

} // namespace dv::client
