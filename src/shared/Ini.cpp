#include "shared/Ini.h"

#include "shared/Text.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <optional>

namespace dv::INI {

namespace {

struct FileLines {
    bool exists = false;
    bool crlf = false;  // the file ends its lines with CR LF
    QList<QByteArray> lines;
};

FileLines ReadLines(const QString& path)
{
    FileLines file;
    QFile in(path);
    file.exists = in.open(QIODevice::ReadOnly);
    if (!file.exists)
        return file;
    const QByteArray text = in.readAll();
    file.crlf = text.first(std::min<qsizetype>(text.size(), 64 * 1024)).contains("\r\n");
    file.lines = text.split('\n');
    if (!file.lines.isEmpty() && file.lines.last().isEmpty())
        file.lines.removeLast();  // the newline that ends the last line
    for (QByteArray& line : file.lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    return file;
}

// Names match trimmed and without regard to (ASCII) case.
QByteArray NameKey(QByteArrayView name)
{
    return name.trimmed().toByteArray().toLower();
}

// The section name of a "[name]" line, or nothing for other lines.
std::optional<QByteArrayView> SectionName(QByteArrayView line)
{
    const QByteArrayView text = line.trimmed();
    if (!text.startsWith('['))
        return std::nullopt;
    const qsizetype close = text.indexOf(']');
    return close < 0 ? text.sliced(1) : text.sliced(1, close - 1);
}

// Where one section sits among the lines of a file.
struct SectionLines {
    qsizetype header = -1;     // the "[section]" line; -1 when there is none
    qsizetype lastEntry = -1;  // last non-blank line of the section
    QHash<QByteArray, qsizetype> keyLines;  // key name (NameKey) -> the key's first line
};

SectionLines Locate(const QList<QByteArray>& lines, const QByteArray& section)
{
    const QByteArray wanted = NameKey(section);
    SectionLines at;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        if (const auto name = SectionName(line)) {
            if (at.header >= 0)
                break;  // a later duplicate section is not looked at
            if (NameKey(*name) == wanted)
                at.header = at.lastEntry = i;
            continue;
        }
        if (at.header < 0)
            continue;
        if (!line.trimmed().isEmpty())
            at.lastEntry = i;
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            continue;
        const QByteArray key = NameKey(QByteArrayView(line).first(equals));
        if (!at.keyLines.contains(key))
            at.keyLines.insert(key, i);
    }
    return at;
}

// The text after the key's equals sign, as written.
QByteArray WrittenValue(const QByteArray& line)
{
    return line.mid(line.indexOf('=') + 1);
}

} // namespace

QByteArray AsRead(QByteArrayView written)
{
    QByteArrayView value = written.trimmed();
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.sliced(1, value.size() - 2);
    return CutTo(value.toByteArray(), kMaxValueLength);
}

Section Section::Read(const QByteArray& section, const QString& path)
{
    const FileLines file = ReadLines(path);
    const SectionLines at = Locate(file.lines, section);
    Section read;
    read.m_written.reserve(at.keyLines.size());
    for (auto it = at.keyLines.cbegin(); it != at.keyLines.cend(); ++it)
        read.m_written.insert(it.key(), WrittenValue(file.lines[it.value()]));
    return read;
}

QByteArray Section::value(QByteArrayView key, const QByteArray& defaultValue) const
{
    const auto found = m_written.constFind(NameKey(key));
    return found == m_written.cend() ? CutTo(defaultValue, kMaxValueLength) : AsRead(*found);
}

QByteArray ReadValue(const QByteArray& section, const QByteArray& key, const QByteArray& defaultValue,
                     const QString& path)
{
    return Section::Read(section, path).value(key, defaultValue);
}

QString ReadString(const QString& section, const QString& key, const QString& defaultValue,
                   const QString& path)
{
    return FromWire(ReadValue(ToWire(section), ToWire(key), ToWire(defaultValue), path));
}

bool WriteValues(const QByteArray& section, const KeyValues& values, const QString& path)
{
    FileLines file = ReadLines(path);
    // A file that is there but cannot be read must not be replaced by one
    // that holds only these keys.
    if (!file.exists && QFileInfo::exists(path))
        return false;
    QList<QByteArray>& lines = file.lines;
    const SectionLines at = Locate(lines, section);
    QList<QByteArray> added;               // new keys for the end of the section, in order
    QHash<QByteArray, qsizetype> addedAt;  // key name -> its place in added
    for (const auto& [key, value] : values) {
        const QByteArray keyLine = key + '=' + value;
        const QByteArray name = NameKey(key);
        if (const auto found = at.keyLines.constFind(name); found != at.keyLines.cend()) {
            lines[*found] = keyLine;
        } else if (const auto again = addedAt.constFind(name); again != addedAt.cend()) {
            added[*again] = keyLine;
        } else {
            addedAt.insert(name, added.size());
            added.append(keyLine);
        }
    }
    if (at.header >= 0) {
        const qsizetype end = at.lastEntry + 1;
        lines = lines.first(end) + added + lines.sliced(end);
    } else if (!added.isEmpty()) {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines.append(QByteArray());
        lines.append('[' + section + ']');
        lines.append(added);
    }

    // Keep the file's own line ends; a new file gets plain newlines.
    const QByteArray eol = file.crlf ? "\r\n" : "\n";
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    for (const QByteArray& line : lines)
        out.write(line + eol);
    return out.commit();
}

bool WriteValue(const QByteArray& section, const QByteArray& key, const QByteArray& value,
                const QString& path)
{
    return WriteValues(section, {{key, value}}, path);
}

bool WriteString(const QString& section, const QString& key, const QString& value, const QString& path)
{
    return WriteValue(ToWire(section), ToWire(key), ToWire(value), path);
}

} // namespace dv::INI
