#include "ServerBook.h"

#include "Ini.h"
#include "Numbers.h"
#include "Text.h"

namespace dv::client {

namespace {
struct Section {
    QByteArray name;
    QByteArray countKey;
};

Section SectionOf(ServerList list)
{
    if (list == ServerList::History)
        return {"Server History", "Server History Count"};
    return {"Server Favourites", "Server Favourites Count"};
}

QByteArray EntryKey(const Section& section, int n)
{
    return section.name + '[' + NumberText(n) + ']';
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
    const Section section = SectionOf(ServerList::History);
    return INI::ReadValue(section.name, section.countKey, "0", m_path) != "0";
}

int ServerBook::StoredCount(ServerList list) const
{
    const Section section = SectionOf(list);
    return ReadInt32(INI::ReadValue(section.name, section.countKey, "-1", m_path));
}

// The highest entry number a read looks at.
int ServerBook::LastNumber(ServerList list) const
{
    return std::min(StoredCount(list), kMaxEntries);
}

QList<ServerEntry> ServerBook::Load(ServerList list) const
{
    const Section section = SectionOf(list);
    const int last = LastNumber(list);
    QList<ServerEntry> entries;
    // The history has always been read from entry 0, though entries are
    // written from 1; an entry 0 is harmless and kept for old files.
    for (int n = list == ServerList::History ? 0 : 1; n <= last; ++n) {
        const QByteArray value = INI::ReadValue(section.name, EntryKey(section, n), QByteArray(), m_path);
        if (!value.contains(kServerSeparator))
            continue;
        const QList<QByteArray> parts = value.split(kServerSeparator);
        const ServerEntry entry{parts.value(0), parts.value(1), parts.value(2)};
        if (!entries.contains(entry))
            entries.append(entry);
    }
    return entries;
}

bool ServerBook::Contains(ServerList list, const QByteArray& stored) const
{
    const Section section = SectionOf(list);
    const int last = LastNumber(list);
    for (int n = 0; n <= last; ++n) {
        if (INI::ReadValue(section.name, EntryKey(section, n), QByteArray(), m_path) == stored)
            return true;
    }
    return false;
}

void ServerBook::Append(ServerList list, const ServerEntry& entry) const
{
    const int count = StoredCount(list);
    if (count >= kMaxEntries) {
        QList<ServerEntry> rows = Load(list);
        if (rows.size() >= kMaxEntries)
            rows.remove(0, rows.size() - kMaxEntries + 1);
        rows.append(entry);
        Save(list, rows);
        return;
    }
    const Section section = SectionOf(list);
    const int number = std::max(0, count) + 1;
    INI::WriteValue(section.name, section.countKey, NumberText(number), m_path);
    INI::WriteValue(section.name, EntryKey(section, number), entry.Joined(), m_path);
}

bool ServerBook::AddToServerHistory(const ServerEntry& entry) const
{
    // The file gives back values trimmed and cut: compare the entry the same way.
    const QByteArray stored = INI::AsRead(entry.Joined());
    if (Contains(ServerList::History, stored) || Contains(ServerList::Favourites, stored))
        return false;
    Append(ServerList::History, entry);
    return true;
}

bool ServerBook::AddToServerFavourites(const ServerEntry& entry) const
{
    if (Contains(ServerList::Favourites, INI::AsRead(entry.Joined())))
        return false;
    Append(ServerList::Favourites, entry);
    return true;
}

void ServerBook::Save(ServerList list, const QList<ServerEntry>& rows) const
{
    const Section section = SectionOf(list);
    INI::WriteValue(section.name, section.countKey, NumberText(rows.size()), m_path);
    for (int n = 1; n <= rows.size(); ++n)
        INI::WriteValue(section.name, EntryKey(section, n), rows[n - 1].Joined(), m_path);
}

} // namespace dv::client
