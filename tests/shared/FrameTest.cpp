/*
 * Tests the frame text helpers: splitting at the first command separator, splitting and joining
 * fields at the field separator, and building and parsing frames. It also tests recognising blank
 * data and the Latin-1 conversion and cutting in Text.
 */
#include "shared/Frame.h"
#include "shared/Text.h"

#include <gtest/gtest.h>

using namespace dv;

TEST(Frame, HeadAndTailSplitAtTheFirstSeparator)
{
    EXPECT_EQ(SplitHead("SAY\x02x\x02y", kCommandSeparator), "SAY");
    // Only the first separator splits, so later ones stay in the tail; with none, the tail is
    // empty.
    EXPECT_EQ(SplitTail("SAY\x02x\x02y", kCommandSeparator), "x\x02y");
    EXPECT_EQ(SplitHead("NOSEP", kCommandSeparator), "NOSEP");
    EXPECT_EQ(SplitTail("NOSEP", kCommandSeparator), "");
}

TEST(Frame, FieldSplitTable)
{
    struct Case {
        QByteArray data;
        QList<QByteArray> fields;
    };
    // A trailing separator yields a trailing empty field, while empty data yields no fields at all
    // rather than one empty field.
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\x03", {"a", ""}},
        {"\x03", {"", ""}},
        {"1\x03" "two\x03\x03" "four", {"1", "two", "", "four"}},
        {"x\x02y", {"x\x02y"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SplitFields(c.data), c.fields) << c.data.toHex().constData();
        // Each other row must join back to exactly the data it was split from.
        if (!c.data.isEmpty()) {
            EXPECT_EQ(JoinFields(c.fields), c.data);
        }
    }
}

TEST(Frame, BuildAndParse)
{
    const QByteArray frame = BuildFrame("SAY", "hello\x03world");
    // BuildFrame adds the command separator and the terminator, and passes the data's field
    // separators through.
    EXPECT_EQ(frame, QByteArray("SAY\x02hello\x03world\x01"));

    const Frame parsed = Frame::Parse("SAY\x02x\x02y");
    EXPECT_EQ(parsed.command, "SAY");
    EXPECT_EQ(parsed.data, "x\x02y");

    const Frame bare = Frame::Parse("NOSEPARATOR");
    EXPECT_EQ(bare.command, "NOSEPARATOR");
    EXPECT_TRUE(bare.data.isEmpty());

    const Frame empty = Frame::Parse("");
    EXPECT_TRUE(empty.command.isEmpty());
    EXPECT_TRUE(empty.data.isEmpty());
}

TEST(Frame, BlankData)
{
    EXPECT_TRUE(IsBlankData(""));
    // Up to two CR LF pairs still count as blank, but three do not, and any other byte, such as a
    // space or '-', makes data non-blank.
    EXPECT_TRUE(IsBlankData("\r\n"));
    EXPECT_TRUE(IsBlankData("\r\n\r\n"));
    EXPECT_FALSE(IsBlankData("\r\n\r\n\r\n"));
    EXPECT_FALSE(IsBlankData(" "));
    EXPECT_FALSE(IsBlankData("-"));
}

TEST(Text, Latin1AtTheEdgeAndCuts)
{
    EXPECT_EQ(ToWire(QStringLiteral("caf\u00e9 \u00ac")), QByteArray("caf\xe9 \xac"));
    // A character outside Latin-1 becomes '?' on the wire.
    EXPECT_EQ(ToWire(QStringLiteral("snow\u2603man")), QByteArray("snow?man"));
    EXPECT_EQ(FromWire(QByteArray("\xe9\xac")), QStringLiteral("\u00e9\u00ac"));
    // CutTo keeps at most the given number of bytes and leaves shorter text as it is.
    EXPECT_EQ(CutTo("abcdef", 4), "abcd");
    EXPECT_EQ(CutTo("ab", 4), "ab");
}
