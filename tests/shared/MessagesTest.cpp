/*
 * Tests the message catalogue, where each MessageSpec gives a wire word, a direction and a field
 * count. Build, BuildGroups and Parse use it to cut outgoing fields to their limits, pack records
 * into frames, check that enough fields arrived and cut incoming fields to what the receiver
 * keeps. The file also covers the word-list name codec, the extension list codec, and the rule
 * that each word appears once per direction.
 */
#include "shared/Extensions.h"
#include "shared/Messages.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace dv;
using namespace dv::msg;

TEST(Messages, FieldsAreCutToTheirLimits)
{
    const QByteArray nick30(30, 'n');
    // Build cuts each field to its own limit, so the 30-byte nickname arrives as 20 bytes.
    const QByteArray frame = Build(c2s::User, {nick30, "1", "100", "Female", "here", "http://x", "hi"});
    // chopped(1) drops the terminator before Frame::Parse, then SplitFields splits the data.
    const QList<QByteArray> fields = SplitFields(Frame::Parse(frame.chopped(1)).data);
    ASSERT_EQ(fields.size(), 7);
    EXPECT_EQ(fields[0], QByteArray(20, 'n'));
    EXPECT_EQ(fields[2], "10");  // an age of 100 travels as 10

    struct Case {
        const MessageSpec* spec;
        int field;
        int cut;
    };
    const Case cuts[] = {
        {&c2s::Say, 0, 512},      {&c2s::UserAction, 0, 256}, {&c2s::Kick, 1, 64},
        {&c2s::User, 4, 64},      {&c2s::User, 5, 1024},      {&s2c::PassOk, 0, 2048},
        {&s2c::PassOk, 1, 20},    {&s2c::Join, 1, 20},        {&s2c::GameRunning, 1, 100},
        {&s2c::Say, 1, 512},      {&s2c::InfoChg, 1, 60},     {&s2c::ServerMsg, 0, 512},
        {&s2c::KickOp, 0, 512},   {&s2c::NickChg, 1, 20},
    };
    for (const Case& c : cuts) {
        // Every field but the one under test holds "v", and that one is 50 bytes over its limit,
        // so after Build its size must equal the limit exactly.
        QList<QByteArray> values(c.spec->fieldCount, QByteArray("v"));
        values[c.field] = QByteArray(c.cut + 50, 'z');
        const QByteArray data = Frame::Parse(Build(*c.spec, values).chopped(1)).data;
        EXPECT_EQ(SplitFields(data)[c.field].size(), c.cut) << c.spec->word;
    }
}

TEST(Messages, ValuelessMessages)
{
    // A valueless message sends '-' as its data, except ULISTEND, whose data is empty.
    EXPECT_EQ(Build(c2s::Pong), QByteArray("PONG\x02-\x01"));
    EXPECT_EQ(Build(s2c::UListEnd), QByteArray("ULISTEND\x02\x01"));
    EXPECT_EQ(Build(s2c::Ping), QByteArray("PING\x02-\x01"));
}

TEST(Messages, GroupsGoTenToAFrameWithoutATrailingSeparator)
{
    QList<QList<QByteArray>> players;
    for (int i = 0; i < 25; ++i)
        players.append({QByteArray::number(100000 + i), "p" + QByteArray::number(i), "0", "0"});
    // 25 four-field records give groups of 10, 10 and 5, with 4 fields per record in each frame.
    const QList<QByteArray> frames = BuildGroups(s2c::UList, players);
    ASSERT_EQ(frames.size(), 3);
    const int groups[] = {10, 10, 5};
    for (int i = 0; i < 3; ++i) {
        const Frame frame = Frame::Parse(frames[i].chopped(1));
        EXPECT_EQ(frame.command, "ULIST");
        // Records are joined by field separators, with none after the last one.
        EXPECT_FALSE(frame.data.endsWith('\x03'));
        EXPECT_EQ(frame.fields().size(), groups[i] * 4);
    }
    // No records produce no frames, not one empty frame.
    EXPECT_TRUE(BuildGroups(s2c::UList, {}).isEmpty());

    // Word-list frames are cut to 4096 bytes of data.
    QList<QList<QByteArray>> lists;
    for (int i = 0; i < 10; ++i)
        lists.append({QByteArray(1000, char('a' + i))});
    // Ten 1000-byte entries plus nine separators make 10009 bytes. They still go into one frame
    // whose data is cut to 4096.
    const QList<QByteArray> wordFrames = BuildGroups(s2c::WordList, lists);
    ASSERT_EQ(wordFrames.size(), 1);
    EXPECT_EQ(Frame::Parse(wordFrames[0].chopped(1)).data.size(), 4096);
}

