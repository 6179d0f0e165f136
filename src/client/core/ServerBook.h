#pragma once
// The server browser's two stored lists in Client.ini: "Server History"
// (every server connected to) and "Server Favourites" (bookmarked). Each entry
// is one value, address + "¬" + name + "¬" + description, numbered from 1;
// the section's count key says how many there are. Each call reads the file
// once and writes it at most once.

#include <QByteArray>
#include <QList>
#include <QString>

namespace dv::client {

struct ServerEntry {
    QByteArray address;
    QByteArray name;
    QByteArray description;

    // The stored form, joined by the NOT SIGN (byte 0xAC).
    QByteArray Joined() const;
    // The list row's key: "_servername" + address + name + description.
    QString Key() const;
    bool operator==(const ServerEntry&) const = default;
};

inline constexpr char kServerSeparator = '\xAC';

// Where an address typed into the browser or given to /connect leads:
// "host", "host:port", "[IPv6]" or "[IPv6]:port"; an IPv6 address without
// brackets is all host. Without a port (or with one that is not 1 to 65535,
// which then stays part of the host and fails as a host name) the default is
// used, so the plain addresses stored before still mean the game port.
struct ServerAddress {
    QString host;
    quint16 port = 0;
    bool operator==(const ServerAddress&) const = default;
};
ServerAddress SplitServerAddress(const QByteArray& address, quint16 defaultPort);

enum class ServerList { History, Favourites };

class ServerBook {
public:
    // The most entries a list holds. Entries are read up to this number
    // whatever the count says, so a damaged or hand-edited count cannot make
    // the browser read for ever.
    static constexpr int kMaxEntries = 1000;

    explicit ServerBook(QString settingsPath) : m_path(std::move(settingsPath)) {}

    // Whether the history's count key holds anything but "0" (a missing key
    // counts as "0").
    bool HasHistory() const;
    // The stored count, or -1 when the count key is missing.
    int StoredCount(ServerList list) const;
    // The entries in stored order, numbered up to the count but no further
    // than kMaxEntries. An entry that is missing or holds no "¬" is skipped,
    // and an entry equal to an earlier one is shown once.
    QList<ServerEntry> LoadServerHistory() const { return Load(ServerList::History); }
    QList<ServerEntry> LoadServerFavourites() const { return Load(ServerList::Favourites); }

    // Appends unless the exact entry is already in the history or among the
    // favourites (compared as it would read back: trimmed and cut to the
    // INI reader's length). True when it was written. A count at or past
    // kMaxEntries makes the append rewrite the list as it reads, numbered from
    // 1, dropping its oldest entries to make room.
    bool AddToServerHistory(const ServerEntry& entry) const;
    // Appends unless the exact entry is already a favourite. True when written.
    bool AddToServerFavourites(const ServerEntry& entry) const;

    // Rewrites a section from the given rows: the count and entries 1 to n.
    void SaveServerHistory(const QList<ServerEntry>& rows) const { Save(ServerList::History, rows); }
    void SaveServerFavourites(const QList<ServerEntry>& rows) const { Save(ServerList::Favourites, rows); }

private:
    QList<ServerEntry> Load(ServerList list) const;
    void Save(ServerList list, const QList<ServerEntry>& rows) const;

    QString m_path;
};

} // namespace dv::client
