/*
 * Tests reading and writing the client's settings file in a temporary folder, together with the
 * ServerBook lists of server history and favourites kept in that file. SettingsFile gives each
 * test a fresh Client.ini path, a write() that puts raw text there and a read() that returns "?"
 * for a missing key. Servers puts a ServerBook on the same path, so text written by a test is what
 * the book reads. Both lists are stored as numbered keys plus a count. The tests cover duplicate
 * detection, the size limit and rows or counts that do not match. A last group checks how a typed
 * server address is split into host and port.
 */
#include "client/core/ClientSettings.h"
#include "client/core/ServerBook.h"

#include "shared/Ini.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace dv;
using namespace dv::client;

namespace {

class SettingsFile : public ::testing::Test {
protected:
    // The fixture creates no file; a test that never calls write() starts without a settings file.
    QString path() const { return m_dir.filePath(QStringLiteral("Client.ini")); }
    void write(const QByteArray& text)
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // The "?" default tells an absent key apart from one stored empty.
    QByteArray read(const char* section, const char* key) { return INI::ReadValue(section, key, "?", path()); }

    QTemporaryDir m_dir;
};

// With no file, every value falls back to its default, and the reads do not create the file.
TEST_F(SettingsFile, NoFileGivesTheDefaults)
{
    const Profile profile = LoadProfile(path());
    EXPECT_EQ(profile.profileNickname, "un-named");
    EXPECT_EQ(profile.profileAge, 0.0f);
    EXPECT_EQ(profile.profileGender, "Male");
    EXPECT_EQ(profile.profileLocation, "-");
    EXPECT_EQ(profile.profileHomepage, "-");
    EXPECT_EQ(profile.profileQuote, "-");
    EXPECT_EQ(LoadSoundSettings(path()), (SoundSwitches{true, true, true, false, false}));
    EXPECT_EQ(ReadMainHeight(path(), 9000), 9000);
    EXPECT_EQ(ReadMainTop(path(), 123), 123);
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(SettingsFile, SoundSwitchesRoundAllButTheJoinSwitch)
{
    // 0.4 turns New Message off and 0.6 turns Word Found on, but Join stays on at 0.4. A
    // non-number such as "loud" reads as off.
    write("[Sounds]\nEvent - Join=0.4\nEvent - New Message=0.4\nEvent - Word Found=0.6\n"
          "Event - Key Click=1\nEvent - Mouse Click=loud\n");
    EXPECT_EQ(LoadSoundSettings(path()), (SoundSwitches{true, false, true, true, false}));
}

TEST_F(SettingsFile, ProfileRoundTripsAndLongValuesComeBackCut)
{
    Profile profile;
    profile.profileNickname = "Painter";
    profile.profileAge = 7.5f;
    profile.profileGender = "Female";
    profile.profileLocation = "Harbour Town";
    profile.profileHomepage = QByteArray(1000, 'h');
    profile.profileQuote = "Draw first, ask later";
    // The age is written as "7.5". The 1000-byte homepage is saved but reads back cut to 254
    // bytes.
    SaveProfile(profile, path());
    EXPECT_EQ(read("Player Information", "Age"), "7.5");

    const Profile back = LoadProfile(path());
    EXPECT_EQ(back.profileNickname, "Painter");
    EXPECT_EQ(back.profileAge, 7.5f);
    EXPECT_EQ(back.profileGender, "Female");
    EXPECT_EQ(back.profileLocation, "Harbour Town");
    EXPECT_EQ(back.profileHomepage, QByteArray(254, 'h'));
    EXPECT_EQ(back.profileQuote, "Draw first, ask later");
}

TEST_F(SettingsFile, AgeReadsItsLeadingNumber)
{
    // The leading number is read, so "7x" gives 7 and text with no number gives 0. Whole ages are
    // written without a decimal part.
    EXPECT_EQ(ReadAge("7x"), 7.0f);
    EXPECT_EQ(ReadAge(""), 0.0f);
    EXPECT_EQ(ReadAge("abc"), 0.0f);
    EXPECT_EQ(AgeText(25), "25");
    EXPECT_EQ(AgeText(0), "0");
}

TEST_F(SettingsFile, WindowHeightIsStoredAsAtLeastTheMinimum)
{
    // A height of 6000 is written as 8130; top and left are written as given.
    WriteWindowMetrics({6000, 150, 300}, path());
    EXPECT_EQ(read("Window Metrics", "Main Height"), "8130");
    EXPECT_EQ(read("Window Metrics", "Main Top"), "150");
    EXPECT_EQ(read("Window Metrics", "Main Left"), "300");
}

TEST_F(SettingsFile, AMissingDataFolderLosesNothingAndReportsNothing)
{
    // Saving into a folder that does not exist fails quietly: no file appears, the profile in
    // memory is unchanged and loading gives the defaults.
    const QString missing = m_dir.filePath(QStringLiteral("no-such-folder/Client.ini"));
    Profile profile;
    profile.profileNickname = "Kept";
    SaveProfile(profile, missing);
    WriteWindowMetrics({9000, 1, 2}, missing);
    ServerBook(missing).AddToServerHistory({"h", "n", "d"});
    EXPECT_EQ(profile.profileNickname, "Kept");
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_EQ(LoadProfile(missing).profileNickname, "un-named");
}

// ---- server history and favourites ----

class Servers : public SettingsFile {
protected:
    ServerBook book{path()};
    const ServerEntry home{"10.0.0.5", "Home", "LAN party"};
};

TEST_F(Servers, FirstStartHasNoHistory)
{
    EXPECT_FALSE(book.HasHistory());
    EXPECT_TRUE(book.LoadServerHistory().isEmpty());
    // A missing count key reads as -1, not 0.
    EXPECT_EQ(book.StoredCount(ServerList::History), -1);
}

TEST_F(Servers, TheSameServerIsRecordedOnce)
{
    // An exact repeat is refused, but a different description makes a new entry. Each row stores
    // address, name and description joined by a separator byte, and the count follows the rows.
    EXPECT_TRUE(book.AddToServerHistory(home));
    EXPECT_FALSE(book.AddToServerHistory(home));
    ServerEntry changed = home;
    changed.description = "Friday";
    EXPECT_TRUE(book.AddToServerHistory(changed));
    EXPECT_EQ(book.LoadServerHistory(), (QList<ServerEntry>{home, changed}));
    EXPECT_EQ(read("Server History", "Server History[1]"), "10.0.0.5\xACHome\xAC" "LAN party");
    EXPECT_EQ(read("Server History", "Server History Count"), "2");
    EXPECT_TRUE(book.HasHistory());
}

TEST_F(Servers, AFavouriteIsNotAddedToTheHistory)
{
    // Favourites refuse duplicates too, and an entry already among the favourites is not added to
    // the history, which then stays empty.
    EXPECT_TRUE(book.AddToServerFavourites(home));
    EXPECT_FALSE(book.AddToServerFavourites(home));
    EXPECT_EQ(read("Server Favourites", "Server Favourites Count"), "1");
    EXPECT_FALSE(book.AddToServerHistory(home));
    EXPECT_FALSE(book.HasHistory());
}

TEST_F(Servers, RemovingRewritesTheSectionInOrder)
{
    const ServerEntry a{"a", "A", "first"}, b{"b", "B", "second"}, c{"c", "C", "third"};
    for (const ServerEntry& entry : {a, b, c})
        book.AddToServerFavourites(entry);
    // Saving rewrites the whole section, so the count drops to 2 and the order a, c is kept.
    book.SaveServerFavourites({a, c});
    EXPECT_EQ(read("Server Favourites", "Server Favourites Count"), "2");
    EXPECT_EQ(book.LoadServerFavourites(), (QList<ServerEntry>{a, c}));
}

TEST_F(Servers, AnEntryIsComparedAsItReadsBack)
{
    // Blanks at the ends and a value over 254 bytes come back trimmed and cut,
    // so a second connect must find them there.
    const ServerEntry entries[] = {
        {" 10.0.0.7", "Den", "LAN party  "},
        {"10.0.0.8", "Long", QByteArray(300, 'd')},
    };
    for (const ServerEntry& entry : entries) {
        // Trimmed and cut values are compared as stored, so the second add of each entry, and
        // re-adding a row read back, are refused.
        EXPECT_TRUE(book.AddToServerHistory(entry)) << entry.address.constData();
        EXPECT_FALSE(book.AddToServerHistory(entry)) << entry.address.constData();
        EXPECT_TRUE(book.AddToServerFavourites(entry)) << entry.address.constData();
        EXPECT_FALSE(book.AddToServerFavourites(entry)) << entry.address.constData();
    }
    EXPECT_EQ(book.StoredCount(ServerList::History), 2);
    EXPECT_EQ(book.StoredCount(ServerList::Favourites), 2);
    // The row read back, connected to again, is the same entry.
    for (const ServerEntry& row : book.LoadServerHistory())
        EXPECT_FALSE(book.AddToServerHistory(row)) << row.address.constData();
    EXPECT_EQ(book.StoredCount(ServerList::History), 2);
}

TEST_F(Servers, AHugeCountReadsWhatIsThereAndAppendsAfterIt)
{
    const ServerEntry a{"a", "A", "first"}, b{"b", "B", "second"}, added{"c", "C", "third"};
    // With a count far larger than the rows present, loading returns only the rows found (1 and
    // 3). New entries are appended after them, and the favourite "added" is then refused from the
    // history.
    for (const char* count : {"2147483647", "99999999999999", "1001"}) {
        SCOPED_TRACE(count);
        write(QByteArray("[Server History]\nServer History Count=") + count +
              "\nServer History[1]=a\xAC" "A\xAC" "first\nServer History[3]=b\xAC" "B\xAC" "second\n"
              "[Server Favourites]\nServer Favourites Count=" + count +
              "\nServer Favourites[1]=a\xAC" "A\xAC" "first\nServer Favourites[3]=b\xAC" "B\xAC" "second\n");
        EXPECT_EQ(book.LoadServerHistory(), (QList<ServerEntry>{a, b}));
        EXPECT_EQ(book.LoadServerFavourites(), (QList<ServerEntry>{a, b}));
        EXPECT_TRUE(book.AddToServerFavourites(added));
        EXPECT_FALSE(book.AddToServerHistory(added));
        EXPECT_TRUE(book.AddToServerHistory({"d", "D", "fourth"}));
        EXPECT_EQ(book.LoadServerFavourites(), (QList<ServerEntry>{a, b, added}));
        EXPECT_EQ(book.LoadServerHistory(), (QList<ServerEntry>{a, b, {"d", "D", "fourth"}}));
    }
}

TEST_F(Servers, AFullListMakesRoomByDroppingItsOldestEntry)
{
    QList<ServerEntry> rows;
    // The list is filled to kMaxEntries; one more add drops rows[0], so rows[1] becomes the first
    // and the newest the last.
    for (int i = 1; i <= ServerBook::kMaxEntries; ++i)
        rows.append({"h" + QByteArray::number(i), "N", "D"});
    book.SaveServerHistory(rows);
    EXPECT_EQ(book.LoadServerHistory(), rows);
    const ServerEntry newest{"new", "N", "D"};
    EXPECT_TRUE(book.AddToServerHistory(newest));
    const QList<ServerEntry> loaded = book.LoadServerHistory();
    ASSERT_EQ(loaded.size(), ServerBook::kMaxEntries);
    EXPECT_EQ(loaded.first(), rows[1]);
    EXPECT_EQ(loaded.last(), newest);
}

TEST_F(Servers, BrokenAndDuplicateEntriesAreSkipped)
{
    // Row 1 has no separator, row 3 is absent and row 4 repeats row 2, so only one entry loads.
    write("[Server History]\nServer History Count=4\nServer History[1]=nosign\n"
          "Server History[2]=h\xACN\xAC" "D\nServer History[4]=h\xACN\xAC" "D\n");
    EXPECT_EQ(book.LoadServerHistory(), (QList<ServerEntry>{{"h", "N", "D"}}));
}

TEST(ServerAddress, APortAfterTheHostWinsOverTheDefault)
{
    // A trailing ":port" counts only for digits from 1 to 65535. Brackets mark an IPv6 host, and
    // surrounding blanks are trimmed. Otherwise the whole text stays the host and the default 2020
    // is used.
    const struct {
        QByteArray typed;
        ServerAddress expected;
    } cases[] = {
        {"10.0.0.5", {"10.0.0.5", 2020}},
        {" game.example:2021 ", {"game.example", 2021}},
        {"10.0.0.5:65535", {"10.0.0.5", 65535}},
        {"[::1]:2022", {"::1", 2022}},
        {"[::1]", {"::1", 2020}},
        {"::1", {"::1", 2020}},                     // bare IPv6: no port in it
        {"fe80::1:2021", {"fe80::1:2021", 2020}},
        // Not a port: the text stays the host, so the connection fails
        // visibly instead of reaching another port.
        {"host:0", {"host:0", 2020}},
        {"host:65536", {"host:65536", 2020}},
        {"host:", {"host:", 2020}},
        {"host:x1", {"host:x1", 2020}},
        {":2021", {":2021", 2020}},
        {"[::1]:", {"[::1]:", 2020}},
        {"[::1", {"[::1", 2020}},
    };
    for (const auto& c : cases) {
        const ServerAddress got = SplitServerAddress(c.typed, 2020);
        EXPECT_EQ(got, c.expected) << c.typed.toStdString() << " -> " << got.host.toStdString() << " " << got.port;
    }
}

} // namespace
