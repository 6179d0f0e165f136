#include "client/core/ServerBook.h"

#include "shared/Ini.h"
#include "shared/Numbers.h"
#include "shared/Text.h"

#include <optional>

namespace dv::client {

namespace {
struct Names {
    QByteArray section;
    QByteArray countKey;
};

Names NamesOf(ServerList list)
{
    if (list == ServerList::History)
        return {"Server History", "Server History Count"};
    return {"Server Favourites", "Server Favourites Count"};
}

QByteArray EntryKey(const Names& names, int n)
{
    return names.section + '[' + NumberText(n) + ']';
}

// One list as the file held it, read once.
struct StoredList {
    StoredList(ServerList which, const QString& path)
        : list(which), names(NamesOf(which)), section(INI::Section::Read(names.section, path)),
          count(ReadInt32(section.value(names.countKey, "-1")))
    {
    }

    // The stored values in number order, missing ones left out. The history
    // has always been read from entry 0, though entries are written from 1;
    // an entry 0 is harmless and kept for old files. Numbers past
    // kMaxEntries are not read, whatever the count says.
    QList<QByteArray> values() const
    {
        QList<QByteArray> found;
        const int last = std::min(count, ServerBook::kMaxEntries);
        for (int n = list == ServerList::History ? 0 : 1; n <= last; ++n) {
            QByteArray value = section.value(EntryKey(names, n), QByteArray());
            if (!value.isEmpty())
                found.append(std::move(value));
        }
        return found;
    }

    // The entries: values without a "¬" are skipped, repeats shown once.
    QList<ServerEntry> entries() const
    {
        QList<ServerEntry> rows;
        for (const QByteArray& value : values()) {
            if (!value.contains(kServerSeparator))
                continue;
            const QList<QByteArray> parts = value.split(kServerSeparator);
            const ServerEntry entry{parts.value(0), parts.value(1), parts.value(2)};
            if (!rows.contains(entry))
                rows.append(entry);
        }
        return rows;
    }

    ServerList list;
    Names names;
    INI::Section section;
    int count;  // -1 when the count key is missing
};

INI::KeyValues Rows(const Names& names, const QList<ServerEntry>& rows)
{
    INI::KeyValues values{{names.countKey, NumberText(rows.size())}};
    for (int n = 1; n <= rows.size(); ++n)
        values.append({EntryKey(names, n), rows[n - 1].Joined()});
    return values;
}

// Appends after the stored count; a count at or past the maximum rewrites
// the list as it reads, oldest entries dropped to make room.
void Append(const StoredList& stored, const ServerEntry& entry, const QString& path)
{
    if (stored.count >= ServerBook::kMaxEntries) {
        QList<ServerEntry> rows = stored.entries();
        if (rows.size() >= ServerBook::kMaxEntries)
            rows.remove(0, rows.size() - ServerBook::kMaxEntries + 1);
        rows.append(entry);
        INI::WriteValues(stored.names.section, Rows(stored.names, rows), path);
        return;
    }
    const int number = std::max(0, stored.count) + 1;
    INI::WriteValues(stored.names.section,
                     {{stored.names.countKey, NumberText(number)}, {EntryKey(stored.names, number), entry.Joined()}},
                     path);
}

// The file gives values back trimmed and cut: an entry is compared the same way.
bool Holds(const StoredList& stored, const ServerEntry& entry)
{
    return stored.values().contains(INI::AsRead(entry.Joined()));
}
} // namespace

QByteArray ServerEntry::Joined() const
{
    return address + kServerSeparator + name + kServerSeparator + description;
}

QString ServerEntry::Key() const
{
    return QStringLiteral("_servername") + FromWire(address + name + description);
}

bool ServerBook::HasHistory() const
{
    const Names names = NamesOf(ServerList::History);
    return INI::ReadValue(names.section, names.countKey, "0", m_path) != "0";
}

int ServerBook::StoredCount(ServerList list) const
{
    return StoredList(list, m_path).count;
}

QList<ServerEntry> ServerBook::Load(ServerList list) const
{
    return StoredList(list, m_path).entries();
}

bool ServerBook::AddToServerHistory(const ServerEntry& entry) const
{
    const StoredList history(ServerList::History, m_path);
    if (Holds(history, entry) || Holds(StoredList(ServerList::Favourites, m_path), entry))
        return false;
    Append(history, entry, m_path);
    return true;
}

bool ServerBook::AddToServerFavourites(const ServerEntry& entry) const
{
    const StoredList favourites(ServerList::Favourites, m_path);
    if (Holds(favourites, entry))
        return false;
    Append(favourites, entry, m_path);
    return true;
}

void ServerBook::Save(ServerList list, const QList<ServerEntry>& rows) const
{
    const Names names = NamesOf(list);
    INI::WriteValues(names.section, Rows(names, rows), m_path);
}

ServerAddress SplitServerAddress(const QByteArray& address, quint16 defaultPort)
{
    const QString text = QString::fromLatin1(address.trimmed());
    const auto port = [](QStringView digits) {
        bool ok = false;
        const uint value = digits.toUInt(&ok);
        return ok && value >= 1 && value <= 65535 ? std::optional<quint16>(quint16(value)) : std::nullopt;
    };
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        if (close > 0) {
            const QString host = text.mid(1, close - 1);
            const QStringView rest = QStringView(text).mid(close + 1);
            if (rest.isEmpty())
                return {host, defaultPort};
            if (rest.startsWith(QLatin1Char(':')))
                if (const auto named = port(rest.mid(1)))
                    return {host, *named};
        }
        return {text, defaultPort};
    }
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon > 0 && colon == text.lastIndexOf(QLatin1Char(':')))
        if (const auto named = port(QStringView(text).mid(colon + 1)))
            return {text.left(colon), *named};
    return {text, defaultPort};
}

} // namespace dv::client
