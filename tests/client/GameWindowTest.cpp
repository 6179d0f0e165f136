// The game display and the game-setup dialog in the real windows, against a
// scripted server on a loopback port.

#include "EventBarrier.h"
#include "PadTestKit.h"

#include "client/ui/PadWidget.h"
#include "client/ui/wChatBar.h"
#include "client/ui/wSetupGame.h"

#include <QAction>
#include <QApplication>
#include <gtest/gtest.h>

using namespace dv;
using namespace dv::client;
using namespace dv::client::testing;
namespace s2c = dv::msg::s2c;

namespace {

// Expected text colours for user-list rows. In the rounds test the current artist's row reads
// kGreen and a player who has found the word reads kDarkRed; every other row reads black.
const QColor kGreen(0, 180, 0);
const QColor kDarkRed(180, 0, 0);

// Each test gets a fresh scripted server and client. SetUp leaves the client in the room as
// Painter and not drawing, so each test starts from the same state.
class GameWindow : public ::testing::Test {
protected:
    // Logs the client in as Painter (100001) into a room with Host (admin,
    // 100000) and Guest (100002).
    void SetUp() override
    {
        // Replaces the machine name the client reads. This keeps the setup dialog's default room
        // name fixed, and the setup test expects it as "Sketchbox's room!".
        client.main().localHostName = [] { return QStringLiteral("sketchbox"); };
        // The port must be set before ConnectToServer so that the client dials the scripted server
        // rather than its default port.
        client.app->connection.setPort(server.port());
        client.session().ConnectToServer("127.0.0.1");
        // Each reply below only makes sense once the client has sent the request it answers. Each
        // waitFor therefore holds the handshake to the order greeting, USER, PASS, ULISTREQ.
        ASSERT_TRUE(server.waitFor(kClientGreeting));
        server.send(msg::Build(s2c::Greeting, {"099"}));
        ASSERT_TRUE(server.waitFor("USER"));
        server.send(msg::Build(s2c::UserOk, {"100001"}));
        ASSERT_TRUE(server.waitFor("PASS"));
        server.send(msg::Build(s2c::PassOk, {"Have fun", "Sketch Club", "-", "1", "10"}));
        ASSERT_TRUE(server.waitFor("ULISTREQ"));
        // The rows of lvwUsers follow this order: row 0 is Host, row 1 is Painter and row 2 is
        // Guest. The tests index rows by that order. The '@' on Host's name goes with Host being
        // the room's admin.
        server.sendAll(msg::BuildGroups(s2c::UList, {{"100000", "@Host", "0", "0"},
                                                     {"100001", "Painter", "0", "0"},
                                                     {"100002", "Guest", "0", "0"}}));
        server.send(msg::Build(s2c::UListEnd));
        // The message-of-the-day line is the last thing the login writes, so no test starts before
        // the user list has been taken in.
        ASSERT_TRUE(client.waitForLine("<SERVER>: MOTD - Have fun"));
    }

