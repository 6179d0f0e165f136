// The round's rules that need no room: close guesses, the round's times and
// the words an artist chooses from.

#include "server/core/GuessRules.h"
#include "server/core/RoundTimes.h"
#include "server/core/WordChoice.h"

#include <QByteArray>
#include <QList>

#include <gtest/gtest.h>

#include <deque>

using namespace dv;

TEST(GuessRules, ACloseGuessIsOneEditAwayOrTwoForLongWords)
{
    enum Outcome { Wrong, Close, Found };
    const QByteArray longGuess(512, 'h');
    const struct {
        const char* guess;
        const char* word;
        Outcome outcome;
    } cases[] = {
        {"hipo", "hippo", Close},   // a letter left out
        {"hipppo", "hippo", Close}, // one too many
        {"hippa", "hippo", Close},  // one wrong
        {"hipop", "hippo", Close},  // neighbours swapped
        {"HIPO", "hippo", Close},   // letter case aside
        {"hippo ", "hippo", Close}, // nothing trimmed: a space is an edit like any other
        {"hippo", "hippo", Found},
        {"HiPPo", "hippo", Found},
        {"hip", "hippo", Wrong},   // two edits on a short word
        {"hoppi", "hippo", Wrong}, // letters swapped that are not neighbours: two edits
        {"o", "ox", Close},
        {"xo", "ox", Close},
        {"", "ox", Wrong},
        {"giraf", "giraffe", Wrong},     // 7 letters: one edit
        {"girafs", "giraffes", Close},   // 8 letters: two edits
        {"elefants", "elephants", Close}, // "f" for "ph": two
        {"elfants", "elephants", Wrong},  // three
        {"eelphnats", "elephants", Close}, // two swaps
        {"\xC9" "COL", "\xE9" "cole", Close}, // Latin-1 letters have a case too
        {"\xC9" "COLE", "\xE9" "cole", Found},
        {"strasse", "stra\xDF" "e", Wrong}, // one letter is not two
        {"STRA\xDF" "E", "stra\xDF" "e", Found},
        {"two word", "two words", Close},
        {longGuess.constData(), "hippo", Wrong},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.guess) + " / " + c.word);
        EXPECT_EQ(IsCloseGuess(c.guess, c.word), c.outcome == Close);
        EXPECT_EQ(IsSameWord(c.guess, c.word), c.outcome == Found);
    }
}

TEST(RoundTimes, HintsAreTheLastStepsOfTheRoundAndEveryNumberIsHeldToItsRange)
{
    const struct {
        int roundSeconds, hints, intervalSeconds;
        RoundTimes held;
        int firstStepMs, spacingMs;
    } cases[] = {
        {80, 3, 10, {80000, 3, 10000}, 50000, 10000}, // today's round: hints at 50, 60, 70 s
        {120, 1, 10, {120000, 1, 10000}, 110000, 10000},
        {30, 3, 10, {30000, 3, 10000}, 7500, 7500}, // too short for the interval: spread evenly
        {240, 0, 10, {240000, 0, 10000}, 240000, 10000},
        {10, 5, 0, {30000, 3, 1000}, 27000, 1000},
        {100000, -4, 1000, {240000, 0, 60000}, 240000, 60000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.roundSeconds << " s, " << c.hints << " hints, " << c.intervalSeconds);
        const RoundTimes times = RoundTimes::Clamped(c.roundSeconds, c.hints, c.intervalSeconds);
        EXPECT_EQ(times, c.held);
        EXPECT_EQ(times.firstStepMs(), c.firstStepMs);
        EXPECT_EQ(times.hintSpacingMs(), c.spacingMs);
        EXPECT_EQ(times.firstStepMs() + times.hints * times.hintSpacingMs(), times.roundMs);
    }
    EXPECT_EQ(RoundTimes(), RoundTimes::Clamped(80, 3, 10));
}

TEST(WordChoice, AnOfferHoldsDifferentWordsAndAGameRepeatsNoneWhileOthersTurnUp)
{
    std::deque<QByteArray> drawn;
    const auto draw = [&drawn] {
        if (drawn.empty())
            return QByteArray();
        QByteArray word = drawn.front();
        drawn.pop_front();
        drawn.push_back(word); // the list comes round again, as a small list does
        return word;
    };
    WordChoice choice;
    const struct {
        std::deque<QByteArray> draws;
        int count;
        bool newGame;
        QList<QByteArray> offered;
    } steps[] = {
        {{"ox", "OX", "cat", "ox", "dog"}, 3, false, {"ox", "cat", "dog"}}, // "OX" is "ox"
        {{"cat", "emu", "dog", "yak", "elk"}, 3, false, {"emu", "yak", "elk"}},
        {{"cat", "dog"}, 3, false, {"cat", "dog"}}, // all used: the list is short, so they come again
        {{"ox", "cat"}, 3, true, {"ox", "cat"}},
        {{"a", "b", "c", "d", "e", "f", "g"}, 9, false, {"a", "b", "c", "d", "e"}},
        {{"gnu"}, 0, false, {"gnu"}},
        {{}, 3, false, {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.offered.join(',').toStdString());
        if (step.newGame)
            choice.newGame();
        drawn = step.draws;
        EXPECT_EQ(choice.offer(step.count, draw), step.offered);
    }
}
