#include "Ini.h"

#include "Text.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>

#include <optional>

namespace dv::INI {

namespace {

QList<QByteArray> ReadLines(const QString& path, bool* exists = nullptr)
{
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    if (exists)
        *exists = opened;
    if (!opened)
        return {};
    QList<QByteArray> lines = file.readAll().split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();  // the newline that ends the last line
    for (QByteArray& line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    return lines;
}

bool SameName(QByteArrayView a, QByteArrayView b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// The section name of a "[name]" line, or nothing for other lines.
std::optional<QByteArray> SectionName(const QByteArray& line)
{
    const QByteArray text = line.trimmed();
    if (!text.startsWith('['))
        return std::nullopt;
    const qsizetype close = text.indexOf(']');
    return close < 0 ? text.mid(1) : text.mid(1, close - 1);
}

struct KeyLine {
    QByteArray key;
    QByteArray value;
};

// The value is kept as written after the equals sign; AsRead makes it what a
// read returns.
std::optional<KeyLine> ParseKeyLine(const QByteArray& line)
{
    const qsizetype equals = line.indexOf('=');
    if (equals < 0)
        return std::nullopt;
    return KeyLine{line.left(equals).trimmed(), line.mid(equals + 1)};
}

struct Location {
    qsizetype sectionLine = -1;  // index of the "[section]" line
    qsizetype keyLine = -1;      // index of the key's line within it
    qsizetype lastEntry = -1;    // last non-blank line of the section
};

Location Locate(const QList<QByteArray>& lines, const QByteArray& section, const QByteArray& key)
{
    Location at;
    bool inSection = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (const auto name = SectionName(lines[i])) {
            if (inSection)
                break;  // a later duplicate section is not looked at
            inSection = SameName(*name, section);
            if (inSection)
                at.sectionLine = at.lastEntry = i;
            continue;
        }
        if (!inSection)
            continue;
        if (!lines[i].trimmed().isEmpty())
            at.lastEntry = i;
        const auto entry = ParseKeyLine(lines[i]);
        if (entry && at.keyLine < 0 && SameName(entry->key, key))
            at.keyLine = i;
    }
    return at;
}

} // namespace

QByteArray AsRead(QByteArrayView written)
{
    QByteArrayView value = written.trimmed();
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.sliced(1, value.size() - 2);
    return CutTo(value.toByteArray(), kMaxValueLength);
}

QByteArray ReadValue(const QByteArray& section, const QByteArray& key, const QByteArray& defaultValue,
                     const QString& path)
{
    const QList<QByteArray> lines = ReadLines(path);
    const Location at = Locate(lines, section, key);
    return at.keyLine < 0 ? CutTo(defaultValue, kMaxValueLength) : AsRead(ParseKeyLine(lines[at.keyLine])->value);
}

QString ReadString(const QString& section, const QString& key, const QString& defaultValue,
                   const QString& path)
{
    return FromWire(ReadValue(ToWire(section), ToWire(key), ToWire(defaultValue), path));
}

bool WriteValue(const QByteArray& section, const QByteArray& key, const QByteArray& value,
                const QString& path)
{
    bool exists = false;
    QList<QByteArray> lines = ReadLines(path, &exists);
    // A file that is there but cannot be read must not be replaced by one
    // that holds only this key.
    if (!exists && QFileInfo::exists(path))
        return false;
    const QByteArray keyLine = key + '=' + value;
    const Location at = Locate(lines, section, key);
    if (at.keyLine >= 0) {
        lines[at.keyLine] = keyLine;
    } else if (at.sectionLine >= 0) {
        lines.insert(at.lastEntry + 1, keyLine);
    } else {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines.append(QByteArray());
        lines.append('[' + section + ']');
        lines.append(keyLine);
    }

    // Keep the file's own line ends; a new file gets plain newlines.
    QByteArray eol = "\n";
    if (exists) {
        QFile original(path);
        if (original.open(QIODevice::ReadOnly) && original.read(64 * 1024).contains("\r\n"))
            eol = "\r\n";
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (const QByteArray& line : lines)
        file.write(line + eol);
    return file.commit();
}

bool WriteString(const QString& section, const QString& key, const QString& value, const QString& path)
{
    return WriteValue(ToWire(section), ToWire(key), ToWire(value), path);
}

} // namespace dv::INI
