/*
 * Checks the chat transcript's line layout: the upper-cased speaker, which characters are bold,
 * underlined or coloured, literal message text, the banner, the cap on kept lines and clearing.
 * Every test reads lines back through lineText and FormatAt.
 */
#include "client/core/Transcript.h"

#include <QTextBlock>
#include <QTextCursor>
#include <gtest/gtest.h>

using namespace dv::client;

namespace {

// The formatting of one character of a line.
QTextCharFormat FormatAt(const Transcript& transcript, int line, int column)
{
    const QTextBlock block = transcript.document().findBlockByNumber(line);
    QTextCursor cursor(block);
    // A cursor's charFormat is that of the character before it, hence the +1: column 0 reads the
    // line's first character.
    cursor.setPosition(block.position() + column + 1);
    return cursor.charFormat();
}

TEST(Transcript, BracketedLineHasABoldSpeakerAndAColouredMessage)
{
    Transcript t;
    t.AddChatLine("System", "Disconnected from server.", colour::kRed);
    EXPECT_EQ(t.lineText(0), "<SYSTEM>: Disconnected from server.");
    // "<SYSTEM>: " fills columns 0 to 9. Only the name, columns 1 to 6, is bold, and the message
    // starts at column 10 in its colour.
    EXPECT_NE(FormatAt(t, 0, 0).fontWeight(), QFont::Bold);  // "<"
    EXPECT_EQ(FormatAt(t, 0, 1).fontWeight(), QFont::Bold);  // "S"
    EXPECT_EQ(FormatAt(t, 0, 6).fontWeight(), QFont::Bold);  // "M"
    EXPECT_NE(FormatAt(t, 0, 7).fontWeight(), QFont::Bold);  // ">"
    EXPECT_EQ(FormatAt(t, 0, 10).foreground().color(), QColor(255, 0, 0));
    EXPECT_NE(FormatAt(t, 0, 10).fontWeight(), QFont::Bold);
    EXPECT_NE(FormatAt(t, 0, 7).foreground().color(), QColor(255, 0, 0));
}

TEST(Transcript, PlainLineHasTheColonInBold)
{
    Transcript t;
    t.AddChatLine("System", " * Ann waves", colour::kBlue, ChatForm::Plain);
    EXPECT_EQ(t.lineText(0), "SYSTEM:  * Ann waves");
    // Without brackets "SYSTEM:" fills columns 0 to 6, a blank sits at 7 and the message starts at
    // 8.
    EXPECT_EQ(FormatAt(t, 0, 6).fontWeight(), QFont::Bold);  // ":"
    EXPECT_NE(FormatAt(t, 0, 7).fontWeight(), QFont::Bold);  // the blank
    EXPECT_EQ(FormatAt(t, 0, 9).foreground().color(), QColor(0, 0, 255));
}

TEST(Transcript, EmptyMessageAddsABlankLineAndTextIsLiteral)
{
    Transcript t;
    t.AddChatLine("System", "first", colour::kBlack);
    // An empty message writes an empty line with no speaker.
    t.AddChatLine("Anyone", "", colour::kRed);
    t.AddChatLine("Ann", "{\\rtf1 \\b bold?} \\par", colour::kBlack);
    ASSERT_EQ(t.lineCount(), 3);
    EXPECT_EQ(t.lineText(1), "");
    EXPECT_EQ(t.lineText(2), "<ANN>: {\\rtf1 \\b bold?} \\par");
    EXPECT_NE(FormatAt(t, 2, 12).fontWeight(), QFont::Bold);
}

TEST(Transcript, BannerMakesNameAndVersionBoldAndUnderlined)
{
    Transcript t;
    t.WriteBanner();
    t.AddChatLine("System", "", colour::kBlack);
    // The fifteen characters of name and version fill columns 2 to 16, which are bold and
    // underlined; columns 1 and 17, on either side, are not underlined.
    EXPECT_TRUE(t.lineText(0).startsWith("  Doodlevox v0.99"));
    EXPECT_EQ(t.lineText(1), "    Type /help, /h or /? for a list of commands.");
    EXPECT_EQ(t.lineText(2), "");
    EXPECT_FALSE(FormatAt(t, 0, 1).fontUnderline());
    for (int column : {2, 16}) {
        EXPECT_TRUE(FormatAt(t, 0, column).fontUnderline()) << column;
        EXPECT_EQ(FormatAt(t, 0, column).fontWeight(), QFont::Bold) << column;
    }
    EXPECT_FALSE(FormatAt(t, 0, 17).fontUnderline());
}

TEST(Transcript, KeepsOnlyTheNewestLines)
{
    Transcript t;
    for (int i = 0; i < Transcript::kMaxLines + 50; ++i)
        t.AddChatLine("System", QString::number(i), colour::kBlack);
    EXPECT_EQ(t.lineCount(), Transcript::kMaxLines);
    // Adding 50 lines over the cap drops "0" to "49", so the first line kept is "50".
    EXPECT_EQ(t.lineText(0), "<SYSTEM>: 50");
    EXPECT_EQ(t.lineText(Transcript::kMaxLines - 1), QStringLiteral("<SYSTEM>: %1").arg(Transcript::kMaxLines + 49));
}

TEST(Transcript, ClearStartsAgainAtTheTop)
{
    Transcript t;
    t.AddChatLine("System", "old", colour::kBlack);
    t.Clear();
    t.AddChatLine("System", "new", colour::kBlack);
    EXPECT_EQ(t.lineCount(), 1);
    EXPECT_EQ(t.lineText(0), "<SYSTEM>: new");
}

} // namespace
