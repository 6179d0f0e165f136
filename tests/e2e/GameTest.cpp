// A whole game in three real clients (their windows, in this process) on the
// real Doodlevox_Server with its shipped word lists: one player sets up a
// five-round game through the setup dialog, each round's artist picks its
// word from the bar above the pad and draws a stroke that reaches every pad,
// the others type the word into their chat inputs, and every round ends
// early as the last guesser finds it.

#include "PadTestKit.h"
#include "RealServer.h"
#include "server/core/GameEngine.h"
#include "server/core/ServerSettings.h"

#include "client/ui/RoundCountdown.h"
#include "client/ui/WordChoiceBar.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

using namespace dv;
using namespace dv::client;
using namespace dv::client::testing;

namespace {

constexpr int kRounds = 5;
// The server's points rule, as the server runs it with its default settings:
// the pool starts full with each word and drops every second; the first of
// several finders earns a bonus.
const int kPoolStart = ServerSettings().scorePoolStart;
constexpr int kPoolDropPerSecond = GameEngine::kScoreDropPerTick * 1000 / GameEngine::kScoreTickMs;
const int kFirstFinderBonus = ServerSettings().firstFinderBonus;
// A round ends half a second after the last find, the next starts 6 s later.
constexpr int kRoundWaitMs = 15000;
constexpr const char* kNames[] = {"Ava", "Ben", "Cal"};

int CountLines(TestClient& client, const QString& line)
{
    Transcript& t = client.session().chat().transcript();
    int count = 0;
    for (int i = 0; i < t.lineCount(); ++i)
        count += t.lineText(i) == line;
    return count;
}

using WholeGame = RealServer;

TEST_F(WholeGame, ThreeClientsPlayFiveRoundsToTheWinner)
{
    std::array<TestClient, 3> clients{TestClient("Ava"), TestClient("Ben"), TestClient("Cal")};
    // Logged in one after the other, so the server's slot order is this order.
    for (TestClient& client : clients)
        ASSERT_TRUE(EnterRoom(client)) << client.lastLine().toStdString();
    for (TestClient& client : clients)
        ASSERT_TRUE(QTest::qWaitFor([&] { return client.main().lvwUsers->model()->rowCount() == 3; }, kWaitMs));

    // Ava sets up a five-round game with every list.
    wMain& host = clients[0].main();
    ASSERT_TRUE(host.cmdStartGameSkipGo->isEnabled());
    wSetupGame* setup = FillGameSetup(host, "5");
    ASSERT_NE(setup, nullptr);
    ASSERT_EQ(setup->lvwWordlist->topLevelItemCount(), 8);
    ASSERT_EQ(setup->txtTotalRounds->text(), "5");
    Snapshot(setup, "game-setup");
    QTest::mouseClick(setup->cmdStartGame, Qt::LeftButton);
    for (int i : {1, 2})
        ASSERT_TRUE(clients[i].waitForLine("<SYSTEM>: Ava is setting-up the game.."));

    // Each player's score as the server's rule gives it, checked after every round.
    std::array<int, 3> expected{0, 0, 0};
    for (int round = 1; round <= kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // The artist picks a word (each round another of the three) and is
        // then the one client that holds the word and the skip button.
        int artist = -1;
        QString picked;
        QElapsedTimer sinceWord;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (int i = 0; i < 3; ++i) {
                    wMain& w = clients[i].main();
                    const WordChoiceBar& bar = *w.fraWordChoice;
                    if (bar.isVisible() && !bar.cmdWords.isEmpty() && bar.cmdWords[0]->isEnabled()) {
                        QPushButton* button = bar.cmdWords[(round - 1) % bar.cmdWords.size()];
                        picked = button->text().replace(QStringLiteral("&&"), QStringLiteral("&"));
                        QTest::mouseClick(button, Qt::LeftButton);
                    }
                    const QString word = w.labWord->text();
                    if (clients[i].session().room().artistUserId() ==
                            clients[i].session().state().myUserId() &&
                        w.cmdStartGameSkipGo->text() == "Skip Word!" && w.cmdStartGameSkipGo->isEnabled() &&
                        !word.isEmpty() && word != "-" &&
                        CountLines(clients[i], "<SYSTEM>: A new round is starting!") == round - 1) {
                        artist = i;
                        return true;
                    }
                }
                return false;
            },
            kRoundWaitMs));
        sinceWord.start();
        wMain& artistWindow = clients[artist].main();
        const QString word = artistWindow.labWord->text();
        EXPECT_EQ(word, picked);
        EXPECT_FALSE(artistWindow.fraWordChoice->isVisible());
        for (int i = 0; i < 3; ++i) {
            // The others were told who chose, and every window counts the round down.
            const QString choosing = QStringLiteral("<SYSTEM>: %1 is choosing a word...").arg(QLatin1String(kNames[artist]));
            if (i != artist) {
                EXPECT_GE(CountLines(clients[i], choosing), 1);
            }
            EXPECT_TRUE(QTest::qWaitFor([&] { return clients[i].main().labTimeLeft->text().endsWith(" s"); }, kWaitMs));
        }
        EXPECT_FALSE(artistWindow.txtChat->isEnabled());
        EXPECT_TRUE(artistWindow.picPad->isEnabled());

        // The artist draws a stroke across the pad, and it reaches every pad.
        PadMouse(artistWindow).drag({40, 40}, {200, 140});
        EXPECT_NE(PadImage(clients[artist]), BlankPadImage());
        for (TestClient& client : clients)
            EXPECT_TRUE(QTest::qWaitFor([&] { return PadImage(client) == PadImage(clients[artist]); }, kWaitMs));

        // The guessers type the word, one after the other.
        int pool = kPoolStart;
        bool first = true;
        for (int guesser = 0; guesser < 3; ++guesser) {
            if (guesser == artist)
                continue;
            wMain& w = clients[guesser].main();
            ASSERT_TRUE(QTest::qWaitFor([&] { return w.txtChat->isEnabled(); }, kWaitMs));
            const QString found =
                QStringLiteral("<SYSTEM>: %1 has found the word!").arg(QLatin1String(kNames[guesser]));
            const int foundBefore = CountLines(clients[guesser], found);
            w.txtChat->setText(word);
            QTest::keyClick(w.txtChat, Qt::Key_Return);
            for (TestClient& client : clients)
                ASSERT_TRUE(QTest::qWaitFor([&] { return CountLines(client, found) == foundBefore + 1; }, kWaitMs));
            // The points: the pool when the server saw the guess, even, no
            // lower than the time since the word allows; the first finder's bonus.
            const int seconds = int(sinceWord.elapsed() / 1000) + 1;
            const int before = expected[std::size_t(guesser)];
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    return clients[guesser].session().players().Score(
                               clients[guesser].session().state().myUserId()) != before;
                },
                kWaitMs));
            const int gain =
                clients[guesser].session().players().Score(clients[guesser].session().state().myUserId()) -
                before;
            const int points = gain - (first ? kFirstFinderBonus : 0);
            EXPECT_EQ(points % kPoolDropPerSecond, 0) << points;
            EXPECT_LE(points, pool);
            EXPECT_GE(points, kPoolStart - kPoolDropPerSecond * seconds);
            pool = points;
            expected[std::size_t(guesser)] += gain;
            if (round == 2 && first) {
                Snapshot(&artistWindow, "game-artist");
                Snapshot(&clients[3 - artist - guesser].main(), "game-guesser");
            }
            first = false;
        }

        // Everyone found it: the round ends at once, in every window.
        const QString over = QStringLiteral("<SYSTEM>: The round is over, the word was %1!").arg(word);
        for (TestClient& client : clients) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return CountLines(client, over) >= 1; }, kWaitMs));
            wMain& w = client.main();
            EXPECT_TRUE(w.txtChat->isEnabled());
            EXPECT_FALSE(w.cmdStartGameSkipGo->isEnabled());
            // Every list shows every player's score as the rule gives it.
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(client.session().players().Score(clients[i].session().state().myUserId()),
                          expected[std::size_t(i)]);
            // The first round of a game comes without "NEWROUND".
            if (round > 1) {
                EXPECT_EQ(w.labRounds->text(), QStringLiteral("%1 of 10").arg(round));
            }
        }

    }

    // The highest score wins; on a tie the earlier slot.
    const int winner = int(std::max_element(expected.begin(), expected.end()) - expected.begin());
    const QString winnerLine = QStringLiteral("<SYSTEM>: The game is over and the winner is %1 - well done!")
                                   .arg(QLatin1String(kNames[winner]));
    for (TestClient& client : clients) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return CountLines(client, winnerLine) == 1; }, kRoundWaitMs))
            << client.lastLine().toStdString();
        EXPECT_EQ(client.main().labRounds->text(), "-");
        // "RESETSCORES" follows the winner.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                for (TestClient& other : clients) {
                    if (client.session().players().Score(other.session().state().myUserId()) != 0)
                        return false;
                }
                return true;
            },
            kWaitMs));
    }
}

} // namespace
