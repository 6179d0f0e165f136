/*
 * Reads an HTTP request head. It finds where the head ends in the received bytes, splits the head
 * into the method, the path and lower-cased header fields, and rewrites an Origin value into one
 * form so that two origins can be compared.
 */
#include "server/web/HttpRequest.h"

#include <QUrl>

namespace dv::web {

QByteArray HttpRequest::header(QByteArrayView lowerCaseName) const
{
    // The first match wins, and the comparison is exact, so the caller must pass the name already
    // in lower case, as the parser stored it.
    for (const auto& [name, value] : headers) {
        if (name == lowerCaseName)
            return value;
    }
    return {};
}

bool HttpRequest::wantsWebSocket() const
{
    // "WebSocket" matches as well, but a list such as "websocket, h2c" does not.
    return header("upgrade").toLower() == "websocket";
}

std::optional<qsizetype> HeadLength(QByteArrayView received)
{
    const qsizetype end = received.indexOf("\r\n\r\n");
    if (end < 0)
        return std::nullopt;
    // For "GET / HTTP/1.1\r\n\r\n" the blank line is found at 14, so the head is 18 bytes long.
    return end + 4;
}

std::optional<HttpRequest> ParseRequestHead(QByteArrayView head)
{
    // Lines are split on '\n' only; trimming removes the '\r' from each one.
    const QList<QByteArray> lines = head.toByteArray().split('\n');
    if (lines.isEmpty())
        return std::nullopt;
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    // Two spaces in a row make an empty part, so the size is not 3 and the head is refused.
    if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1.") || !requestLine[1].startsWith('/'))
        return std::nullopt;
    HttpRequest request;
    request.method = requestLine[0];
    const QByteArray& target = requestLine[1];
    const qsizetype query = target.indexOf('?');
    request.path = query < 0 ? target : target.first(query);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (line.isEmpty())
            continue;
        const qsizetype colon = line.indexOf(':');
        // A line with no colon, or with an empty name, rejects the whole head.
        if (colon <= 0)
            return std::nullopt;
        request.headers.append({line.first(colon).trimmed().toLower(), line.sliced(colon + 1).trimmed()});
    }
    return request;
}

QString NormalisedOrigin(QByteArrayView origin)
{
    const QUrl url(QString::fromLatin1(origin));
    if (!url.isValid() || url.host().isEmpty() || (url.scheme() != u"http" && url.scheme() != u"https"))
        return {};
    const int port = url.port(url.scheme() == u"https" ? 443 : 80);
    return url.scheme() + QStringLiteral("://") + url.host().toLower() + QLatin1Char(':') + QString::number(port);
}

} // namespace dv::web
