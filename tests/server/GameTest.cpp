// Whole games in virtual time: word lists, rounds and hints, guesses and
// scores, and what goes beyond the original game for players whose client
// asks for it. Players answer every "PING" within a second, as clients do.

#include "RecordingEffects.h"

#include "shared/Frame.h"
#include "server/core/GameEngine.h"
#include "server/core/WordLists.h"
#include "server/core/WordSource.h"
#include "shared/Messages.h"
#include "shared/Version.h"

#include <algorithm>
#include <limits>

using namespace dv;
using namespace dv::test;
using Frames = std::vector<std::string>;

namespace {

// Drives a server core through whole games on a virtual clock and keeps, for each slot, every
// frame it was sent together with the virtual time it was collected, leaving out keep-alive pings.
// Players log in plainly or naming extensions, a game is started with STARTGAME, and run moves the
// clock in steps of at most 100 ms, answering any pending ping after each step. take, runUntil and
// timeOf all read the same per-slot timelines: take and runUntil move a cursor so each frame is
// handed out once, while timeOf searches the whole history whatever the cursor. Tests then compare
// frames, their times, scores, status rows and log lines.
class Game : public CoreTest {
protected:
    // Every test starts with the three lists below scanned; a test that calls restart gets a core
    // without them and scans again itself, since an unscanned core answers NOWORDLISTS.
    Game() { EXPECT_TRUE(core->ScanWordlist(words)); }
    // A fresh core with these settings and the lists above.
    void restartWithLists(ServerSettings settings)
    {
        // The scan must follow the restart, because it is the new core that must hold the lists.
        restart(std::move(settings));
        EXPECT_TRUE(core->ScanWordlist(words));
    }
    // Logs in as our client does, naming these extensions (separated by
    // byte 4) in its answer to the offer.
    int joinNaming(const QByteArray& nickname, const QByteArray& named)
    {
        const int slot = connect();
        send(slot, kClientGreeting, VersionText());
        sendFields(slot, "USER", {nickname, "0", "25", "Male", "Here", "http://x", "Hi"});
        send(slot, "PASS", msg::c2s::kNoPassword);
        // A named extension can still be refused by the server's settings, as
        // SettingsCanTurnTheChoiceAndCloseGuessesOff shows.
        send(slot, "EXTACCEPT", named);
        send(slot, "ULISTREQ", "-");
        // Dropping what the login produced means the first take on this slot returns only frames
        // sent after the join.
        fx.clearFrames();
        return slot;
    }
    // What a player who joins now gets after its user list, its client
    // naming these extensions (none: a client of the original game).
    Frames afterUserList(const QByteArray& nickname, const QByteArray& named = {})
    {
        // An empty name list stands for a client of the original game, logged in by join, which
        // names nothing.
        const int slot = named.isEmpty() ? join(nickname) : joinNaming(nickname, named);
        // The login's own frames were dropped, so the list is asked for again to get a complete
        // list whose end can be found.
        send(slot, "ULISTREQ", "-");
        const Frames got = take(slot);
        // The search runs from the back, so the last "ULISTEND " counts; base() of that reverse
        // iterator is the first frame after it. Example: {..., "ULISTEND ", "GAMERUNNING 100000|",
        // "CHOOSING 100000|9"} yields the last two frames. With no "ULISTEND " at all, base() is
        // begin() and every frame is returned.
        const auto listEnd = std::find(got.rbegin(), got.rend(), "ULISTEND ");
        return Frames(listEnd.base(), got.end());
    }


    // Moves virtual time on in small steps; every open connection answers a
    // pending "PING" at the next step.
    void run(std::int64_t ms)
    {
        while (ms > 0) {
            // Steps are capped at 100 ms, so run(250) advances 100, 100 and 50 ms, and a ping is
            // answered at most 100 ms of virtual time after it was sent.
            const std::int64_t step = std::min<std::int64_t>(ms, 100);
            clock.advance(step);
            ms -= step;
            // Frames are collected before the pongs go out, so each is stamped with the step in
            // which it was sent, and anything a pong provokes is stamped at the next step.
            collect();
            // Slots are numbered from 1 up to the table's size, matching how the table is indexed
            // here.
            for (int slot = 1; slot <= core->slotTable().size(); ++slot) {
                // Only a pending ping is answered, so no PONG is sent unasked.
                if (core->slotTable()[slot].session.pingPending)
                    send(slot, "PONG", "-");
            }
        }
    }
    // Frames each slot got since the last take, without the keep-alive.
    Frames take(int slot)
    {
        // Collecting first moves frames still held by the effects into the timeline; the cursor
        // then runs to the end, so a second take returns only newer frames.
        collect();
        Timeline& timeline = m_timelines[slot];
        Frames frames;
        for (; timeline.cursor < timeline.entries.size(); ++timeline.cursor)
            frames.push_back(timeline.entries[timeline.cursor].second);
        return frames;
    }
    // Virtual time at which the slot got the n-th frame equal to this one; -1 if never.
    std::int64_t timeOf(int slot, const std::string& frame, int occurrence = 1)
    {
        // Unlike take, this reads from the start of the timeline and leaves the cursor alone, so
        // it can be asked after the frame was taken.
        collect();
        for (const auto& [time, got] : m_timelines[slot].entries) {
            // occurrence is counted down on each equal frame: with 2, the first match makes it 1
            // and the second returns. An occurrence of zero or less never reaches zero and gives
            // -1.
            if (got == frame && --occurrence == 0)
                return time;
        }
        return -1;
    }
    void start(int slot, int rounds, const QByteArray& lists = "\x04Solo")
    {
        // Each list name in lists is preceded by byte 4, so "\x04Solo\x04Short" names two lists;
        // the rounds count is the fourth field.
        sendFields(slot, "STARTGAME", {"Room", "Fun", "8", QByteArray::number(rounds), lists});
    }
    // Runs until the slot gets a frame starting with prefix (at most maxMs);
    // later frames are left for the next take.
    bool runUntil(int slot, const std::string& prefix, std::int64_t maxMs = 2000000)
    {
        // The timeline is checked before each 100 ms run, at waits 0, 100, ..., maxMs, so a frame
        // already collected is found without moving the clock, and at most maxMs plus 100 ms
        // passes before giving up.
        for (std::int64_t waited = 0; waited <= maxMs; waited += 100) {
            collect();
            Timeline& timeline = m_timelines[slot];
            for (; timeline.cursor < timeline.entries.size(); ++timeline.cursor) {
                // rfind from position 0 can only match at the start, which makes this a prefix
                // test.
                if (timeline.entries[timeline.cursor].second.rfind(prefix, 0) == 0) {
                    // Frames before the match are skipped as well; only frames after it are left
                    // for the next take.
                    ++timeline.cursor;
                    return true;
                }
            }
            run(100);
        }
        return false;
    }
    const GameEngine& game() const { return core->game(); }
    // Forgets what every slot got so far, for a test that starts afresh.
    void forgetFrames()
    {
        // Collecting first means frames still held by the effects are dropped with the timelines,
        // so none of them shows up in a later take.
        collect();
        // With the map emptied, timeOf and every cursor start from nothing, which matters when a
        // restarted core's slots reuse the same numbers.
        m_timelines.clear();
    }

