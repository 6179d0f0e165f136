// The game beyond the original protocol in the real windows, against a
// scripted server on a loopback port: with a server that offers the word
// choice, close guesses and times (the bar above the pad, the countdown by
// the round line, the setup's round length and hints), and with a server of
// the original protocol, which sees exactly the frames it always saw.

#include "PadTestKit.h"

#include "client/ui/RoundCountdown.h"
#include "client/ui/WordChoiceBar.h"
#include "client/ui/wSetupGame.h"

#include <QApplication>
#include <gtest/gtest.h>

using namespace dv;
using namespace dv::client;
using namespace dv::client::testing;
namespace s2c = dv::msg::s2c;

namespace {

class ExtrasWindow : public ::testing::Test {
protected:
    // Logs the client in as Painter (100001) with Host (admin, 100000) and
    // Guest (100002), after the server's offer if it makes one.
    void enter(const std::optional<QByteArray>& offer)
    {
        ASSERT_TRUE(LogIn(client, server,
                          {{"100000", "@Host", "0", "0"}, {"100001", "Painter", "0", "0"}, {"100002", "Guest", "0", "0"}},
                          offer));
    }
    void play(const QList<QByteArray>& frames, const QString& line)
    {
        server.sendAll(frames);
        ASSERT_TRUE(client.waitForLine(line)) << client.lastLine().toStdString();
    }
    // The setup dialog as the game button opens it, with two word lists in
    // and the first ticked.
    wSetupGame* openSetup()
    {
        auto* setup = new wSetupGame(client.session(), &w);
        setup->Load(QStringLiteral("sketchbox"));
        setup->AddWordlistNames({"Animals", "Food"});
        setup->WordlistComplete();
        setup->lvwWordlist->topLevelItem(0)->setCheckState(0, Qt::Checked);
        return setup;
    }
    QList<QByteArray> sentWords() const
    {
        QList<QByteArray> words;
        for (const Frame& frame : server.frames)
            words.append(frame.command);
        return words;
    }

    ScriptedServer server;
    TestClient client;
    wMain& w = client.main();
};

TEST_F(ExtrasWindow, TheArtistPicksAWordAboveThePadAndTheRoundCountsDown)
{
    enter(QByteArray("choose=3\x04" "close\x04" "times=60,2"));
    const auto answer = server.waitFor("EXTACCEPT");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->data, "choose\x04" "close\x04" "times");
    EXPECT_FALSE(w.fraWordChoice->isVisible());

    play({msg::Build(s2c::NewRound, {"2"}), msg::Build(s2c::NewArtist, {"100001"}),
          msg::Build(s2c::WordChoice, {"15", "Kite\x04" "Salt & Pepper\x04" "Moon"})},
         "<SYSTEM>: A new artist has been selected to draw: Painter");
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.fraWordChoice->isVisible(); }, kWaitMs));
    WordChoiceBar& bar = *w.fraWordChoice;
    ASSERT_EQ(bar.cmdWords.size(), 3);
    EXPECT_EQ(bar.cmdWords[1]->text(), "Salt && Pepper");  // shown as it is, no shortcut
    EXPECT_EQ(bar.labChooseWord->text(), "Choose the word to draw (15 s):");
    EXPECT_GE(bar.y(), w.picPad->y());
    EXPECT_LE(bar.geometry().bottom(), w.picPad->geometry().bottom());
    Snapshot(&w, "wMain-word-choice");

    QTest::mouseClick(bar.cmdWords[2], Qt::LeftButton);
    const auto choice = server.waitFor("CHOOSEWORD");
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->data, "3");
    EXPECT_FALSE(bar.cmdWords[0]->isEnabled());

    server.sendAll({msg::Build(s2c::NewWord, {"Moon"}), msg::Build(s2c::TimeLeft, {"60000"})});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bar.isVisible(); }, kWaitMs));
    EXPECT_EQ(w.labWord->text(), "Moon");
    EXPECT_EQ(w.labRounds->text(), "2 of 10");
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.labTimeLeft->text() == "60 s"; }, kWaitMs));
    Snapshot(&w, "wMain-countdown");
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.labTimeLeft->text() == "59 s"; }, kWaitMs));

    play({msg::Build(s2c::EndOfRound, {"Moon"})}, "<SYSTEM>: The round is over, the word was Moon!");
    EXPECT_EQ(w.labTimeLeft->text(), "");

    // Guessing the next round: who chooses, and a near miss of this player's.
    play({msg::Build(s2c::NewRound, {"3"}), msg::Build(s2c::NewArtist, {"100002"}),
          msg::Build(s2c::Choosing, {"100002", "15"})},
         "<SYSTEM>: Guest is choosing a word...");
    EXPECT_FALSE(bar.isVisible());
    play({msg::Build(s2c::Say, {"100001", "hipo"}), msg::Build(s2c::CloseGuess, {"hipo"})},
         "<SYSTEM>: 'hipo' is close!");
}