    // Sends frames and waits until the client has written the line.
    void play(const QList<QByteArray>& frames, const QString& line)
    {
        server.sendAll(frames);
        // On failure, prints the line the client wrote last, which shows how far it got.
        ASSERT_TRUE(client.waitForLine(line)) << client.lastLine().toStdString();
    }
    QColor rowColour(int row) const
    {
        // Reads the brush of column 0, the name column, and returns its colour.
        return w.lvwUsers->model()->index(row, 0).data(Qt::ForegroundRole).value<QBrush>().color();
    }
    // Column 1 holds the score as text.
    QString score(int row) const { return w.lvwUsers->model()->index(row, 1).data().toString(); }
    // The frames the client sent with this word, once it has answered a
    // "PING" sent now (so everything it sent before has arrived).
    qsizetype sentCount(const QByteArray& word)
    {
        // The client answers frames in the order they arrive. Once the PONG count rises past its
        // value from before the PING, every frame the client sent earlier is already in
        // server.frames. For example, with no PONG so far the wait ends at the first PONG, and
        // only then is the word counted.
        const qsizetype pongs = countFrames("PONG");
        server.send(msg::Build(s2c::Ping));
        EXPECT_TRUE(QTest::qWaitFor([&] { return countFrames("PONG") > pongs; }, kWaitMs));
        return countFrames(word);
    }
    qsizetype countFrames(const QByteArray& word) const
    {
        qsizetype count = 0;
        // Each matching frame adds true, which counts as 1, so the sum is the number of frames
        // whose command equals the word exactly.
        for (const Frame& frame : server.frames)
            count += frame.command == word;
        return count;
    }
    void expectDrawing(bool artist)
    {
        // The artist gets the pad, tools, brushes and palette and loses the chat input. A guesser
        // gets the opposite, so every control flips with the role.
        EXPECT_EQ(w.picPad->isEnabled(), artist);
        EXPECT_EQ(w.tbrTools->isEnabled(), artist);
        EXPECT_EQ(w.tbrBrushes->isEnabled(), artist);
        EXPECT_EQ(w.fraPalette->isEnabled(), artist);
        EXPECT_EQ(w.txtChat->isEnabled(), !artist);
    }
    // Opens the setup dialog with the game button, which a newcomer can use
    // only once it has been alone and a second player has joined.
    wSetupGame* openSetup()
    {
        // The two Parts leave the client alone and the Join brings one player back. That is the
        // state in which the game button opens the dialog for a player who is not the admin.
        server.sendAll({msg::Build(s2c::Part, {"100000", "bye"}), msg::Build(s2c::Part, {"100002", "bye"}),
                        msg::Build(s2c::Join, {"100002", "Guest", "0"})});
        // Without the join line the dialog cannot be expected, so the caller gets nullptr and
        // fails its own ASSERT.
        if (!client.waitForLine("<SYSTEM>: ** Guest has joined the room!"))
            return nullptr;
        // setupGameWindow returns the open dialog, or nullptr when none is open.
        QTest::mouseClick(w.cmdStartGameSkipGo, Qt::LeftButton);
        return w.setupGameWindow();
    }

    // The server is declared before the client, so its port exists before SetUp and it outlives
    // the client on teardown. w binds only after client is built.
    ScriptedServer server;
    TestClient client;
    wMain& w = client.main();
};

TEST_F(GameWindow, RoundsAsGuesserAndAsArtistOnTheWidgets)
{
    play({msg::Build(s2c::NewRound, {"2"}), msg::Build(s2c::NewArtist, {"100000"}), msg::Build(s2c::Hint, {"S"})},
         "<SYSTEM>: The word starts with S...");
    // The NewRound field becomes the first number of the rounds label.
    EXPECT_EQ(w.labRounds->text(), "2 of 10");
    EXPECT_EQ(w.labWord->text(), "S...");
    EXPECT_EQ(rowColour(0), kGreen);
    EXPECT_EQ(rowColour(1), QColor(0, 0, 0));
    expectDrawing(false);
    // A guesser cannot press the game button; it only comes on for the artist's skip.
    EXPECT_FALSE(w.cmdStartGameSkipGo->isEnabled());

    // Hints replace one another, so only the longest, "Spa", stays shown. PointsChg gives Guest,
    // row 2, a score of 220.
    play({msg::Build(s2c::Hint, {"Sp"}), msg::Build(s2c::Hint, {"Spa"}), msg::Build(s2c::WordFound, {"3", "100002"}),
          msg::Build(s2c::PointsChg, {"100002", "220"})},
         "<SYSTEM>: Guest has found the word!");
    EXPECT_EQ(w.labWord->text(), "Spa...");
    // The score cell may change after the found line is written, so the test polls for it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return score(2) == "220"; }, kWaitMs));
    EXPECT_EQ(rowColour(2), kDarkRed);
    Snapshot(&w, "wMain-guesser");

    play({msg::Build(s2c::EndOfRound, {"Spade"})}, "<SYSTEM>: The round is over, the word was Spade!");
    // The end of a round clears every row's green and dark red back to black.
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(rowColour(row), QColor(0, 0, 0));
    EXPECT_TRUE(w.txtChat->isEnabled());

    // This player's turn: the word stays while hints arrive, skip goes out once.
    play({msg::Build(s2c::NewRound, {"3"}), msg::Build(s2c::NewArtist, {"100001"}), msg::Build(s2c::NewWord, {"Kite"}),
          msg::Build(s2c::Hint, {"K"})},
         "<SYSTEM>: The word starts with K...");
    EXPECT_EQ(w.labWord->text(), "Kite");
    EXPECT_EQ(rowColour(1), kGreen);
    expectDrawing(true);
    EXPECT_TRUE(w.cmdStartGameSkipGo->isEnabled());
    EXPECT_EQ(w.cmdStartGameSkipGo->text(), "Skip Word!");
    EXPECT_EQ(w.cmdStartGameSkipGo->palette().color(QPalette::Button), QColor(255, 0, 0));
    Snapshot(&w, "wMain-artist");

    QTest::mouseClick(w.cmdStartGameSkipGo, Qt::LeftButton);
    EXPECT_FALSE(w.cmdStartGameSkipGo->isEnabled());
    QTest::mouseClick(w.cmdStartGameSkipGo, Qt::LeftButton);
    const auto skip = server.waitFor("SKIPWORD");
    ASSERT_TRUE(skip);
    // The skip request carries "-" as its data, the same as GETWORDLISTS below.
    EXPECT_EQ(skip->data, "-");
    play({msg::Build(s2c::WordSkipped, {"Kite"})}, "<SYSTEM>: Painter has skipped the word: Kite.");
    // The count runs after the WordSkipped line is written, so a second SKIPWORD sent by the
    // second click would already be here.
    qsizetype skips = 0;
    for (const Frame& frame : server.frames)
        skips += frame.command == "SKIPWORD";
    EXPECT_EQ(skips, 1);

    // A winner followed by ResetScores ends the game. The rounds label goes back to "-", chat
    // returns, the button goes off, and Guest's 220 becomes 0.
    play({msg::Build(s2c::NewRound, {"3"}), msg::Build(s2c::NewArtist, {"100002"}),
          msg::Build(s2c::EndOfRound, {"Moon"}), msg::Build(s2c::Winner, {"100002"}),
          msg::Build(s2c::ResetScores)},
         "<SYSTEM>: Another game will be starting in 10 seconds!");
    EXPECT_EQ(w.labRounds->text(), "-");
    EXPECT_TRUE(w.txtChat->isEnabled());
    EXPECT_FALSE(w.cmdStartGameSkipGo->isEnabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return score(2) == "0"; }, kWaitMs));
}