TEST(Messages, ParseNeedsTheFieldsItsHandlerReads)
{
    // Join needs three fields, so two are rejected, while a fourth is accepted and kept.
    EXPECT_FALSE(Parse(s2c::Join, "100000\x03" "bob").has_value());
    const auto join = Parse(s2c::Join, "100000\x03" "bob\x03" "0\x03" "extra");
    ASSERT_TRUE(join.has_value());
    EXPECT_EQ(join->at(1), "bob");
    EXPECT_FALSE(Parse(c2s::Kick, "").has_value());

    // Handlers that read fewer fields than the message lists.
    EXPECT_TRUE(Parse(s2c::Admin, "100000").has_value());
    EXPECT_FALSE(Parse(s2c::Admin, "").has_value());
    for (const MessageSpec* spec : {&s2c::Greeting, &s2c::OldVersion, &s2c::ServerMsg, &s2c::KickOp, &s2c::ServerQuit})
        EXPECT_TRUE(Parse(*spec, "").has_value()) << spec->word;
}

TEST(Messages, ReceivedFieldsAreCutToWhatTheReceiverKeeps)
{
    const QByteArray big(70000, 'z');
    struct Case {
        const MessageSpec* spec;
        QByteArray data;
        int field;
        qsizetype kept;
    };
    const Case cases[] = {
        // The server keeps a changed nickname, a profile note and a reason for leaving cut...
        {&c2s::NickChg, big, 0, 30},
        {&c2s::NewInfo, big, 0, 60},
        {&c2s::Part, big, 0, 100},
        // ...but the user record, chat and kick reasons whole; a text keeps its field separators.
        {&c2s::User,
         big + "\x03"
               "0\x03"
               "1\x03"
               "M\x03"
               "x\x03"
               "y\x03"
               "q",
         0, big.size()},
        {&c2s::Say, "a\x03" + big, 0, big.size() + 2},
        {&c2s::Kick, "100000\x03" + big, 1, big.size()},
        // The client keeps what a server may send, and a bound for what it sends uncut.
        {&s2c::Say, "100000\x03" + big, 1, 512},
        {&s2c::Say,
         big + "\x03"
               "hi",
         0, kNumberText},
        {&s2c::PassOk,
         big + "\x03"
               "Den\x03"
               "-\x03"
               "1\x03"
               "10",
         0, 2048},
        {&s2c::Notice, big, 0, s2c::kNotice},
        {&s2c::ServerMsg, big + "\x03" + big, 0, 512},
        {&s2c::UList,
         "1\x03"
         "a\x03"
         "0\x03"
         "0\x03"
         "2\x03" +
             big +
             "\x03"
             "0\x03"
             "0",
         5, s2c::kListedNickname + 1},
        {&s2c::WordList, big, 0, 4096},
    };
    // For c2s::Say, field 0 is "a", a separator and big, so it keeps 1 + 1 + 70000 bytes. For
    // s2c::Say the sender id is bounded by kNumberText. For UList, field 5 is the second record's
    // nickname, kept to kListedNickname + 1.
    for (const Case& c : cases) {
        const auto fields = Parse(*c.spec, c.data);
        ASSERT_TRUE(fields.has_value()) << c.spec->word;
        EXPECT_EQ(fields->at(c.field).size(), c.kept) << c.spec->word << " field " << c.field;
    }
    // Fields beyond those a message lists are left as they came.
    EXPECT_EQ(Parse(s2c::Winner, "1\x03" + big)->at(1).size(), big.size());
}