TEST_F(ExtrasWindow, TheSetupSendsTheRoundLengthAndHintsBeforeStartingTheGame)
{
    enter(QByteArray("times=60,2"));
    wSetupGame* setup = openSetup();
    ASSERT_NE(setup, nullptr);
    EXPECT_TRUE(setup->txtTimePerRound->isEnabled());
    EXPECT_TRUE(setup->cmdTimePerRoundUp->isEnabled());
    EXPECT_EQ(setup->txtTimePerRound->text(), "60");
    EXPECT_TRUE(setup->txtHintTime->isEnabled());
    EXPECT_EQ(setup->txtHintTime->text(), "2");
    EXPECT_EQ(setup->labHintTime->text(), "Number of hints");
    Snapshot(setup, "wSetupGame-times");

    // Steps of 10 s and of one hint, held to 30-240 s and 0-3 hints; a
    // typed figure is held once the box is left.
    QTest::mouseClick(setup->cmdTimePerRoundUp, Qt::LeftButton);
    EXPECT_EQ(setup->txtTimePerRound->text(), "70");
    setup->txtTimePerRound->setText("35");
    QTest::mouseClick(setup->cmdTimePerRoundDown, Qt::LeftButton);
    EXPECT_EQ(setup->txtTimePerRound->text(), "30");
    setup->txtTimePerRound->setFocus();
    setup->txtTimePerRound->selectAll();
    QTest::keyClicks(setup->txtTimePerRound, "1200");  // three figures at most
    EXPECT_EQ(setup->txtTimePerRound->text(), "120");
    QTest::mouseClick(setup->cmdHintTimeUp, Qt::LeftButton);
    QTest::mouseClick(setup->cmdHintTimeUp, Qt::LeftButton);
    EXPECT_EQ(setup->txtHintTime->text(), "3");

    QTest::mouseClick(setup->cmdStartGame, Qt::LeftButton);
    const auto times = server.waitFor("GAMETIMES");
    ASSERT_TRUE(times);
    EXPECT_EQ(times->fields(), (QList<QByteArray>{"120", "3"}));
    EXPECT_TRUE(server.waitFor("STARTGAME"));  // after the times
}

// Our client on a server of the original protocol: the setup dialog as it
// always was, no bar, no countdown, and nothing sent beyond the protocol.
TEST_F(ExtrasWindow, AServerOfTheOriginalProtocolSeesOnlyTheOriginalFrames)
{
    enter(std::nullopt);
    wSetupGame* setup = openSetup();
    ASSERT_NE(setup, nullptr);
    EXPECT_FALSE(setup->txtTimePerRound->isEnabled());
    EXPECT_FALSE(setup->cmdTimePerRoundUp->isEnabled());
    EXPECT_EQ(setup->txtTimePerRound->text(), "10");
    EXPECT_FALSE(setup->txtHintTime->isEnabled());
    EXPECT_EQ(setup->txtHintTime->text(), "15");
    EXPECT_EQ(setup->labHintTime->text(), "Hint time");
    QTest::mouseClick(setup->cmdStartGame, Qt::LeftButton);
    ASSERT_TRUE(server.waitFor("STARTGAME"));

    play({msg::Build(s2c::NewArtist, {"100001"}), msg::Build(s2c::NewWord, {"Kite"}), msg::Build(s2c::Hint, {"K"})},
         "<SYSTEM>: The word starts with K...");
    EXPECT_EQ(w.labWord->text(), "Kite");
    EXPECT_FALSE(w.fraWordChoice->isVisible());
    EXPECT_EQ(w.labTimeLeft->text(), "");
    play({msg::Build(s2c::EndOfRound, {"Kite"})}, "<SYSTEM>: The round is over, the word was Kite!");

    // Everything the client sent has arrived once it answers a ping.
    server.send(msg::Build(s2c::Ping));
    ASSERT_TRUE(server.waitFor("PONG"));
    for (const char* word : {"EXTACCEPT", "CHOOSEWORD", "GAMETIMES"})
        EXPECT_FALSE(sentWords().contains(word)) << word;
}

} // namespace