TEST_F(GameWindow, ControlsSwitchedOffDoNothing)
{
    // A guesser's palette cells, colour box, tools and brushes.
    play({msg::Build(s2c::NewArtist, {"100000"})}, "<SYSTEM>: A new artist has been selected to draw: Host");
    expectDrawing(false);
    // Taken while the pad is off. None of the clicks on the palette cells, the colour box, the box
    // tool or the huge brush may change these controls.
    const PadControls before = client.session().pad().controls();
    QTest::mouseClick(w.labPalette[21], Qt::LeftButton);
    QTest::mouseClick(w.labPalette[5], Qt::RightButton);
    QTest::mouseClick(w.labColour, Qt::LeftButton);
    PadMouse(w).clickButton("BOX");
    PadMouse(w).clickButton("HUGEBRUSH");
    EXPECT_TRUE(client.session().pad().controls() == before);
    EXPECT_TRUE(client.dialogs.boxes.isEmpty());  // no colour dialog
    // PA is the palette-pick command. The PING barrier inside sentCount makes sure a late PA would
    // be counted.
    EXPECT_EQ(sentCount("PA"), 0);

    // The artist's chat inputs in both windows, each holding a guess typed
    // before the turn came.
    w.mCHATBAR_FLOAT->trigger();
    ASSERT_NE(w.chatBar(), nullptr);
    // Both inputs are filled before the turn comes, so each holds a guess when it is switched off.
    QLineEdit* inputs[] = {w.txtChat, w.chatBar()->txtChat};
    for (QLineEdit* input : inputs)
        input->setText(QStringLiteral("kite"));
    server.send(msg::Build(s2c::NewArtist, {"100001"}));
    // The role change shows in the room state first; the inputs are checked only after that.
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.session().room().artistUserId() == 100001; }, kWaitMs));
    for (QLineEdit* input : inputs) {
        ASSERT_FALSE(input->isEnabled());
        QTest::keyClick(input, Qt::Key_Return);
        QTest::keyClick(input, Qt::Key_Up);
        EXPECT_EQ(input->text(), "kite");
    }
    EXPECT_EQ(sentCount("SAY"), 0);
}

