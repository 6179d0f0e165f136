#pragma once
// Sectioned profile files ("[Section]" lines, then "key=value" lines), read
// and written by key. Section and key names match without regard to case.
// Values are 8-bit text kept byte for byte, so Latin-1 characters such as the
// "¬" (0xAC) of the server history survive. A write changes only the line of
// its key (or adds a section or key) and keeps every other line as it was.

#include <QByteArray>
#include <QString>

namespace dv::INI {

// Longest value a read returns; longer values are cut to this.
inline constexpr qsizetype kMaxValueLength = 254;

// What a read gives back for a value written as it stands: blanks trimmed at
// both ends, one pair of enclosing quotes removed, cut to kMaxValueLength.
QByteArray AsRead(QByteArrayView written);

// The stored value, or the default when the file, section or key is missing.
QByteArray ReadValue(const QByteArray& section, const QByteArray& key, const QByteArray& defaultValue,
                     const QString& path);
QString ReadString(const QString& section, const QString& key, const QString& defaultValue,
                   const QString& path);

// Creates the file, section or key as needed; false when the file could not
// be written (the caller decides whether that matters).
bool WriteValue(const QByteArray& section, const QByteArray& key, const QByteArray& value,
                const QString& path);
bool WriteString(const QString& section, const QString& key, const QString& value, const QString& path);

} // namespace dv::INI
