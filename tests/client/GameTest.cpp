// The game display on a session without a socket: the game messages in the
// order a server sends them, the game button, "Auto-Skip Go" and the rules of
// the game-setup dialog.

#include "SessionFakes.h"

#include "client/core/ClientTexts.h"
#include "client/core/GameSetup.h"
#include "shared/Messages.h"

#include <QTextBlock>
#include <QTextCursor>
#include <gtest/gtest.h>

using namespace dv;
using namespace dv::client;
using namespace dv::client::testing;
namespace s2c = dv::msg::s2c;

namespace {

// Checks, on a session with no socket, how the game messages change the chat lines and their
// colours, the player colours, the pad, the labels and the controls, fed in the order a server
// sends them. A test-only server feeds frames, and the test then reads the session's controls,
// labels, players, transcript and the frames the fake transport recorded. Each TEST_F starts
// logged in as Painter in a room of three through SetUp. The last three tests need no session:
// they call the setup dialog's free functions for the room name, the number boxes and the start
// frame directly.
const QColor kGreen(0, 180, 0);
const QColor kDarkRed(180, 0, 0);

// Logged in as Painter (100001) into a room with Host (admin) and Guest.
class Game : public ::testing::Test, public SessionFixture {
protected:
    void SetUp() override
    {
        // logIn must run before listRoomOfThree, so that the room list arrives on a session that
        // is already logged in.
        logIn(kMe);
        listRoomOfThree();
    }
    const ControlStates& controls() { return session.controls(); }
    const RoomLabels& labels() { return session.labels(); }
    PlayerList& players() { return session.players(); }
    // The colour of the message text of the newest line.
    QColor lastLineColour()
    {
        // The colour is read from the last character of the newest block: the cursor position is
        // the block's start plus its length minus one, and charFormat gives the format of the
        // character just before that position.
        const QTextBlock block = session.chat().transcript().document().lastBlock();
        QTextCursor cursor(block);
        cursor.setPosition(block.position() + block.length() - 1);
        return cursor.charFormat().foreground().color();
    }
    void expectColours(QColor host, QColor me, QColor guest)
    {
        EXPECT_EQ(players().Colour(kHost), host);
        EXPECT_EQ(players().Colour(kMe), me);
        EXPECT_EQ(players().Colour(kGuest), guest);
    }
    // Who may draw and who may type, as a guesser or as the artist.
    void expectArtistControls(bool artist)
    {
        EXPECT_EQ(controls().picPad, artist);
        EXPECT_EQ(controls().tbrTools, artist);
        EXPECT_EQ(controls().tbrBrushes, artist);
        EXPECT_EQ(controls().fraPalette, artist);
        EXPECT_EQ(controls().txtChat, !artist);
        EXPECT_EQ(controls().chatBarInput, !artist);
    }
    // Every tool reset selects black and says so to the others.
    int toolResets() const
    {
        // Counts over every frame the transport has recorded, so clearing transport.sent also
        // resets this count.
        int count = 0;
        for (const Frame& frame : transport.sentFrames())
            count += frame.command == "PA" && frame.data == "0";
        return count;
    }
    void drawSomething() { session.pad().PointerPress(LeftButton, 30, 30); }
    bool padIsBlank() { return session.pad().image() == BlankPadImage(); }
};

TEST_F(Game, AGuessersRoundFromNewRoundToEndOfRound)
{
    // Drawing first lets the test show that a new round leaves the pad alone and only a new artist
    // blanks it.
    drawSomething();
    feed(msg::Build(s2c::NewRound, {"2"}));
    EXPECT_EQ(lastLine(), "<SYSTEM>: A new round is starting!");
    EXPECT_EQ(lastLineColour(), colour::kBlue);
    EXPECT_EQ(labels().labRounds, "2 of 10");  // whatever total the game was set up with
    EXPECT_EQ(labels().labWord, "");
    // A new round resets the tool once even before an artist is known.
    EXPECT_EQ(toolResets(), 1);
    EXPECT_FALSE(padIsBlank());

    feed(msg::Build(s2c::NewArtist, {QByteArray::number(kHost)}));
    EXPECT_EQ(lastLine(), "<SYSTEM>: A new artist has been selected to draw: Host");
    EXPECT_EQ(lastLineColour(), colour::kBlue);
    // The artist's entry turns green and every other entry stays black.
    expectColours(kGreen, colour::kBlack, colour::kBlack);
    EXPECT_TRUE(padIsBlank());
    EXPECT_EQ(session.room().artistUserId(), kHost);
    EXPECT_EQ(session.room().artistName(), "Host");
    expectArtistControls(false);
    EXPECT_FALSE(controls().cmdStartGameSkipGo);
    EXPECT_EQ(controls().gameButtonColour, ButtonColour::Face);
    EXPECT_EQ(toolResets(), 1);  // only the artist's tools are reset

    for (const char* hint : {"S", "Sp", "Spa"}) {
        feed(msg::Build(s2c::Hint, {hint}));
        EXPECT_EQ(lastLine(), QStringLiteral("<SYSTEM>: The word starts with %1...").arg(QLatin1String(hint)));
        EXPECT_EQ(lastLineColour(), colour::kRed);
        // A guesser's word label shows the hint with three dots after it, so "Sp" is shown as
        // "Sp...".
        EXPECT_EQ(labels().labWord, QByteArray(hint) + "...");
    }

    feed(msg::Build(s2c::WordFound, {"2", QByteArray::number(kGuest)}));
    EXPECT_EQ(lastLine(), "<SYSTEM>: Guest has found the word!");
    EXPECT_EQ(lastLineColour(), colour::kRed);
    // The player who found the word turns dark red, while the artist stays green.
    expectColours(kGreen, colour::kBlack, kDarkRed);
    feed(msg::Build(s2c::PointsChg, {QByteArray::number(kGuest), "178"}));
    EXPECT_EQ(players().Score(kGuest), 178);

    feed(msg::Build(s2c::EndOfRound, {"Spade"}));
    EXPECT_EQ(lastLine(), "<SYSTEM>: The round is over, the word was Spade!");
    EXPECT_EQ(lastLineColour(), colour::kRed);
    // The end of the round sets every entry back to black.
    expectColours(colour::kBlack, colour::kBlack, colour::kBlack);
    EXPECT_TRUE(controls().txtChat);
    EXPECT_TRUE(controls().chatBarInput);
    EXPECT_FALSE(controls().cmdStartGameSkipGo);
}

TEST_F(Game, TheArtistKeepsItsWordSkipsOnceAndIsNamedInTheSkipLine)
{
    feed(msg::Build(s2c::NewRound, {"3"}));
    feed(msg::Build(s2c::NewArtist, {QByteArray::number(kMe)}));
    // When this player is the artist, its own entry is the green one.
    expectColours(colour::kBlack, kGreen, colour::kBlack);
    expectArtistControls(true);
    EXPECT_TRUE(controls().cmdStartGameSkipGo);
    EXPECT_EQ(controls().gameButtonCaption, "Skip Word!");
    EXPECT_EQ(controls().gameButtonColour, ButtonColour::Red);
    EXPECT_EQ(toolResets(), 2);  // the new round and becoming the artist

    feed(msg::Build(s2c::NewWord, {"Spade"}));
    EXPECT_EQ(labels().labWord, "Spade");
    for (const char* hint : {"S", "Sp", "Spa"}) {
        feed(msg::Build(s2c::Hint, {hint}));
        // The artist's own label keeps the full word; a hint never replaces it.
        EXPECT_EQ(labels().labWord, "Spade");
    }

    transport.sent.clear();  // the tool resets' "PA" frames
    // A false return means no setup dialog opens, because for the artist the button sends a skip
    // instead.
    EXPECT_FALSE(session.room().GameButtonClicked()); // skips: no setup
    EXPECT_FALSE(controls().cmdStartGameSkipGo);
    EXPECT_FALSE(session.room().GameButtonClicked()); // disabled now: nothing more goes out
    ASSERT_EQ(transport.sentFrames().size(), 1);
    EXPECT_EQ(transport.sentFrames()[0].command, "SKIPWORD");
    // The skip frame carries "-" as its only data.
    EXPECT_EQ(transport.sentFrames()[0].data, "-");

    feed(msg::Build(s2c::WordSkipped, {"Spade"}));
    EXPECT_EQ(lastLine(), "<SYSTEM>: Painter has skipped the word: Spade.");
    EXPECT_EQ(lastLineColour(), colour::kRed);
    expectColours(colour::kBlack, colour::kBlack, colour::kBlack);
    feed(msg::Build(s2c::PointsChg, {QByteArray::number(kMe), "-15"}));
    // A score can go below zero: a skip worth -15 is stored as -15.
    EXPECT_EQ(players().Score(kMe), -15);

    // The line names the artist of the last SetArtist, even one who has left.
    feed(msg::Build(s2c::NewArtist, {QByteArray::number(kGuest)}));
    feed(msg::Build(s2c::Part, {QByteArray::number(kGuest), "bye"}));
    feed(msg::Build(s2c::WordSkipped, {"Kite"}));
    // The name is Guest even though Guest has left, so the artist's name is not looked up again in
    // the player list.
    EXPECT_EQ(lastLine(), "<SYSTEM>: Guest has skipped the word: Kite.");
}

TEST_F(Game, EndOfRoundGivesTheArtistItsInputBack)
{
    feed(msg::Build(s2c::NewArtist, {QByteArray::number(kMe)}));
    // WordFound carries the round before the guesser's id, here round 3 and Guest.
    feed(msg::Build(s2c::WordFound, {"3", QByteArray::number(kGuest)}));
    feed(msg::Build(s2c::EndOfRound, {"Kite"}));
    expectColours(colour::kBlack, colour::kBlack, colour::kBlack);
    EXPECT_TRUE(controls().txtChat);
    EXPECT_TRUE(controls().chatBarInput);
    EXPECT_FALSE(controls().cmdStartGameSkipGo);
    EXPECT_EQ(controls().gameButtonCaption, "Skip Word!");  // disabled, caption unchanged
}

TEST_F(Game, AJoinerDuringAGameSeesTheArtistAndTheHint)
{
    drawSomething();
    // GameRunning carries the artist's id and the hint so far, so a joiner gets the artist, a
    // blank pad and the label "Sp..." from a single frame.
    feed(msg::Build(s2c::GameRunning, {QByteArray::number(kHost), "Sp"}));
    expectColours(kGreen, colour::kBlack, colour::kBlack);
    EXPECT_TRUE(padIsBlank());
    EXPECT_EQ(labels().labWord, "Sp...");
    expectArtistControls(false);
    EXPECT_EQ(session.room().artistUserId(), kHost);
}

TEST_F(Game, WinnerEndsTheGameAndScoresAreReset)
{
    feed(msg::Build(s2c::NewRound, {"5"}));
    feed(msg::Build(s2c::NewArtist, {QByteArray::number(kMe)}));
    feed(msg::Build(s2c::PointsChg, {QByteArray::number(kGuest), "220"}));
    feed(msg::Build(s2c::PointsChg, {QByteArray::number(kHost), "180"}));
    feed(msg::Build(s2c::EndOfRound, {"Kite"}));
    const int lines = session.chat().transcript().lineCount();
    feed(msg::Build(s2c::Winner, {QByteArray::number(kGuest)}));
    // The winner frame adds three lines: a divider, the winner line and the line about the next
    // game.
    ASSERT_EQ(session.chat().transcript().lineCount(), lines + 3);
    EXPECT_EQ(session.chat().transcript().lineText(lines), "<SYSTEM>: ----------");
    EXPECT_EQ(session.chat().transcript().lineText(lines + 1),
              "<SYSTEM>: The game is over and the winner is Guest - well done!");
    EXPECT_EQ(lastLine(), "<SYSTEM>: Another game will be starting in 10 seconds!");
    EXPECT_EQ(lastLineColour(), colour::kBlue);
    // With no game running the rounds label becomes "-".
    EXPECT_EQ(labels().labRounds, "-");
    EXPECT_TRUE(controls().txtChat);
    EXPECT_TRUE(controls().chatBarInput);
    EXPECT_FALSE(controls().cmdStartGameSkipGo);

    feed(msg::Build(s2c::ResetScores));
    // ResetScores sets every player's score back to 0, including the score of this player, who was
    // the artist.
    for (std::int32_t id : {kHost, kMe, kGuest})
        EXPECT_EQ(players().Score(id), 0);
}

TEST_F(Game, SetupLineNamesTheAdminLabel)
{
    feed(msg::Build(s2c::GameIsBeingSetUp));
    // "Host" is the admin in this room, so the line names the admin.
    EXPECT_EQ(lastLine(), "<SYSTEM>: Host is setting-up the game..");
    EXPECT_EQ(lastLineColour(), colour::kRed);
}

TEST_F(Game, MessagesNamingAnUnknownIdChangeNothing)
{
    feed(msg::Build(s2c::NewArtist, {QByteArray::number(kHost)}));
    feed(msg::Build(s2c::Hint, {"K"}));
    const int lines = session.chat().transcript().lineCount();
    // Copies are taken here so that the whole ControlStates and RoomLabels can be compared after
    // the frames with unknown ids.
    const ControlStates before = controls();
    const RoomLabels labelsBefore = labels();
    drawSomething();
    for (const QByteArray& frame :
         {msg::Build(s2c::GameRunning, {"999", "Ki"}), msg::Build(s2c::NewArtist, {"999"}),
          msg::Build(s2c::WordFound, {"7", "999"}), msg::Build(s2c::PointsChg, {"999", "50"}),
          msg::Build(s2c::Winner, {"999"})}) {
        feed(frame);
    }
    EXPECT_EQ(session.chat().transcript().lineCount(), lines);
    EXPECT_EQ(controls(), before);
    EXPECT_EQ(labels(), labelsBefore);
    // The pad was not blanked, so even the GameRunning and NewArtist frames with an unknown id
    // drew nothing.
    EXPECT_FALSE(padIsBlank());
    EXPECT_EQ(session.room().artistUserId(), kHost);
    expectColours(kGreen, colour::kBlack, colour::kBlack);
    for (std::int32_t id : {kHost, kMe, kGuest})
        EXPECT_EQ(players().Score(id), 0);
}

TEST_F(Game, GameButtonOpensTheSetupWhenItIsNotTheSkipButton)
{
    EXPECT_FALSE(session.room().GameButtonClicked()); // disabled for the newcomer
    // Alone, then a second player arrives: the button becomes usable.
    feed(msg::Build(s2c::Part, {QByteArray::number(kGuest), "bye"}));
    feed(msg::Build(s2c::Part, {QByteArray::number(kHost), "bye"}));
    // With every other player gone, this player is alone and the game button is disabled.
    EXPECT_FALSE(controls().cmdStartGameSkipGo);
    feed(msg::Build(s2c::Join, {QByteArray::number(kGuest), "Guest", "0"}));
    feed(msg::Build(s2c::Join, {"100003", "Late", "0"}));
    // After the two joins the button is usable again and turns green.
    EXPECT_TRUE(controls().cmdStartGameSkipGo);
    EXPECT_EQ(controls().gameButtonColour, ButtonColour::Green);
    EXPECT_TRUE(session.room().GameButtonClicked());
    // No SKIPWORD goes out, because this player is not the artist and a click opens the setup
    // instead.
    EXPECT_FALSE(transport.sentWords().contains("SKIPWORD"));
}

TEST_F(Game, AutoSkipGoClickMarksTheOwnEntryAndTellsTheServer)
{
    session.room().AutoSkipGoClicked(true);
    EXPECT_TRUE(players().IsAway(kMe));
    EXPECT_TRUE(session.state().autoSkipGoChecked());
    session.room().AutoSkipGoClicked(false);
    EXPECT_FALSE(players().IsAway(kMe));
    // Each click sends exactly one AWAY frame, carrying 1 when the box is ticked and 0 when it is
    // cleared.
    ASSERT_EQ(transport.sentFrames().size(), 2);
    EXPECT_EQ(transport.sentFrames()[0].command, "AWAY");
    EXPECT_EQ(transport.sentFrames()[0].data, "1");
    EXPECT_EQ(transport.sentFrames()[1].data, "0");
}

TEST_F(Game, WordListAnswersReachTheSetupWithoutTheirExtension)
{
    session.room().RequestWordLists();
    for (const QByteArray& frame :
         msg::BuildGroups(s2c::WordList, {{"Animals.txt"}, {"Food.txt"}, {"My.txt.lists.txt"}}))
        feed(frame);
    // Every ".txt" is removed, not only a trailing one: "My.txt.lists.txt" becomes "My.lists".
    EXPECT_EQ(view.wordLists, (QList<QByteArray>{"Animals", "Food", "My.lists"}));
    EXPECT_EQ(view.wordListEnds, 0);
    feed(msg::Build(s2c::WordListEnd));
    EXPECT_EQ(view.wordListEnds, 1);
    session.room().RequestWordLists();
    feed(msg::Build(s2c::NoWordLists));
    // NoWordLists is counted apart from the end of a list, so the view can tell "no lists" from
    // "list complete".
    EXPECT_EQ(view.noWordListAnswers, 1);
}

// ---- the setup dialog's rules ------------------------------------------------------------

TEST(GameSetupRules, RoomNameFromTheHostName)
{
    // The first letter is upper-cased, Latin-1 letters included, and "'s room!" is appended; an
    // empty host name leaves only the suffix.
    EXPECT_EQ(RoomNameFor("sketchbox"), "Sketchbox's room!");
    EXPECT_EQ(RoomNameFor("Studio-2"), "Studio-2's room!");
    EXPECT_EQ(RoomNameFor("\xe9tude"), "\xc9tude's room!");  // Latin-1 letters too
    EXPECT_EQ(RoomNameFor(""), "'s room!");
}

TEST(GameSetupRules, NumberBoxesStayInTheirRanges)
{
    struct Case {
        QByteArray text;
        NumberRange range;
        QByteArray released, up, down;
    };
    // The cases show that total rounds is held to 5-100 and the player limit to 0-40. A step is
    // blocked only when it would leave the range from its edge, so "5" steps down to "5", but "2"
    // steps down to "1" and "250" steps up to "251". Text with no leading number counts as 0, so
    // "abc" steps to "1" and "-1". Released text that is already in range stays exactly as typed,
    // so "" stays "".
    const Case cases[] = {
        {"2", kTotalRoundsRange, "5", "3", "1"},  // a first digit 2 becomes 5 at once...
        {"50", kTotalRoundsRange, "50", "51", "49"},  // ...so typing 2 then 0 gives 50
        {"100", kTotalRoundsRange, "100", "100", "99"},
        {"5", kTotalRoundsRange, "5", "6", "5"},
        {"250", kTotalRoundsRange, "100", "251", "249"},
        {"abc", kTotalRoundsRange, "5", "1", "-1"},  // no leading number counts as 0
        {"55", kPlayerLimitRange, "40", "56", "54"},
        {"40", kPlayerLimitRange, "40", "40", "39"},
        {"0", kPlayerLimitRange, "0", "1", "0"},
        {"", kPlayerLimitRange, "", "1", "-1"},
        // Pasted beyond 64 bits: the value saturates, and so does a step.
        {"99999999999999999999", kPlayerLimitRange, "40", "9223372036854775807", "9223372036854775806"},
    };
    for (const Case& c : cases) {
        // The streamed text names the failing case when a check fails.
        EXPECT_EQ(ClampedOnKeyRelease(c.text, c.range), c.released) << c.text.constData();
        EXPECT_EQ(SteppedUp(c.text, c.range), c.up) << c.text.constData();
        EXPECT_EQ(SteppedDown(c.text, c.range), c.down) << c.text.constData();
    }
}

TEST(GameSetupRules, StartGameFrameCarriesTheTickedListsAfterListSeparators)
{
    GameSettings settings{RoomNameFor("sketchbox"), "nodesc", "0", "10", {}};
    // A game with no ticked word list yields no frame at all.
    EXPECT_FALSE(StartGameFrame(settings));
    settings.wordLists = {"Animals", "Food"};
    // The room fields are separated by byte 3, each ticked list follows its own byte 4, and the
    // frame ends with byte 1.
    EXPECT_EQ(StartGameFrame(settings),
              QByteArray("STARTGAME\x02Sketchbox's room!\x03nodesc\x03"
                         "0\x03"
                         "10\x03\x04"
                         "Animals\x04"
                         "Food\x01"));
}

} // namespace