TEST_F(GameWindow, LeftAloneMidGameEveryControlComesBack)
{
    w.mCHATBAR_FLOAT->trigger();
    ASSERT_NE(w.chatBar(), nullptr);
    // Run once with this player as artist and once with Host as artist. The Joins at the top of
    // each pass rebuild the room the previous pass emptied.
    for (const char* artist : {"100001", "100000"}) {
        SCOPED_TRACE(artist);
        server.sendAll({msg::Build(s2c::Join, {"100000", "Host", "0"}), msg::Build(s2c::Join, {"100002", "Guest", "0"}),
                        msg::Build(s2c::NewArtist, {artist})});
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return client.session().room().artistUserId() == QByteArray(artist).toInt(); }, kWaitMs));
        // Exactly one of palette and chat is on, whichever the role gives.
        EXPECT_NE(w.fraPalette->isEnabled(), w.txtChat->isEnabled());
        // The others leave; the server stops the game without a word.
        server.sendAll({msg::Build(s2c::Part, {"100000", "bye"}), msg::Build(s2c::Part, {"100002", "bye"})});
        // Waits for the player count to reach 1. No round-end frame comes, so leaving is the only
        // thing that can bring the controls back.
        ASSERT_TRUE(QTest::qWaitFor([&] { return client.session().players().Count() == 1; }, kWaitMs));
        for (QWidget* control : std::initializer_list<QWidget*>{w.picPad, w.tbrTools, w.tbrBrushes, w.fraPalette,
                                                                 w.txtChat, w.chatBar()->txtChat})
            EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
        // Alone, the button shows "Setup Game..." but stays off until a second player joins.
        EXPECT_FALSE(w.cmdStartGameSkipGo->isEnabled());
        EXPECT_EQ(w.cmdStartGameSkipGo->text(), "Setup Game...");
    }
}

TEST_F(GameWindow, ACustomColourChosenAfterTheTurnEndedIsDropped)
{
    play({msg::Build(s2c::NewArtist, {"100001"})}, "<SYSTEM>: A new artist has been selected to draw: Painter");
    // Queued answers: the first colour dialog returns teal, the second returns plum.
    const QColor teal(0, 128, 128);
    const QColor plum(142, 69, 133);
    client.dialogs.colours = {teal, plum};
    QTest::mouseClick(w.labColour, Qt::LeftButton);  // the first one brings the notice
    // The first pick also writes the one-time notice that others will not see the colour.
    ASSERT_EQ(client.session().pad().pen().penColour, teal);

    // While the dialog is up the turn passes to Host.
    client.dialogs.whileChoosing = [&] {
        server.send(msg::Build(s2c::NewArtist, {"100000"}));
        (void)QTest::qWaitFor([&] { return !w.fraPalette->isEnabled(); }, kWaitMs);
    };
    QTest::mouseClick(w.labColour, Qt::LeftButton);
    ASSERT_FALSE(w.fraPalette->isEnabled());
    // Plum is dropped. The pen, the indicator and the CC count all still show the teal from
    // before.
    EXPECT_EQ(client.session().pad().pen().penColour, teal);
    EXPECT_EQ(w.labColour->palette().color(QPalette::Window), teal);
    EXPECT_EQ(sentCount("CC"), 0);
}

TEST_F(GameWindow, TheFloatingChatBarsInputFollowsTheMainInput)
{
    w.mCHATBAR_FLOAT->trigger();
    ASSERT_NE(w.chatBar(), nullptr);
    QLineEdit* barInput = w.chatBar()->txtChat;
    // The chat bar's input has no game logic of its own. It goes off with the main input when this
    // player becomes artist and comes back at the end of the round.
    server.sendAll({msg::Build(s2c::NewArtist, {"100001"}), msg::Build(s2c::NewWord, {"Kite"})});
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.labWord->text() == "Kite"; }, kWaitMs));
    EXPECT_FALSE(barInput->isEnabled());
    server.send(msg::Build(s2c::EndOfRound, {"Kite"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return barInput->isEnabled(); }, kWaitMs));
    EXPECT_TRUE(w.txtChat->isEnabled());
}

