#include "Text.h"

namespace dv {

QByteArray ToWire(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text)
        bytes.append(c.unicode() <= 0xFF ? static_cast<char>(c.unicode()) : '?');
    return bytes;
}

QString FromWire(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes);
}

QByteArray CutTo(const QByteArray& text, qsizetype n)
{
    return text.size() <= n ? text : text.first(n);
}

} // namespace dv
