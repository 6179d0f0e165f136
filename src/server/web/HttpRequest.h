#pragma once
// The head of an HTTP/1.1 request as the web port reads it: the request line
// and the header fields, nothing more (the port serves files and upgrades to
// WebSockets; no request has a body it reads).

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace dv::web {

struct HttpRequest {
    QByteArray method;
    QByteArray path;    // without the query
    QList<std::pair<QByteArray, QByteArray>> headers; // names in lower case, values trimmed

    // The first field of that name; empty when there is none.
    QByteArray header(QByteArrayView lowerCaseName) const;
    // A "Upgrade: websocket" request.
    bool wantsWebSocket() const;
};

// The length of the head (up to and with its blank line), or nothing while
// the blank line has not arrived.
std::optional<qsizetype> HeadLength(QByteArrayView received);

// Nothing when the head is not a well-formed request.
std::optional<HttpRequest> ParseRequestHead(QByteArrayView head);

// "scheme://host[:port]" of an Origin header with the port that the scheme
// leaves out written out, for comparing; empty when it is no such origin.
QString NormalisedOrigin(QByteArrayView origin);

} // namespace dv::web
