#pragma once
// A web host on loopback for tests of the version check.

#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace dv::test {

// A web host on loopback: reads one request, answers with a fixed response
// and closes the connection.
class HttpResponder {
public:
    explicit HttpResponder(QByteArray response) : m_response(std::move(response))
    {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            QTcpSocket* socket = m_server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                request += socket->readAll();
                if (request.endsWith("\r\n\r\n")) {
                    socket->write(m_response);
                    socket->disconnectFromHost();
                }
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    QByteArray request;

private:
    QTcpServer m_server;
    QByteArray m_response;
};

// A whole answer with the body after the headers.
inline QByteArray HttpResponse(const QByteArray& body)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

} // namespace dv::test