TEST_F(GameWindow, AutoSkipGoAnswersTheUsersClickOnly)
{
    QTest::mouseClick(w.chkAutoSkipGo, Qt::LeftButton);
    // Clicking the box checks it and sends AWAY with "1".
    const auto away = server.waitFor("AWAY");
    ASSERT_TRUE(away);
    EXPECT_EQ(away->data, "1");
    // The click leaves Painter's row, row 1, not bold.
    EXPECT_FALSE(w.lvwUsers->model()->index(1, 0).data(Qt::FontRole).value<QFont>().bold());

    w.chkAutoSkipGo->setChecked(false);  // not a click: nothing is said
    QTest::mouseClick(w.chkAutoSkipGo, Qt::LeftButton);
    const auto back = server.waitFor("AWAY");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->data, "1");  // the box was unchecked by the program, so the click checked it
}

TEST_F(GameWindow, SetupDialogFetchesTwelveListsAndStartsTheGame)
{
    wSetupGame* setup = openSetup();
    ASSERT_NE(setup, nullptr);
    // The dialog asks for the lists as soon as it opens, with "-" as the request's data.
    const auto ask = server.waitFor("GETWORDLISTS");
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->data, "-");
    EXPECT_TRUE(setup->isVisible());
    EXPECT_FALSE(setup->isModal());
    EXPECT_EQ(setup->windowTitle(), "Setup Game...");
    EXPECT_EQ(setup->parentWidget(), &w);
    EXPECT_FALSE(setup->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    // The dialog is centred on the main window to within 2 pixels, measured as the Manhattan
    // distance between the two centres.
    EXPECT_LE((setup->frameGeometry().center() - w.frameGeometry().center()).manhattanLength(), 2);
    EXPECT_EQ(setup->txtRoomName->text(), "Sketchbox's room!");
    EXPECT_FALSE(setup->txtRoomName->isEnabled());
    EXPECT_EQ(setup->txtDescription->text(), "nodesc");
    EXPECT_FALSE(setup->txtDescription->isEnabled());
    EXPECT_FALSE(setup->txtTimePerRound->isEnabled());
    EXPECT_FALSE(setup->txtHintTime->isEnabled());
    // Until the list's end arrives, the status says it is downloading and Start stays off.
    EXPECT_EQ(setup->labStatus->text(), "Downloading wordlist...");
    EXPECT_FALSE(setup->cmdStartGame->isEnabled());
    EXPECT_TRUE(setup->cmdStartGame->isDefault());
    EXPECT_EQ(setup->cmdCancel->toolTip(), "Cancel the new game and go back to the main Doodlevox window");
    EXPECT_EQ(setup->lvwWordlist->headerItem()->text(0), "WORDLIST");

    // Twelve single-name groups. BuildGroups packs them into two frames, as asserted, so the
    // dialog must keep adding names across frames.
    QList<QList<QByteArray>> lists;
    for (int i = 1; i <= 12; ++i)
        lists.append({"List" + QByteArray::number(i) + ".txt"});
    const QList<QByteArray> frames = msg::BuildGroups(s2c::WordList, lists);
    ASSERT_EQ(frames.size(), 2);
    server.sendAll(frames);
    ASSERT_TRUE(QTest::qWaitFor([&] { return setup->lvwWordlist->topLevelItemCount() == 12; }, kWaitMs));
    // The ".txt" is cut off for display, so "List12.txt" shows as "List12". Every item starts
    // unticked.
    EXPECT_EQ(setup->lvwWordlist->topLevelItem(11)->text(0), "List12");
    EXPECT_EQ(setup->lvwWordlist->topLevelItem(0)->checkState(0), Qt::Unchecked);
    EXPECT_FALSE(setup->cmdStartGame->isEnabled());
    // Only the end frame enables Start and sets the finished status.
    server.send(msg::Build(s2c::WordListEnd));
    ASSERT_TRUE(QTest::qWaitFor([&] { return setup->cmdStartGame->isEnabled(); }, kWaitMs));
    EXPECT_EQ(setup->labStatus->text(), "Wordlist downloaded.");
    Snapshot(setup, "wSetupGame");

    // The number boxes keep to their ranges as the player types and steps.
    setup->txtTotalRounds->clear();
    QTest::keyClicks(setup->txtTotalRounds, "20");
    EXPECT_EQ(setup->txtTotalRounds->text(), "50");
    setup->txtPlayerLimit->clear();
    QTest::keyClicks(setup->txtPlayerLimit, "5x5");
    EXPECT_EQ(setup->txtPlayerLimit->text(), "40");
    QTest::mouseClick(setup->cmdPlayerLimitUp, Qt::LeftButton);
    EXPECT_EQ(setup->txtPlayerLimit->text(), "40");
    setup->txtPlayerLimit->setText("0");
    QTest::mouseClick(setup->cmdPlayerLimitDown, Qt::LeftButton);
    EXPECT_EQ(setup->txtPlayerLimit->text(), "0");
    QTest::mouseClick(setup->cmdTotalRoundsDown, Qt::LeftButton);
    EXPECT_EQ(setup->txtTotalRounds->text(), "49");
    // Set back to 10; the STARTGAME data below shows it.
    setup->txtTotalRounds->setText("10");

    // Nothing ticked: the dialog says so and sends nothing.
    QTest::mouseClick(setup->cmdStartGame, Qt::LeftButton);
    // With no list ticked, the dialog stays open and sends nothing.
    EXPECT_EQ(setup->labStatus->text(), "Select at least 1 wordlist!");
    EXPECT_TRUE(setup->isVisible());

    // Items 2 and 9 are List3 and List10.
    setup->lvwWordlist->topLevelItem(2)->setCheckState(0, Qt::Checked);
    setup->lvwWordlist->topLevelItem(9)->setCheckState(0, Qt::Checked);
    QTest::mouseClick(setup->cmdStartGame, Qt::LeftButton);
    const auto start = server.waitFor("STARTGAME");
    ASSERT_TRUE(start);
    // The fields are separated by 0x03: room name, description, the player limit left at 0, and 10
    // rounds. Each ticked list follows with a 0x04 before it and no extension.
    EXPECT_EQ(start->data, QByteArray("Sketchbox's room!\x03nodesc\x03"
                                      "0\x03"
                                      "10\x03\x04List3\x04List10"));
    // The dialog closes itself once STARTGAME has gone out.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.setupGameWindow() == nullptr; }, kWaitMs));
}

