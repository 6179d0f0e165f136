#pragma once
// Sectioned profile files ("[Section]" lines, then "key=value" lines), read
// and written by key. Section and key names match without regard to case.
// Values are 8-bit text kept byte for byte, so Latin-1 characters such as the
// "¬" (0xAC) of the server history survive. A write changes only the lines of
// its keys (or adds a section or keys) and keeps every other line as it was.
//
// Each call reads the file once (and a write writes it once): a caller that
// needs many keys of one section reads the section, or writes its keys, in
// one call.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <utility>

namespace dv::INI {

// Longest value a read returns; longer values are cut to this.
inline constexpr qsizetype kMaxValueLength = 254;

// What a read gives back for a value written as it stands: blanks trimmed at
// both ends, one pair of enclosing quotes removed, cut to kMaxValueLength.
QByteArray AsRead(QByteArrayView written);

// One section of a file as it was when read. When the file holds the section
// twice, only the first is seen; within it, the first line of a key counts.
class Section {
public:
    static Section Read(const QByteArray& section, const QString& path);

    // The stored value as a read gives it, or the default (cut alike) when
    // the file, the section or the key is missing.
    QByteArray value(QByteArrayView key, const QByteArray& defaultValue) const;

private:
    QHash<QByteArray, QByteArray> m_written;  // by key name in lower case; values as written
};

// The stored value, or the default when the file, section or key is missing.
QByteArray ReadValue(const QByteArray& section, const QByteArray& key, const QByteArray& defaultValue,
                     const QString& path);
QString ReadString(const QString& section, const QString& key, const QString& defaultValue,
                   const QString& path);

// Keys and values of one section, in the order they are written.
using KeyValues = QList<std::pair<QByteArray, QByteArray>>;

// Creates the file, section or keys as needed: a key already there keeps its
// line, a new one goes after the section's last entry. False when the file
// could not be written (the caller decides whether that matters); a file that
// exists but cannot be read is never replaced.
bool WriteValues(const QByteArray& section, const KeyValues& values, const QString& path);
bool WriteValue(const QByteArray& section, const QByteArray& key, const QByteArray& value,
                const QString& path);
bool WriteString(const QString& section, const QString& key, const QString& value, const QString& path);

} // namespace dv::INI
