/*
 * Converts text between QString and one-byte-per-character wire bytes through Latin-1, shortens
 * byte strings, and rewrites control characters so a text fits on one log line.
 */
#include "shared/Text.h"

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

QString Printable(const QString& text)
{
    QString shown = text;
    for (QChar& c : shown) {
        // Codes 0x00 to 0x1F move into the control-picture block by a fixed offset, so a line feed
        // (0x0A) becomes U+240A; DEL has a picture of its own and is handled apart.
        if (c.unicode() < 0x20)
            c = QChar(char16_t(0x2400 + c.unicode()));
        else if (c.unicode() == 0x7F)
            c = QChar(char16_t(0x2421));
    }
    return shown;
}

} // namespace dv