TEST_F(GameWindow, OnlyTheOpenDialogsOwnRequestGetsItsAnswer)
{
    // Nobody asked: nothing opens, no box comes.
    play({msg::Build(s2c::WordList, {"Unasked.txt"}), msg::Build(s2c::WordListEnd), msg::Build(s2c::NoWordLists),
          msg::Build(s2c::Say, {"100002", "after"})},
         "<GUEST>: after");
    EXPECT_EQ(w.setupGameWindow(), nullptr);
    ASSERT_TRUE(dv::test::PostedEventsHandled());  // a box, which must not come, would be up now
    EXPECT_TRUE(client.dialogs.boxes.isEmpty());

    // Asked, cancelled and asked again before the first answer came: the
    // first answer is dropped, the second fills the dialog.
    wSetupGame* setup = openSetup();
    ASSERT_NE(setup, nullptr);
    ASSERT_TRUE(server.waitFor("GETWORDLISTS"));
    QTest::mouseClick(setup->cmdCancel, Qt::LeftButton);
    QTest::mouseClick(w.cmdStartGameSkipGo, Qt::LeftButton);
    ASSERT_TRUE(server.waitFor("GETWORDLISTS"));
    setup = w.setupGameWindow();
    ASSERT_NE(setup, nullptr);
    play({msg::Build(s2c::WordList, {"Old.txt"}), msg::Build(s2c::WordListEnd),
          msg::Build(s2c::WordList, {"Animals.txt", "Food.txt"}), msg::Build(s2c::WordListEnd),
          msg::Build(s2c::Say, {"100002", "answered"})},
         "<GUEST>: answered");
    // The dialog from the reopen is still open and holds only Animals and Food, not Old.
    ASSERT_EQ(w.setupGameWindow(), setup);
    ASSERT_EQ(setup->lvwWordlist->topLevelItemCount(), 2);
    EXPECT_EQ(setup->lvwWordlist->topLevelItem(0)->text(0), "Animals");
    EXPECT_TRUE(setup->cmdStartGame->isEnabled());

    // Started: what the server says after that is for nobody.
    setup->lvwWordlist->topLevelItem(0)->setCheckState(0, Qt::Checked);
    QTest::mouseClick(setup->cmdStartGame, Qt::LeftButton);
    ASSERT_TRUE(server.waitFor("STARTGAME"));
    // A list answer after STARTGAME must not open or refill a dialog.
    play({msg::Build(s2c::WordList, {"Late.txt"}), msg::Build(s2c::WordListEnd),
          msg::Build(s2c::Say, {"100002", "late"})},
         "<GUEST>: late");
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.setupGameWindow() == nullptr; }, kWaitMs));
    // Two requests in all: the one before the cancel and the reopen. Nothing after the start asked
    // again.
    EXPECT_EQ(sentCount("GETWORDLISTS"), 2);
}

