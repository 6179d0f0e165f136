#pragma once
// Wire text is one byte per character. Conversion to and from QString
// happens only at the user-interface edge, in Latin-1.

#include <QByteArray>
#include <QString>

namespace dv {

// Characters outside Latin-1 become "?".
QByteArray ToWire(const QString& text);
QString FromWire(const QByteArray& bytes);

// The first n bytes of the text (the whole text when shorter).
QByteArray CutTo(const QByteArray& text, qsizetype n);

} // namespace dv