TEST(Messages, TheListOfWordListNamesRoundTrips)
{
    const QList<QByteArray> names = {"Animals", "Food"};
    // The separator byte goes before every name, the first included, so the decoder learns it from
    // the first byte.
    EXPECT_EQ(EncodeNameList(names), QByteArray("\x04"
                                                "Animals\x04"
                                                "Food"));
    EXPECT_EQ(DecodeNameList(EncodeNameList(names)), names);
    // Empty input gives an empty list.
    EXPECT_TRUE(DecodeNameList("").isEmpty());
    // The first byte is taken for the separator, whatever it is.
    EXPECT_EQ(DecodeNameList("xSolo"), QList<QByteArray>{"Solo"});
}

TEST(Extensions, ListsOfNamesAndValuesPassOverWhatTheyDoNotKnow)
{
    using namespace dv::ext;
    // An entry with a value is written as name=value, and one without as just the name.
    EXPECT_EQ(Encode({{Extension::Rejoin, "abc"}}), "rejoin=abc");
    EXPECT_EQ(Encode({{Extension::Rejoin, {}}}), "rejoin");
    EXPECT_EQ(Encode({}), "");
    const struct {
        QByteArray list;
        Entries entries;
    } cases[] = {
        {"rejoin=abc", {{Extension::Rejoin, "abc"}}},
        {"rejoin", {{Extension::Rejoin, {}}}},
        {"colour=7\x04rejoin=x=y", {{Extension::Rejoin, "x=y"}}},
        {"rejoin=1\x04rejoin=2", {{Extension::Rejoin, "1"}}}, // the first counts
        {"Rejoin=1\x04\x04", {}},
        {"", {}},
        {"rejoin=" + QByteArray(100, 't'), {{Extension::Rejoin, QByteArray(kMaxValue, 't')}}},
    };
    // Decode skips unknown names such as colour, and splits only at the first '=', so x=y stays
    // whole. It keeps the first of duplicates, matches names with case (Rejoin is unknown), skips
    // empty entries and cuts values to kMaxValue.
    for (const auto& c : cases)
        EXPECT_EQ(Decode(c.list), c.entries) << c.list.constData();
}

TEST(Messages, CatalogueHasEveryWordOnceInEachDirection)
{
    QSet<QByteArray> toServer, toClient;
    for (const MessageSpec* spec : AllMessages()) {
        const QByteArray word = spec->wordView().toByteArray();
        // A spec counts for the server side unless it goes only to the client, and for the client
        // side unless it goes only to the server, so a two-way spec must clash with neither.
        if (spec->direction != Direction::ToClient) {
            EXPECT_FALSE(toServer.contains(word)) << word.constData();
            toServer.insert(word);
        }
        if (spec->direction != Direction::ToServer) {
            EXPECT_FALSE(toClient.contains(word)) << word.constData();
            toClient.insert(word);
        }
    }
    // Find looks a word up in one direction. SAY has a separate spec each way, INFOCHG exists only
    // toward the client, and lookups are case-sensitive.
    EXPECT_EQ(Find("SAY", Direction::ToServer), &c2s::Say);
    EXPECT_EQ(Find("SAY", Direction::ToClient), &s2c::Say);
    EXPECT_EQ(Find("FH", Direction::ToClient)->fieldCount, 4);
    EXPECT_EQ(Find("INFOCHG", Direction::ToServer), nullptr);
    EXPECT_EQ(Find("say", Direction::ToServer), nullptr);
}