TEST_F(GameWindow, NoWordListsBoxWaitsUntilTheDispatcherHasReturned)
{
    ASSERT_NE(openSetup(), nullptr);
    ASSERT_TRUE(server.waitFor("GETWORDLISTS"));
    QStringList linesWhenShown;
    // Called while the warning box is shown. It records the last transcript line at that moment,
    // then feeds a second no-lists frame and waits for "two".
    client.dialogs.whileWarningShows = [&] {
        linesWhenShown.append(client.lastLine());
        // Like a modal box: the event loop runs on while it is up, and the
        // socket goes on delivering.
        server.send(msg::Build(s2c::NoWordLists) + msg::Build(s2c::Say, {"100002", "two"}));
        (void)QTest::qWaitFor([&] { return client.lastLine() == "<GUEST>: two"; }, kWaitMs);
    };
    // The answer and the next frame arrive in one read.
    server.send(msg::Build(s2c::NoWordLists) + msg::Build(s2c::Say, {"100002", "one"}));
    ASSERT_TRUE(client.waitForLine("<GUEST>: two"));
    ASSERT_TRUE(dv::test::PostedEventsHandled());  // a second box, which must not come, would be up now
    // The no-lists frame that arrived while the box was up did not open a second one.
    ASSERT_EQ(client.dialogs.boxes.size(), 1);  // the repeat came while the box was up
    EXPECT_EQ(client.dialogs.boxes[0].title, "Server has no wordlists...");
    EXPECT_EQ(client.dialogs.boxes[0].text,
              "The server hasn't been setup properly and\r\ndoes not contain any word lists. Please let\r\n"
              "the server administrator of this server know!");
    // Shown after the whole read was dispatched, not inside the answer's handler.
    EXPECT_EQ(linesWhenShown, QStringList{"<GUEST>: one"});
    ASSERT_NE(w.setupGameWindow(), nullptr);
    EXPECT_EQ(w.setupGameWindow()->labStatus->text(), "No wordlists available.");
    EXPECT_FALSE(w.setupGameWindow()->cmdStartGame->isEnabled());
    // Every frame handled once, in order.
    Transcript& t = client.session().chat().transcript();
    QStringList tail;
    for (int line = t.lineCount() - 2; line < t.lineCount(); ++line)
        tail.append(t.lineText(line));
    EXPECT_EQ(tail, (QStringList{"<GUEST>: one", "<GUEST>: two"}));

    // Once the box is closed, the answer to the next request shows it again.
    client.dialogs.whileWarningShows = nullptr;
    w.setupGameWindow()->close();
    QTest::mouseClick(w.cmdStartGameSkipGo, Qt::LeftButton);
    ASSERT_TRUE(server.waitFor("GETWORDLISTS"));
    server.send(msg::Build(s2c::NoWordLists));
    EXPECT_TRUE(QTest::qWaitFor([&] { return client.dialogs.boxes.size() == 2; }, kWaitMs));
}

TEST_F(GameWindow, AServerRepeatingItsListsCannotGrowTheDialogWithoutEnd)
{
    ASSERT_NE(openSetup(), nullptr);
    ASSERT_TRUE(server.waitFor("GETWORDLISTS"));
    // kMaxWordlists plus 5 copies of the same name, spread over however many frames BuildGroups
    // needs.
    const QList<QList<QByteArray>> names(wSetupGame::kMaxWordlists + 5, QList<QByteArray>{"Again.txt"});
    server.sendAll(msg::BuildGroups(s2c::WordList, names));
    server.send(msg::Build(s2c::WordListEnd));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return w.setupGameWindow() && w.setupGameWindow()->cmdStartGame->isEnabled(); }, kWaitMs));
    // The list stops at kMaxWordlists items, and Start still comes on at the end frame.
    EXPECT_EQ(w.setupGameWindow()->lvwWordlist->topLevelItemCount(), wSetupGame::kMaxWordlists);
}

} // namespace