    // Solo holds one capitalised word, Short one two-letter word and Animals five; several tests
    // edit these entries after the scan, and the core's draws follow the edit.
    MemoryWordSource words{
        {{"Solo", {"Giraffe"}}, {"Short", {"ox"}}, {"Animals", {"hippo", "giraffe", "zebra", "elephant", "lion"}}}};

private:
    // entries pairs each frame with the virtual time it was collected; cursor is the index of the
    // first frame not yet handed out by take or runUntil.
    struct Timeline {
        std::vector<std::pair<std::int64_t, std::string>> entries;
        std::size_t cursor = 0;
    };
    void collect()
    {
        // All frames gathered in one call get the same clock.now(), so times are only as fine as
        // the steps that run takes.
        for (int slot = 1; slot <= core->slotTable().size(); ++slot) {
            for (std::string& frame : fx.takeFrames(slot)) {
                // Pings are dropped here, so no test sees the keep-alive or has to allow for it.
                if (frame != "PING -")
                    m_timelines[slot].entries.emplace_back(clock.now(), std::move(frame));
            }
        }
    }
    std::map<int, Timeline> m_timelines;
};

// ---- word lists ---------------------------------------------------------------------------

TEST_F(Game, WordListsGoOutInBatchesOfTen)
{
    // 23 names go out as batches of 10, 10 and 3 plus the end marker, 20 names as two full batches
    // plus the marker, which gives the frame counts expected below.
    for (const int count : {23, 20}) {
        SCOPED_TRACE(count);
        MemoryWordSource lists;
        for (int i = 0; i < count; ++i)
            lists.lists.append({QStringLiteral("List%1").arg(i, 2, 10, QLatin1Char('0')).toLatin1(), {}});
        restart(Unlimited());
        ASSERT_TRUE(core->ScanWordlist(lists));
        const int asker = join("ann");
        const int other = join("bob");
        send(asker, "GETWORDLISTS", "-");
        const Frames got = take(asker);
        ASSERT_EQ(got.size(), count == 23 ? 4u : 3u);
        EXPECT_EQ(got[0], "WORDLIST List00|List01|List02|List03|List04|List05|List06|List07|List08|List09");
        if (count == 23) {
            EXPECT_EQ(got[2], "WORDLIST List20|List21|List22");
        }
        EXPECT_EQ(got.back(), "WORDLISTEND -");
        // The other player only learns that a game is being set up, not the lists.
        EXPECT_EQ(take(other), Frames{"GAMEISBEINGSETUP -"});
        // Both connections are closed and their last frames drained, so nothing from this pass is
        // left in the timelines when the next pass joins again.
        core->peerClosed(asker);
        core->peerClosed(other);
        take(asker);
        take(other);
    }
}

TEST_F(Game, NoWordListsBeforeAScan)
{
    restart(Unlimited());
    const int asker = join("ann");
    send(asker, "GETWORDLISTS", "-");
    EXPECT_EQ(take(asker), Frames{"NOWORDLISTS -"});
}

TEST_F(Game, AFailedScanIsReportedAsTheFatalError)
{
    restart(Unlimited());
    const MemoryWordSource none;
    // An empty source fails the scan and raises exactly one fatal message, whose full text is
    // checked below.
    EXPECT_FALSE(core->ScanWordlist(none));
    ASSERT_EQ(fx.fatal.size(), 1);
    EXPECT_EQ(fx.fatal[0],
              "ScanWordlist()\nThere was an error scanning the available wordlists. The \r\nwordlists should reside "
              "in \\Data\\Wordlists. Make sure you \r\nhave correctly installed Doodlevox. Error encountered "
              "follows:\r\n\r\n2: No word list.");
}

TEST_F(Game, AListNamedTwiceIsOfferedTwiceAndGivesItsWordsEitherWay)
{
    // A second entry, also named Solo, holding a different word.
    words.lists.append(MemoryWordSource::Lists::value_type{"Solo", {"not a list"}});
    restart(Unlimited());
    ASSERT_TRUE(core->ScanWordlist(words));
    // The name is offered once per entry rather than merged.
    EXPECT_EQ(game().wordLists().names().count("Solo"), 2);
    const int a = join("ann");
    join("bob");
    random.script = {1, 0}; // the second "Solo" entry
    start(a, 3, "\x04Solo\x04Solo");
    // Although the second entry was drawn, the word is the first Solo's.
    EXPECT_EQ(game().CurrentWord(), "Giraffe");
}

TEST_F(Game, AListThatGivesNoWordIsPassedOverForTheOtherChosenLists)
{
    const int a = join("ann");
    const int b = join("bob");
    // Solo is emptied after the scan, and the very next draw already sees it empty.
    words.lists[0].second.clear();
    // Solo is drawn first; it gives no word, so the word comes from Short.
    start(a, 2, "\x04Solo\x04Short");
    EXPECT_EQ(take(a), (Frames{"NEWARTIST 100000", "NEWWORD ox"}));
    EXPECT_TRUE(game().RoundOpen());
    take(b);

    // None of the chosen lists gives a word: no round with an empty word, the
    // game stops and everybody is told which list failed.
    words.lists[1].second.clear();
    // The next round's draw finds no chosen list with a word, and that is when the notice goes
    // out.
    ASSERT_TRUE(runUntil(a, "NOTICE"));
    EXPECT_EQ(take(b).back(), "NOTICE The game was stopped: the word lists Solo, Short cannot be read.");
    EXPECT_FALSE(game().isRunning());
    EXPECT_FALSE(game().RoundOpen());
    // After the stop no round, hint or notice follows, however long the clock runs.
    run(100000);
    EXPECT_TRUE(take(a).empty());

    // Starting again with Solo alone fails at once, with the one-list wording, and the same line
    // reaches the general log.
    start(a, 2);
    EXPECT_EQ(take(a), Frames{"NOTICE The game was stopped: the word list Solo cannot be read."});
    EXPECT_FALSE(game().isRunning());
    EXPECT_TRUE(fx.logTexts(LogKind::General)
                    .contains(QStringLiteral("The game was stopped: the word list Solo cannot be read.")));
}

TEST_F(Game, ScoresStayWithinThirtyTwoBits)
{
    ServerSettings settings = Unlimited();
    // Pool and skip penalty both start at the largest 32-bit value, so every score step below
    // would overflow a plain 32-bit sum.
    settings.scorePoolStart = std::numeric_limits<std::int32_t>::max();
    settings.skipPenalty = std::numeric_limits<std::int32_t>::max();
    restart(settings);
    ASSERT_TRUE(core->ScanWordlist(words));
    const int a = join("ann");
    const int b = join("bob");
    const int c = join("cid");
    start(a, 10);
    send(b, "SAY", "giraffe"); // the whole pool and the first finder's bonus
    // The pool plus the finder's bonus is held at the 32-bit maximum.
    EXPECT_EQ(core->slotTable()[b].standing.score(), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(take(c).back(), "POINTSCHG 100001|2147483647");
    // Artists skip in turn: a, b, c, then a again, one penalty too many.
    for (int skip = 0; skip < 4; ++skip) {
        // The artist is looked up each time because it changes every round.
        send(core->slotOf(game().ArtistId()), "SKIPWORD", "-");
        ASSERT_TRUE(runUntil(a, "NEWROUND"));
    }
    // b had the maximum, so one penalty takes it to exactly zero; c starts from zero and lands on
    // minus the maximum.
    EXPECT_EQ(core->slotTable()[b].standing.score(), 0);
    EXPECT_EQ(core->slotTable()[c].standing.score(), -std::numeric_limits<std::int32_t>::max());
    // a's second penalty would go below the 32-bit minimum, and the score stops there.
    EXPECT_EQ(core->slotTable()[a].standing.score(), std::numeric_limits<std::int32_t>::min());
}

// ---- starting, hints, rounds ------------------------------------------------------------------

TEST_F(Game, StartGameNeedsFiveFieldsAndOneOfOurLists)
{
    const int a = join("ann");
    const int b = join("bob");
    // Four fields and no list field: refused before any list is looked at, and nobody else is
    // told.
    sendFields(a, "STARTGAME", {"Room", "Fun", "8", "3"});
    EXPECT_EQ(take(a), Frames{"NOTICE The game was not started: the game setup is incomplete."});
    // A path-like name is only an unknown name; with no known list the game does not start.
    start(a, 3, "\x04../../etc/passwd\x04Nope");
    EXPECT_EQ(take(a),
              Frames{"NOTICE The game was not started: none of the chosen word lists is on this server."});
    EXPECT_TRUE(take(b).empty());
    EXPECT_FALSE(game().isRunning());
    // Names the server does not have are dropped; the rest is kept.
    start(a, 3, "\x04Nope\x04Solo");
    EXPECT_EQ(game().GameWordLists(), QList<QByteArray>{"Solo"});
    // The starter's status row records that it started the game.
    EXPECT_EQ(fx.row(RowKey(idOf(a)))->status, QStringLiteral("Has started the game..."));
}

TEST_F(Game, HintsOfTheFirstGameStartAfter40sAndLaterOnesAfter50s)
{
    const int a = join("ann");
    const int b = join("bob");
    start(a, 2);
    EXPECT_EQ(take(a), (Frames{"NEWARTIST 100000", "NEWWORD Giraffe"}));
    EXPECT_EQ(take(b), Frames{"NEWARTIST 100000"});
    // Within 70 s the first game's first round gives hints at 40, 50 and 60 s and ends at 70 s.
    run(70000);
    EXPECT_EQ(take(b), (Frames{"HINT G", "HINT Gi", "HINT Gir", "ENDOFROUND Giraffe"}));
    EXPECT_EQ(timeOf(b, "HINT G"), 40000);
    EXPECT_EQ(timeOf(b, "HINT Gi"), 50000);
    EXPECT_EQ(timeOf(b, "HINT Gir"), 60000);
    EXPECT_EQ(timeOf(b, "ENDOFROUND Giraffe"), 70000);
    // Six seconds after that end the second round starts, at 76 s.
    run(6000);
    EXPECT_EQ(take(b), (Frames{"NEWROUND 2", "NEWARTIST 100001", "NEWWORD Giraffe"}));
    EXPECT_EQ(timeOf(b, "NEWROUND 2"), 76000);
    run(80000);
    // Later rounds run 80 s, with their first hint 50 s in: 76000 + 50000 and 76000 + 80000.
    EXPECT_EQ(timeOf(b, "HINT G", 2), 126000);
    EXPECT_EQ(timeOf(b, "ENDOFROUND Giraffe", 2), 156000);

    // After a stop the next game's first hint also comes after 50 s.
    core->peerClosed(b);
    // With bob gone the game has stopped; a, now alone, starts a new one.
    start(a, 2);
    take(a);
    // Nothing in the first 49.9 s, then the first hint at exactly 50 s.
    run(49900);
    EXPECT_TRUE(take(a).empty());
    run(100);
    EXPECT_EQ(take(a), Frames{"HINT G"});
}

TEST_F(Game, FiveRoundsThenTheWinnerAndTheNextGame)
{
    const int a = join("ann");
    const int b = join("bob");
    start(a, 5);
    // b finds one second into round 1; the check on the POINTSCHG below shows it was worth 198.
    run(1000);
    send(b, "SAY", "giraffe"); // b scores in round 1
    ASSERT_TRUE(runUntil(a, "WINNER 100001"));
    const std::int64_t winnerAt = timeOf(a, "WINNER 100001");
    // The winner is announced 3 s after the fifth round ends.
    EXPECT_EQ(timeOf(a, "ENDOFROUND Giraffe", 5) + 3000, winnerAt);
    // Scores are reset right after the winner, which is why b reads zero.
    EXPECT_EQ(take(a), Frames{"RESETSCORES -"});
    EXPECT_EQ(timeOf(b, "WINNER 100001"), winnerAt);
    EXPECT_EQ(core->slotTable()[b].standing.score(), 0);
    // The operator's log keeps the scores the reset took, as the players saw them, once a game.
    EXPECT_GE(timeOf(a, "POINTSCHG 100001|198"), 0);
    // Exactly one such line, although the game had five rounds.
    EXPECT_EQ(fx.logTexts(LogKind::General)
                  .count(QStringLiteral("The game is over. Final scores: ann (ID 100000) 0, bob (ID 100001) 198.")),
              1) << fx.logTexts(LogKind::General).join('\n').toStdString();
    // A new game of the same length starts by itself 8 s after the winner.
    run(8000);
    EXPECT_EQ(timeOf(a, "NEWROUND 1"), winnerAt + 8000);
    EXPECT_EQ(take(a).front(), "NEWROUND 1");
    EXPECT_EQ(game().CurrentRound(), 1);
    EXPECT_EQ(game().TotalRounds(), 5);
}

TEST_F(Game, DuringAGameOnlyTheArtistsDrawingIsRelayedAndTheRestIsLoggedOncePerRound)
{
    const int a = join("ann");
    const int b = join("bob");
    const int c = join("cy");
    start(a, 2);
    ASSERT_EQ(game().ArtistId(), idOf(a));
    take(a);
    take(b);
    take(c);
    // Fifty passes of one frame from each non-artist give the 100 frames from 2 players that the
    // log line counts.
    for (int n = 0; n < 50; ++n) {
        send(b, "FH", "1\x03" "2\x03" "3\x03" "4");
        send(c, "CL", "-");
    }
    // The artist's frame goes out with the artist's ID to every other player, not back to the
    // artist.
    send(a, "FH", "5\x03" "6\x03" "7\x03" "8");
    EXPECT_EQ(take(b), Frames{"FH 100000|5|6|7|8"});
    EXPECT_EQ(take(c), Frames{"FH 100000|5|6|7|8"});
    EXPECT_TRUE(take(a).empty());
    const QString line = QStringLiteral(
        "100 drawing frame(s) from 2 player(s) other than the artist were not relayed this round.");
    // Nothing is logged while the round is still running.
    EXPECT_FALSE(fx.logTexts(LogKind::General).contains(line)); // not per frame
    // The count is logged once, when the round ends.
    ASSERT_TRUE(runUntil(a, "NEWROUND 2"));
    EXPECT_EQ(fx.logTexts(LogKind::General).count(line), 1);
    take(a);

    // Outside a game everybody may draw.
    restart(Unlimited());
    const int d = join("dee");
    const int e = join("eve");
    // With no game running, a non-artist's frame is relayed with its sender's ID.
    send(e, "FH", "1\x03" "2\x03" "3\x03" "4");
    EXPECT_EQ(take(d), Frames{"FH 100001|1|2|3|4"});
}

TEST_F(Game, SkipInRound4Of10)
{
    const int a = join("ann");
    const int b = join("bob");
    start(a, 10);
    ASSERT_TRUE(runUntil(a, "NEWROUND 4"));
    // Round 4's artist is read from the engine, since it depends on the rotation.
    const int artist = core->slotOf(game().ArtistId());
    const int other = artist == a ? b : a;
    // What the other player got so far is drained, so the next take shows only what the skip
    // causes.
    take(other);
    send(artist, "SKIPWORD", "-");
    const std::string id = std::to_string(game().ArtistId());
    // The other player learns the skipped word and the artist's 15-point penalty.
    EXPECT_EQ(take(other), (Frames{"WORDSKIPPED Giraffe", "POINTSCHG " + id + "|-15"}));
    EXPECT_EQ(fx.row(RowKey(game().ArtistId()))->status, QStringLiteral("Has skipped the current word."));
    // The skip closes the round at once.
    EXPECT_FALSE(game().RoundOpen());
    const std::int64_t skippedAt = clock.now();
    // Round 4 is played again 7 s after the skip, so the NEWROUND 4 sought is the second one.
    run(7000);
    EXPECT_EQ(take(other).front(), "NEWROUND 4");
    EXPECT_EQ(timeOf(other, "NEWROUND 4", 2), skippedAt + 7000);
}

TEST_F(Game, StalledPlayersMissNothingForTheOthersAndLeaveOneByOne)
{
    // Five players; the output of two of them is stuck when the round ends.
    // Everyone after them still gets the end of the round and the next one,
    // and each stalled player is closed once, announced to the rest.
    std::vector<int> players;
    for (const char* name : {"ann", "bob", "cid", "dan", "eve"})
        players.push_back(join(name));
    start(players[0], 3);
    // HINT Gir is the last hint, 60 s into the 70 s round.
    ASSERT_TRUE(runUntil(players[4], "HINT Gir"));
    take(players[0]);
    take(players[2]);
    // From here on the output to bob and dan fails.
    fx.failingSlots = {players[1], players[3]};
    // The remaining 10 s of the round, with one second to spare.
    ASSERT_TRUE(runUntil(players[4], "ENDOFROUND Giraffe", 11000));
    for (int slot : {players[0], players[2]}) {
        SCOPED_TRACE(slot);
        const Frames got = take(slot);
        ASSERT_GE(got.size(), 3u);
        // Those who got the earlier frames see the end of the round first, then one PART for each
        // stalled player, bob first.
        EXPECT_EQ(Frames(got.begin(), got.begin() + 3),
                  (Frames{"ENDOFROUND Giraffe", "PART 100001|Server closed connection",
                          "PART 100003|Server closed connection"}));
    }
    // eve's ENDOFROUND was already consumed by runUntil, so only the two PARTs remain.
    EXPECT_EQ(take(players[4]), (Frames{"PART 100001|Server closed connection",
                                        "PART 100003|Server closed connection"}));
    // Each stalled connection was closed once, in slot order.
    EXPECT_EQ(fx.closed, (QList<int>{players[1], players[3]}));
    EXPECT_EQ(core->connectionCount(), 3);
    // The game goes on with the three players left.
    ASSERT_TRUE(runUntil(players[4], "NEWROUND 2"));
    EXPECT_TRUE(game().isRunning());
}

TEST_F(Game, SkipOutsideARoundOrFromAnotherPlayerIsIgnored)
{
    const int a = join("ann");
    const int b = join("bob");
    send(a, "SKIPWORD", "-");
    EXPECT_TRUE(take(b).empty());
    start(a, 3);
    take(a);
    send(b, "SKIPWORD", "-"); // b is not the artist
    EXPECT_TRUE(take(a).empty());
    EXPECT_TRUE(game().RoundOpen());
}

TEST_F(Game, TheArtistLeavingInTheLastRound)
{
    const int a = join("ann");
    const int b = join("bob");
    join("cid");
    start(a, 10);
    ASSERT_TRUE(runUntil(a, "NEWROUND 10"));
    const std::int32_t artistId = game().ArtistId();
    const int artist = core->slotOf(artistId);
    const int watcher = artist == a ? b : a;
    take(watcher);
    core->peerClosed(artist);
    EXPECT_EQ(take(watcher), (Frames{"PART " + std::to_string(artistId) + "|Server closed connection",
                                     "NOTICE Artist has left the room, a new one will be selected."}));
    const std::int64_t leftAt = clock.now();
    run(4000);
    EXPECT_EQ(timeOf(watcher, "NEWROUND 11"), leftAt + 4000);
    ASSERT_TRUE(runUntil(watcher, "ENDOFROUND"));
    run(3000);
    EXPECT_EQ(take(watcher).front().rfind("WINNER", 0), 0u);
    EXPECT_EQ(game().CurrentRound(), 0);
}

TEST_F(Game, AwayPlayersArePassedOverUntilEveryoneElseHasDrawn)
{
    struct Case {
        int awaySlot;
        std::vector<int> artists;
    };
    // Each case gives the away slot and the slots that draw rounds 1, 2, 3, ... in turn.
    const Case cases[] = {
        {2, {1, 3, 1, 3, 1}},
        {1, {2, 3, 1, 2, 3, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.awaySlot);
        restart(Unlimited());
        ASSERT_TRUE(core->ScanWordlist(words));
        std::vector<int> players;
        for (const QByteArray nick : {"ann", "bob", "cid"})
            players.push_back(join(nick, players.size() + 1 == std::size_t(c.awaySlot) ? 1 : 0));
        start(players[0], 20);
        // Round 1's artist is recorded before any time passes.
        std::vector<int> artists = {core->slotOf(game().ArtistId())};
        while (artists.size() < c.artists.size()) {
            const int round = game().CurrentRound();
            // Slot 1 is watched for the next round's start, and the artist is read once it has
            // come.
            ASSERT_TRUE(runUntil(1, "NEWROUND " + std::to_string(round + 1)));
            artists.push_back(core->slotOf(game().ArtistId()));
        }
        EXPECT_EQ(artists, c.artists);
        // All are closed before the next case restarts the core.
        for (const int slot : players)
            core->peerClosed(slot);
    }
}

TEST_F(Game, ATwoLetterWordGivesItsFirstLetterThenTheWholeWordTwice)
{
    const int a = join("ann");
    const int b = join("bob");
    // The Short list gives only "ox".
    start(a, 1, "\x04Short");
    run(70000);
    // With two letters, the first hint is one letter and the second and third are the whole word.
    EXPECT_EQ(take(b), (Frames{"NEWARTIST 100000", "HINT o", "HINT ox", "HINT ox", "ENDOFROUND ox"}));
}

TEST_F(Game, AJoinerLearnsOfARunningRoundButNotBetweenRounds)
{
    const int a = join("ann");
    join("bob");
    start(a, 3);
    // 40 s in, when the first hint is out.
    run(40000);
    const int during = join("cid");
    send(during, "ULISTREQ", "-");
    // The joiner learns the artist's ID and the hint so far.
    EXPECT_EQ(take(during).back(), "GAMERUNNING 100000|G");
    run(30000); // the round has ended
    ASSERT_FALSE(game().RoundOpen());
    const int between = join("dan");
    send(between, "ULISTREQ", "-");
    // Between rounds the user list is the last thing a joiner gets.
    EXPECT_EQ(take(between).back(), "ULISTEND ");
}

// ---- guesses and scores -------------------------------------------------------------------------

TEST_F(Game, ScoringWithFourConnections)
{
    const int artist = join("art");
    const int g1 = join("one");
    const int g2 = join("two");
    const int g3 = join("three");
    start(artist, 3);
    take(g1);
    // The first find comes 10 s in.
    run(10000);
    send(g1, "SAY", "giraffe");
    // The finder is told of its find and its 200 points.
    EXPECT_EQ(take(g1), (Frames{"WORDFOUND 2|100001", "POINTSCHG 100001|200"}));
    run(5000);
    // Case does not matter; 5 s later the second find is worth 170.
    send(g2, "SAY", "GIRAFFE");
    EXPECT_EQ(take(artist).back(), "POINTSCHG 100002|170");
    EXPECT_EQ(game().FoundCount(), 2);
    // With all three guessers found, the round ends half a second later.
    send(g3, "SAY", "Giraffe");
    const std::int64_t lastFind = clock.now();
    run(1000);
    EXPECT_EQ(timeOf(artist, "ENDOFROUND Giraffe"), lastFind + 500);
    // None of the finds went out as chat, none was logged.
    for (const std::string& frame : take(artist))
        EXPECT_NE(frame.rfind("SAY", 0), 0u) << frame;
    // Nor was any find written to the chat log.
    EXPECT_TRUE(fx.logTexts(LogKind::Chat).isEmpty());
}

TEST_F(Game, ChatAfterTheLastFindDoesNotPostponeTheEarlyEnd)
{
    const int artist = join("art");
    const int g1 = join("one");
    const int g2 = join("two");
    start(artist, 3);
    // Both guessers find at the same moment.
    send(g1, "SAY", "giraffe");
    send(g2, "SAY", "giraffe");
    const std::int64_t lastFind = clock.now();
    for (int i = 0; i < 4; ++i) {  // the finders keep chatting, one line every 250 ms
        run(250);
        send(i % 2 ? g1 : g2, "SAY", "well drawn");
    }
    // The chat at 250 and 500 ms does not move the end from half a second after the last find.
    EXPECT_EQ(timeOf(artist, "ENDOFROUND Giraffe"), lastFind + 500);
}

TEST_F(Game, OnlyTheExactWordCountsAndOnlyOnce)
{
    const int a = join("ann");
    const int b = join("bob");
    const int c = join("cid");
    start(a, 3);
    take(a);
    // A leading or trailing space, or a missing letter, makes plain chat, relayed as said.
    send(b, "SAY", "giraffe ");
    send(b, "SAY", " giraffe");
    send(b, "SAY", "giraff");
    EXPECT_EQ(take(a), (Frames{"SAY 100001|giraffe ", "SAY 100001| giraffe", "SAY 100001|giraff"}));
    // Any mix of case counts; found at once, the find is worth 220.
    send(b, "SAY", "gIrAfFe");
    EXPECT_EQ(take(a), (Frames{"WORDFOUND 2|100001", "POINTSCHG 100001|220"}));
    send(b, "SAY", "giraffe"); // found already: plain chat
    EXPECT_EQ(take(a), Frames{"SAY 100001|giraffe"});
    (void)c;
}

TEST_F(Game, AConnectionStillLoggingInCountsForTheBonusButCannotEndTheRound)
{
    const int a = join("ann");
    const int b = join("bob");
    // A third connection that has only sent its greeting and is not logged in.
    const int pending = connect();
    send(pending, "DOODLEVOX_CLIENT", "099305");
    start(a, 3);
    run(2000);
    send(b, "SAY", "giraffe");
    // b's find 2 s in is worth 216.
    EXPECT_EQ(take(a).back(), "POINTSCHG 100001|216");
    run(5000);
    // b is the only logged-in guesser and has found, yet the round is still open 5 s later.
    EXPECT_TRUE(game().RoundOpen());
}

TEST_F(Game, TwoPlayersAndOneLeavesStopsTheGameSilently)
{
    const int a = join("ann");
    const int b = join("bob");
    start(a, 3);
    take(a);
    // With one player left the game stops; a sees only bob's PART, with no notice.
    core->peerClosed(b);
    EXPECT_EQ(take(a), Frames{"PART 100001|Server closed connection"});
    EXPECT_FALSE(game().isRunning());
    // Nothing more reaches a, however long it waits.
    run(200000);
    EXPECT_TRUE(take(a).empty());
}

TEST_F(Game, ALonePlayerDrawsEveryRoundAndWinsWithNothing)
{
    const int a = join("ann");
    start(a, 2);
    // A lone artist's rounds run their full time.
    ASSERT_TRUE(runUntil(a, "WINNER"));
    // First round 70 s, the next artist 6 s later, then 80 s, then the winner 3 s after.
    EXPECT_EQ(timeOf(a, "ENDOFROUND Giraffe", 1), 70000);
    EXPECT_EQ(timeOf(a, "NEWARTIST 100000", 2), 76000);
    EXPECT_EQ(timeOf(a, "ENDOFROUND Giraffe", 2), 76000 + 80000);
    EXPECT_EQ(timeOf(a, "WINNER 100000"), 76000 + 80000 + 3000);
    // Nobody found anything, so the winner has zero points.
    EXPECT_EQ(core->slotTable()[a].standing.score(), 0);
}

TEST_F(Game, ANonFinderLeavingLetsTheRoundEndWhenEveryoneLeftHasFound)
{
    const int artist = join("art");
    const int g1 = join("one");
    const int g2 = join("two");
    const int quitter = join("three");
    start(artist, 3);
    // Two of the three guessers find; the third keeps the round open.
    send(g1, "SAY", "giraffe");
    send(g2, "SAY", "giraffe");
    EXPECT_TRUE(game().RoundOpen());
    // Once the non-finder leaves, every remaining guesser has found, so the round ends half a
    // second later with the found count unchanged.
    core->peerClosed(quitter);
    EXPECT_EQ(game().FoundCount(), 2);
    const std::int64_t leftAt = clock.now();
    run(1000);
    EXPECT_EQ(timeOf(artist, "ENDOFROUND Giraffe"), leftAt + 500);
}

TEST_F(Game, AFinderLeavingIsNoLongerCounted)
{
    const int artist = join("art");
    const int finder = join("one");
    const int g2 = join("two");
    join("three");
    start(artist, 3);
    send(finder, "SAY", "giraffe");
    // The leaving finder's find is taken off the count.
    core->peerClosed(finder);
    EXPECT_EQ(game().FoundCount(), 0);
    send(g2, "SAY", "giraffe"); // one of two guessers left: no early end
    run(1000);
    EXPECT_TRUE(game().RoundOpen());
}

TEST_F(Game, ARestartedGameDoesNotShowTheOldHintToJoiners)
{
    const int a = join("ann");
    join("bob");
    start(a, 3);
    run(41000);
    // The first hint is out 41 s in.
    ASSERT_EQ(game().CurrentHint(), "G");
    // Starting while a game runs begins a new game, here with the Short list.
    start(a, 3, "\x04Short");
    const int joiner = join("cid");
    send(joiner, "ULISTREQ", "-");
    // The joiner gets the new artist and an empty hint, not the old game's "G".
    EXPECT_EQ(take(joiner).back(), "GAMERUNNING 100001|");
}

TEST_F(Game, ASocketErrorOnTheLastConnectionStopsTheGame)
{
    const int a = join("ann");
    start(a, 3);
    // A socket error on the only connection ends the game just as a close would.
    core->socketError(a, {1, "refused"});
    EXPECT_FALSE(game().isRunning());
}

TEST_F(Game, NoLoggedInPlayerForTheNextRoundStopsTheGame)
{
    const int a = join("ann");
    const int b = join("bob");
    start(a, 3);
    // Kicking leaves both connections open, but neither logged in.
    core->kickUser(idOf(a), "out");
    core->kickUser(idOf(b), "out");
    // When the next round would start there is nobody to draw, and the game stops.
    run(80000); // the next round finds nobody to draw
    EXPECT_FALSE(game().isRunning());
    EXPECT_TRUE(isOpen(a));
    EXPECT_TRUE(isOpen(b));
}

} // namespace

// ---- beyond the original game, for the players whose client named it ---------------------------

TEST_F(Game, AnArtistWhoChoosesGetsThreeWordsAndTheRoundStartsWhenOneIsTaken)
{
    // ann names both choose and times, bob only choose.
    const int a = joinNaming("ann", "choose\x04times");
    const int b = joinNaming("bob", "choose");
    const int c = join("cy"); // a client of the original game
    random.script = {0, 0, 0, 0, 0, 1, 0, 2}; // hippo, hippo again, giraffe, zebra
    start(a, 3, "\x04" "Animals");
    // Only the artist gets the three words, joined by '^', with 15 s to choose; bob's client
    // learns who is choosing and for how long, cy only who draws.
    EXPECT_EQ(take(a), (Frames{"NEWARTIST 100000", "WORDCHOICE 15|hippo^giraffe^zebra"}));
    EXPECT_EQ(take(b), (Frames{"NEWARTIST 100000", "CHOOSING 100000|15"}));
    EXPECT_EQ(take(c), Frames{"NEWARTIST 100000"});
    EXPECT_TRUE(game().isRunning());
    // The game runs, but no round is open until a word is chosen.
    EXPECT_FALSE(game().RoundOpen());

    // Until a word is set nothing is a guess, and only the artist's own
    // choice of one of its words counts.
    run(5000);
    // bob's "hippo" is plain chat, relayed to everyone.
    send(b, "SAY", "hippo");
    // Out-of-range, non-numeric and empty choices are ignored; choices count from 1.
    for (const QByteArray choice : {"0", "4", "x", "-1", ""})
        send(a, "CHOOSEWORD", choice);
    // Only the artist may choose.
    send(b, "CHOOSEWORD", "1");
    EXPECT_EQ(take(c), Frames{"SAY 100001|hippo"});
    EXPECT_TRUE(game().isChoosing());

    // 2 picks giraffe, the second word offered; ann then gets the word and, having named times,
    // the 80 s time left.
    send(a, "CHOOSEWORD", "2");
    EXPECT_EQ(take(a), (Frames{"SAY 100001|hippo", "NEWWORD giraffe", "TIMELEFT 80000"}));
    EXPECT_EQ(take(b), Frames{"SAY 100001|hippo"});
    EXPECT_EQ(game().CurrentWord(), "giraffe");
    // The pool starts at 200 for the chosen word.
    EXPECT_EQ(game().scorePool(), 200);
    send(a, "CHOOSEWORD", "1"); // once set, the word stays
    EXPECT_EQ(game().CurrentWord(), "giraffe");
    // The round's time runs from the choice.
    run(50000);
    // The choice came at 5 s, and the first hint 50 s after it.
    EXPECT_EQ(timeOf(c, "HINT g"), 55000);
    send(c, "SAY", "Giraffe");
    // cy finds 55 s in, and the find is worth 120.
    EXPECT_EQ(take(c), (Frames{"HINT g", "WORDFOUND 3|100002", "POINTSCHG 100002|120"}));
}

TEST_F(Game, TheFirstWordIsTakenWhenTheTimeToChooseRunsOutAndAGameOffersNoWordTwice)
{
    const int a = joinNaming("ann", "choose");
    const int b = joinNaming("bob", "choose");
    random.script = {0, 0, 0, 1, 0, 2};
    start(a, 3, "\x04" "Animals");
    EXPECT_EQ(take(a).back(), "WORDCHOICE 15|hippo^giraffe^zebra");
    // Nothing in the first 14.9 s.
    run(14900);
    EXPECT_TRUE(take(a).empty());
    run(100);
    // When the 15 s run out the first offered word is set, with no TIMELEFT since ann did not name
    // times.
    EXPECT_EQ(take(a), Frames{"NEWWORD hippo"});
    run(50000);
    // The round's time runs from that moment: the first hint comes 50 s later.
    EXPECT_EQ(timeOf(b, "HINT h"), 15000 + 50000);

    // Round 2: the words of round 1 come only when the lists run short.
    random.script = {0, 0, 0, 3, 0, 4}; // hippo, elephant, lion, then hippo over and over
    // Round 2's artist is bob.
    ASSERT_TRUE(runUntil(b, "NEWARTIST 100001"));
    // giraffe and zebra, offered in round 1, are not offered again.
    EXPECT_EQ(take(b), Frames{"WORDCHOICE 15|elephant^lion^hippo"});
    // ann learns that bob is choosing, with the full 15 s.
    EXPECT_EQ(take(a).back(), "CHOOSING 100001|15");
}

TEST_F(Game, WhileTheArtistChoosesJoinersLearnWhoDrawsAndAnArtistWhoLeavesIsReplaced)
{
    const int a = joinNaming("ann", "choose");
    const int b = join("bob");
    random.script = {0, 0, 0, 1};
    start(a, 3, "\x04" "Animals");
    run(6000);
    // 6 s into the choice, a joiner whose client chooses sees 9 s left, with nothing after the bar
    // since no word is set yet.
    EXPECT_EQ(afterUserList("cy", "choose"), (Frames{"GAMERUNNING 100000|", "CHOOSING 100000|9"}));
    // A client of the original game only learns who draws.
    EXPECT_EQ(afterUserList("dan"), Frames{"GAMERUNNING 100000|"});
    // cy's slot, looked up by its ID.
    const int ours = core->slotOf(100002);

    take(b);
    // The artist leaves while still choosing.
    core->peerClosed(a);
    EXPECT_EQ(take(b), (Frames{"PART 100000|Server closed connection",
                               "NOTICE Artist has left the room, a new one will be selected."}));
    run(15000); // the choice's time would have run out meanwhile
    // bob, a client of the original game, draws round 2 and gets its word directly.
    EXPECT_EQ(take(b), (Frames{"NEWROUND 2", "NEWARTIST 100001", "NEWWORD hippo"}));
    // The new round comes 4 s after the artist left at 6 s.
    EXPECT_EQ(timeOf(b, "NEWROUND 2"), 10000);
    // The new artist's client does not choose: the others hear nothing new.
    EXPECT_EQ(take(ours), (Frames{"PART 100000|Server closed connection",
                                  "NOTICE Artist has left the room, a new one will be selected.", "NEWROUND 2",
                                  "NEWARTIST 100001"}));
}

TEST_F(Game, ACloseGuessIsToldToItsGuesserAloneAndStillRelayed)
{
    // Three clients name close; cy does not.
    const int a = joinNaming("ann", "close");
    const int b = joinNaming("bob", "close");
    const int c = join("cy");
    const int d = joinNaming("dee", "close");
    start(a, 3); // Giraffe
    for (const int slot : {a, b, c, d})
        take(slot);
    // Each line gives who sends what and whether its sender should be told it is close.
    const struct {
        int from;
        const char* text;
        bool told;
    } lines[] = {
        {b, "girafe", true},
        {b, "GIRAFFES", true},
        {b, "giraffe ", true}, // a space too many is one edit
        {b, "grafe", false},
        {c, "girafe", false}, // a client of the original game
        {a, "girafe", false}, // the artist
        {d, "giraffe", false}, // a find
        {d, "girafe", false}, // after its find
    };
    for (const auto& line : lines) {
        SCOPED_TRACE(line.text);
        // Every line goes out as chat; only the sender's own frames are checked.
        send(line.from, "SAY", line.text);
        const Frames got = take(line.from);
        // A told line comes back to its sender as chat, followed by CLOSEGUESS with the same text.
        if (line.told)
            EXPECT_EQ(got, (Frames{"SAY " + id(line.from).toStdString() + "|" + line.text,
                                   std::string("CLOSEGUESS ") + line.text}));
        else
            EXPECT_EQ(std::count_if(got.begin(), got.end(),
                                    [](const std::string& frame) { return frame.rfind("CLOSEGUESS", 0) == 0; }),
                      0);
        // The others' frames are drained so each line is checked on its own.
        for (const int other : {a, b, c, d}) {
            if (other != line.from)
                take(other);
        }
    }
    // The artist got nothing beyond the relays already drained.
    EXPECT_TRUE(take(a).empty());
    // Between rounds a line is chat and nothing else.
    ASSERT_TRUE(runUntil(b, "ENDOFROUND"));
    // After the round ends, a near miss is only chat.
    send(b, "SAY", "girafe");
    EXPECT_EQ(take(b), Frames{"SAY 100001|girafe"});
}

TEST_F(Game, SettingsCanTurnTheChoiceAndCloseGuessesOff)
{
    ServerSettings settings = Unlimited();
    // One choice means nothing to choose; with close guesses off as well, neither extension is
    // taken up although both are named.
    settings.wordChoices = 1;
    settings.closeGuesses = false;
    restartWithLists(settings);
    const int a = joinNaming("ann", "choose\x04" "close");
    const int b = joinNaming("bob", "choose\x04" "close");
    EXPECT_FALSE(core->slotTable()[a].uses(ext::Extension::WordChoice));
    EXPECT_FALSE(core->slotTable()[b].uses(ext::Extension::CloseGuess));
    start(a, 3, "\x04" "Animals");
    // The artist gets the word at once.
    EXPECT_EQ(take(a), (Frames{"NEWARTIST 100000", "NEWWORD hippo"}));
    // The near miss "hipo" is relayed with no CLOSEGUESS.
    send(b, "SAY", "hipo");
    EXPECT_EQ(take(b), (Frames{"NEWARTIST 100000", "SAY 100001|hipo"}));
}

TEST_F(Game, AGameRunsOnTheTimesItsStarterSetUpAndTellsTheTimeLeft)
{
    const struct {
        QList<QByteArray> setUp; // "GAMETIMES" before "STARTGAME"; empty: none
        int timeLeft;
        std::vector<std::int64_t> hints;
        std::int64_t end;
    } cases[] = {
        {{"30", "1"}, 30000, {20000}, 30000},
        {{"5", "9"}, 30000, {7500, 15000, 22500}, 30000}, // held to 30 s and 3 hints
        {{"100", "0"}, 100000, {}, 100000},
        {{"250", "2", "extra"}, 240000, {220000, 230000}, 240000},
        {{}, 70000, {40000, 50000, 60000}, 70000}, // the server's first game, as ever
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setUp.join(' ').toStdString());
        restartWithLists(Unlimited());
        // The timelines are forgotten so frames from earlier cases on the same slots cannot answer
        // timeOf.
        forgetFrames();
        // The clock is not reset by restart, so times are measured from here.
        const std::int64_t t0 = clock.now();
        const int a = joinNaming("ann", "times");
        const int b = join("bob");
        // ann named times, so its GAMETIMES counts.
        if (!c.setUp.isEmpty())
            sendFields(a, "GAMETIMES", c.setUp);
        start(a, 2, "\x04" "Animals");
        // Only ann's client gets TIMELEFT, the round's length in ms.
        EXPECT_EQ(take(a), (Frames{"NEWARTIST 100000", "NEWWORD hippo", "TIMELEFT " + std::to_string(c.timeLeft)}));
        EXPECT_EQ(take(b), Frames{"NEWARTIST 100000"});
        ASSERT_TRUE(runUntil(b, "ENDOFROUND"));
        for (std::size_t i = 0; i < c.hints.size(); ++i)
            EXPECT_EQ(timeOf(b, "HINT " + std::string("hip").substr(0, i + 1)) - t0, c.hints[i]);
        // A case that expects no hints must see no first hint.
        EXPECT_EQ(timeOf(b, "HINT h") == -1, c.hints.empty());
        EXPECT_EQ(timeOf(b, "ENDOFROUND hippo") - t0, c.end);
    }
}

TEST_F(Game, TheTimeLeftGoesWithEachNewWordAndToAJoinerOnlyIfItsClientAsked)
{
    const int a = joinNaming("ann", "times");
    const int b = join("bob");
    sendFields(b, "GAMETIMES", {"30", "0"}); // not asked for: ignored
    // 40 s and one hint, from the client that asked.
    sendFields(a, "GAMETIMES", {"40", "1"});
    start(b, 2, "\x04" "Animals");
    // b started, and its GAMETIMES was ignored, so the defaults apply.
    EXPECT_EQ(game().roundTimes(), RoundTimes{});
    start(a, 2, "\x04" "Animals"); // a new game at once
    // Starting again uses ann's setup.
    EXPECT_EQ(game().roundTimes(), RoundTimes::Clamped(40, 1, 10));
    take(a);
    ASSERT_TRUE(runUntil(a, "NEWROUND 2"));
    // ann draws round 2 and gets its 40 s.
    EXPECT_EQ(take(a), (Frames{"NEWARTIST 100000", "NEWWORD hippo", "TIMELEFT 40000"}));
    run(12000);
    // 12 s into the round, a joiner whose client named times hears 28 s left: 40000 minus 12000.
    EXPECT_EQ(afterUserList("cy", "times"), (Frames{"GAMERUNNING 100000|", "TIMELEFT 28000"}));
    // A joiner whose client did not ask gets no time left.
    EXPECT_EQ(afterUserList("dan"), Frames{"GAMERUNNING 100000|"});
}
