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

// Text for a log line: control characters (the protocol's separators, line
// breaks, escapes; unknown data is logged as received) become their visible
// control pictures, so one entry stays one line and cannot steer a terminal.
QString Printable(const QString& text);

} // namespace dv
