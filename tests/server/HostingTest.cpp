// A room that outlives its players' connections: a late joiner is sent the
// picture as it stands, and a player whose connection dropped gets its score
// back on logging in again. In virtual time, through the whole core.

#include "RecordingEffects.h"

#include "server/core/DrawingHistory.h"
#include "shared/Frame.h"
#include "server/core/GameEngine.h"
#include "server/core/RejoinMemory.h"
#include "server/core/WordSource.h"

#include <algorithm>

using namespace dv;
using namespace dv::test;
using Frames = std::vector<std::string>;

namespace {

// Builds the frame the server relays for a draw code: the code's word followed by the data tagged
// with the sender's id, with "-" as the default data.
QByteArray Relay(DrawCode code, std::int64_t sender, const QByteArray& data = "-")
{
    return BuildFrame(DrawSpec(code).wordView(), RelayDrawData(code, sender, data));
}

// Turns each frame into readable text without its final terminator byte, so expectations compare
// texts such as "DW 7|4|8".
std::vector<std::string> ReadableAll(const QList<QByteArray>& frames)
{
    std::vector<std::string> out;
    for (const QByteArray& frame : frames)
        out.push_back(Readable(QByteArrayView(frame).chopped(1))); // without its terminator
    return out;
}

// ---- the history on its own ------------------------------------------------------

TEST(DrawingHistory, KeepsThePictureSinceTheClearWithThePenStateBeforeIt)
{
    DrawingHistory history;
    // An empty history gives a newcomer nothing.
    EXPECT_TRUE(history.forNewcomer().isEmpty());

    history.relayed(DrawCode::FT, Relay(DrawCode::FT, 7, "1"));
    history.relayed(DrawCode::PA, Relay(DrawCode::PA, 7, "3"));
    history.relayed(DrawCode::DW, Relay(DrawCode::DW, 7, "4\x03" "8"));
    history.relayed(DrawCode::ER, Relay(DrawCode::ER, 7, "5\x03" "5"));
    history.relayed(DrawCode::FH, Relay(DrawCode::FH, 7, "1\x03" "1\x03" "2\x03" "2"));
    // Only the pen state survives the clear, and the newest of each kind.
    history.relayed(DrawCode::PA, Relay(DrawCode::PA, 7, "9"));
    history.relayed(DrawCode::CL, msg::Build(msg::draw::CL));
    history.relayed(DrawCode::CU, Relay(DrawCode::CU, 8));
    history.relayed(DrawCode::BO, Relay(DrawCode::BO, 8, "1\x03" "2\x03" "3\x03" "4"));

    // The newcomer gets a clear, then the pen state kept from before it (the newest PA, 9, not 3),
    // then every frame since the clear. ER and FH from before the clear are gone.
    EXPECT_EQ(ReadableAll(history.forNewcomer()),
              (Frames{"CL -", "FT 7|1", "DW 7|4|8", "PA 7|9", "CU 8|-", "BO 8|1|2|3|4"}));

    // An eraser after the last colour leaves the fill colour white.
    history.relayed(DrawCode::ER, Relay(DrawCode::ER, 8, "6\x03" "6"));
    history.relayed(DrawCode::CL, msg::Build(msg::draw::CL));
    // Nothing was relayed since this clear, so the list has no leading "CL -" and holds only the
    // pen state, now with the eraser.
    EXPECT_EQ(ReadableAll(history.forNewcomer()), (Frames{"FT 7|1", "DW 7|4|8", "PA 7|9", "ER 8|6|6"}));
}

TEST(DrawingHistory, ANewArtistClearsThePictureANewRoundAlsoTheColourAndBrush)
{
    DrawingHistory history;
    const auto draw = [&] {
        history.relayed(DrawCode::FT, Relay(DrawCode::FT, 7, "1"));
        history.relayed(DrawCode::PA, Relay(DrawCode::PA, 7, "3"));
        history.relayed(DrawCode::DW, Relay(DrawCode::DW, 7, "4\x03" "8"));
        history.relayed(DrawCode::LI, Relay(DrawCode::LI, 7, "1\x03" "1\x03" "9\x03" "9"));
    };
    draw();
    history.newArtist(false); // the first round of a game: pads cleared, tools kept
    // With no frames since, only the pen state is listed: FT, DW and PA, in that order.
    EXPECT_EQ(ReadableAll(history.forNewcomer()), (Frames{"FT 7|1", "DW 7|4|8", "PA 7|3"}));
    draw();
    history.newArtist(true);
    // A new round keeps only the FT entry.
    EXPECT_EQ(ReadableAll(history.forNewcomer()), (Frames{"FT 7|1"}));
    history.relayed(DrawCode::PA, Relay(DrawCode::PA, 8, "0"));
    // The PA relayed after the new round counts as a frame since the clear, so a "CL -" leads the
    // list again.
    EXPECT_EQ(ReadableAll(history.forNewcomer()), (Frames{"CL -", "FT 7|1", "PA 8|0"}));
}

TEST(DrawingHistory, AnUndoRightAfterAClearBringsBackThePictureBeforeIt)
{
    const auto line = Relay(DrawCode::LI, 7, "1\x03" "1\x03" "9\x03" "9");
    DrawingHistory history;
    history.relayed(DrawCode::CU, Relay(DrawCode::CU, 7));
    history.relayed(DrawCode::LI, line);
    history.relayed(DrawCode::CL, msg::Build(msg::draw::CL));
    history.relayed(DrawCode::UN, Relay(DrawCode::UN, 7));
    // An undo right after a clear brings back the frames before the clear, the clear itself and
    // the undo, so the newcomer replays the undo as the others did.
    EXPECT_EQ(ReadableAll(history.forNewcomer()),
              (Frames{"CL -", "CU 7|-", "LI 7|1|1|9|9", "CL -", "UN 7|-"}));

    // After a new snapshot the undo reaches only that far.
    history.relayed(DrawCode::CL, msg::Build(msg::draw::CL));
    history.relayed(DrawCode::CU, Relay(DrawCode::CU, 7));
    history.relayed(DrawCode::UN, Relay(DrawCode::UN, 7));
    EXPECT_EQ(ReadableAll(history.forNewcomer()), (Frames{"CL -", "CU 7|-", "UN 7|-"}));
}

TEST(DrawingHistory, PastItsBoundANewcomerStartsBlankUntilTheNextClear)
{
    // The longest relayed frame: four of the widest numbers.
    const QByteArray widest = "-2147483648\x03" "-2147483648\x03" "-2147483648\x03" "-2147483648";
    // Each row relays one frame past a bound, either kMaxFrames frames or kMaxBytes bytes.
    const struct {
        const char* what;
        qsizetype frames;
        DrawCode code;
        QByteArray data;
    } cases[] = {
        {"frames", DrawingHistory::kMaxFrames + 1, DrawCode::SP, "1\x03" "2"},
        {"bytes", DrawingHistory::kMaxBytes / Relay(DrawCode::BO, 7, widest).size() + 1, DrawCode::BO, widest},
    };
    for (const auto& c : cases) {
        DrawingHistory history;
        for (qsizetype i = 0; i < c.frames; ++i)
            history.relayed(c.code, Relay(c.code, 7, c.data));
        // Past either bound the history reports overflow and gives a newcomer nothing.
        EXPECT_TRUE(history.overflowed()) << c.what;
        EXPECT_TRUE(history.forNewcomer().isEmpty()) << c.what;
        // Frames after the overflow are not kept either, until the next clear.
        history.relayed(DrawCode::FL, Relay(DrawCode::FL, 7, "1\x03" "1"));
        EXPECT_TRUE(history.forNewcomer().isEmpty()) << c.what;
        // An undo cannot bring the dropped picture back either.
        history.relayed(DrawCode::CL, msg::Build(msg::draw::CL));
        history.relayed(DrawCode::UN, Relay(DrawCode::UN, 7));
        EXPECT_TRUE(history.forNewcomer().isEmpty()) << c.what;
        history.relayed(DrawCode::CL, msg::Build(msg::draw::CL));
        history.relayed(DrawCode::FL, Relay(DrawCode::FL, 7, "1\x03" "1"));
        // After a second clear the history starts fresh: the clear, then the FL frame.
        EXPECT_EQ(ReadableAll(history.forNewcomer()), (Frames{"CL -", "FL 7|1|1"})) << c.what;
    }
}

// An entry is found by address only with the same address and the exact nickname, case included.
// An entry whose client took a token is found only by that token, and an empty token matches
// nothing.
TEST(RejoinMemory, KeepsAStandingForFiveMinutesByTokenOrForAnOriginalClientByAddressAndNickname)
{
    VirtualClock clock;
    RejoinMemory memory(clock);
    const auto standing = [](std::int32_t score, bool hasDrawn) {
        Standing s;
        s.setScore(score);
        s.hasDrawn = hasDrawn;
        return s;
    };
    memory.remember("t-bob", false, "10.0.0.2", "Bob", standing(120, true));
    memory.remember("t-cy", false, "10.0.0.3", "Cy", standing(20, false));
    memory.remember("t-dee", true, "10.0.0.4", "Dee", standing(70, false)); // took the token
    EXPECT_FALSE(memory.takeByAddress("10.0.0.9", "Bob"));
    EXPECT_FALSE(memory.takeByAddress("10.0.0.2", "bob"));
    EXPECT_FALSE(memory.takeByAddress("10.0.0.4", "Dee")) << "only by its token";
    EXPECT_FALSE(memory.takeByToken("")) << "no token is no match";
    // One millisecond before kKeepMs the entries are still there.
    clock.advance(RejoinMemory::kKeepMs - 1);
    const auto bob = memory.takeByAddress("10.0.0.2", "Bob");
    ASSERT_TRUE(bob);
    EXPECT_EQ(bob->score(), 120);
    EXPECT_TRUE(bob->hasDrawn);
    // Taking an entry removes it, so it cannot be taken a second time, even by the other key.
    EXPECT_FALSE(memory.takeByToken("t-bob")) << "given back once";
    EXPECT_EQ(memory.takeByToken("t-dee")->score(), 70);
    // Exactly kKeepMs after it was remembered, Cy's entry has expired.
    clock.advance(1);
    EXPECT_FALSE(memory.takeByToken("t-cy")) << "expired";
    // Expired and taken entries are no longer counted.
    EXPECT_EQ(memory.size(), 0u);

    // One entry more than kMaxEntries keeps the size at the bound, and the oldest entry, t0, is
    // the one pushed out.
    for (std::size_t i = 0; i <= RejoinMemory::kMaxEntries; ++i)
        memory.remember("t" + QByteArray::number(qulonglong(i)), true, "10.0.1.1", "x", standing(int(i), false));
    EXPECT_EQ(memory.size(), RejoinMemory::kMaxEntries);
    EXPECT_FALSE(memory.takeByToken("t0")) << "the oldest made room";
    EXPECT_TRUE(memory.takeByToken("t1"));
}

// ---- through the core --------------------------------------------------------------

class Room : public CoreTest {
protected:
    // The one-word list means the only answer is "Giraffe", so a guesser scores by saying it.
    Room()
    {
        EXPECT_TRUE(core->ScanWordlist(m_words));
    }
    void startGame(int slot, int rounds = 10)
    {
        sendFields(slot, "STARTGAME", {"Room", "Fun", "8", QByteArray::number(rounds), "\x04Solo"});
    }
    // Joins as join() does but keeps what the newcomer got after "ULISTREQ".
    Frames joinAndListen(const QByteArray& nickname, int* slotOut = nullptr)
    {
        const int slot = connect();
        send(slot, kClientGreeting, VersionText());
        sendFields(slot, "USER", {nickname, "0", "25", "Male", "Here", "http://x", "Hi"});
        send(slot, "PASS", msg::c2s::kNoPassword);
        // Discards the login replies, so the frames returned are only those that follow ULISTREQ.
        frames(slot);
        send(slot, "ULISTREQ", "-");
        if (slotOut)
            *slotOut = slot;
        return frames(slot);
    }
    // Logs in as our client does: answers the extension offer with this
    // list; the token it was offered is kept in m_lastToken.
    int logInAnswering(const QByteArray& nickname, const QByteArray& answer)
    {
        const int slot = connect();
        send(slot, kClientGreeting, VersionText());
        sendFields(slot, "USER", {nickname, "0", "25", "Male", "Here", "http://x", "Hi"});
        send(slot, "PASS", msg::c2s::kNoPassword);
        for (const std::string& frame : frames(slot)) {
            // The prefix "EXTOFFER rejoin=" is 16 characters, so the token starts right after it.
            if (frame.rfind("EXTOFFER rejoin=", 0) == 0)
                m_lastToken = QByteArray::fromStdString(frame.substr(16, 32)); // 32 hexadecimal digits
        }
        send(slot, "ULISTREQ", "-");
        send(slot, "EXTACCEPT", answer);
        // Drains the slot; m_lastToken keeps an earlier value when no offer was seen.
        frames(slot);
        return slot;
    }
    const GameEngine& game() const { return core->game(); }
    // Virtual time on, with every player answering its pings as clients do.
    void runAnsweringPings(std::int64_t ms)
    {
        // Advances one virtual second per step and answers every ping still pending, so no ping is
        // left unanswered between steps.
        for (std::int64_t t = 0; t < ms; t += 1000) {
            clock.advance(1000);
            // Slots are numbered from 1 up to the table's size, inclusive.
            for (int slot = 1; slot <= core->slotTable().size(); ++slot) {
                if (core->slotTable()[slot].session.pingPending)
                    send(slot, "PONG", "-");
            }
        }
    }

    const MemoryWordSource m_words{{{"Solo", {"Giraffe"}}}};
    QByteArray m_lastToken;
};

TEST_F(Room, ALateJoinerGetsThePictureAfterItsLoginAsTheOthersGotIt)
{
    const int ann = join("Ann");
    const int bob = join("Bob");
    startGame(ann);
    const QByteArray artistId = QByteArray::number(game().ArtistId());
    const int artist = core->slotOf(game().ArtistId());
    // Whichever of the two players is not drawing watches.
    const int watcher = artist == ann ? bob : ann;
    send(artist, "FT", "1");
    send(artist, "PA", "5");
    send(artist, "CL", "-");
    send(artist, "DW", "3\x03" "4");
    send(artist, "CU", "-");
    send(artist, "FH", "10\x03" "20\x03" "11\x03" "21");
    send(artist, "BO", "1\x03" "2\x03" "30\x03" "40");
    send(artist, "SP", "5\x03" "5");
    Frames watched = frames(watcher);
    // Drains the artist's frames so later reads start clean.
    frames(artist);

    int cy = 0;
    Frames got = joinAndListen("Cy", &cy);
    // The login replies first, exactly as they always were ...
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(got[0].rfind("ULIST ", 0), 0u);
    EXPECT_EQ(got[1], "ULISTEND ");
    EXPECT_EQ(got[2], "GAMERUNNING " + artistId.toStdString() + "|");
    // ... then the pen state from before the clear and the frames since it,
    // the very frames the watcher got.
    const Frames picture(got.begin() + 3, got.end());
    // The watcher's frames after its own "CL -" are what the newcomer must get after the pen
    // state.
    const auto clear = std::find(watched.begin(), watched.end(), "CL -");
    ASSERT_NE(clear, watched.end());
    // FT and PA were sent before the clear, so they come back as pen state tagged with the
    // artist's id.
    Frames expected = {"CL -", "FT " + artistId.toStdString() + "|1", "PA " + artistId.toStdString() + "|5"};
    expected.insert(expected.end(), clear + 1, watched.end());
    EXPECT_EQ(picture, expected);

    // The picture goes to a connection once: a second user list comes alone.
    send(cy, "ULISTREQ", "-");
    // ULIST, ULISTEND and GAMERUNNING only; the picture is not sent again.
    EXPECT_EQ(frames(cy).size(), 3u);
}

TEST_F(Room, WithNothingDrawnAJoinerGetsOnlyTheLoginReplies)
{
    join("Ann");
    // Before a game there is no GAMERUNNING and no picture.
    EXPECT_EQ(joinAndListen("Bob").size(), 2u); // "ULIST", "ULISTEND"
    const int ann = core->slotOf(100000);
    startGame(ann);
    // A game is running but nothing was drawn, so only GAMERUNNING is added.
    EXPECT_EQ(joinAndListen("Cy").size(), 3u); // and "GAMERUNNING"
}

TEST_F(Room, ANewRoundStartsABlankPicture)
{
    const int ann = join("Ann");
    join("Bob");
    startGame(ann, 10);
    const int artist = core->slotOf(game().ArtistId());
    send(artist, "FH", "10\x03" "20\x03" "11\x03" "21");
    send(artist, "SKIPWORD", "-");
    clock.advance(GameEngine::kSkipDelayMs + 3000 + 1); // end-of-game check, then the next round
    ASSERT_EQ(game().CurrentRound(), 1);
    ASSERT_NE(core->slotOf(game().ArtistId()), artist);
    // The drawing belonged to the last round, so Cy gets no picture frames.
    EXPECT_EQ(joinAndListen("Cy").size(), 3u);
}

TEST_F(Room, ADroppedPlayerWhoComesBackGetsItsScoreAndTurnBack)
{
    const int ann = join("Ann");
    const int bob = join("Bob");
    join("Cy");
    startGame(ann);
    // Bob guesses unless Bob is the artist, in which case Ann guesses.
    const int guesser = core->slotOf(game().ArtistId()) == bob ? ann : bob;
    const QByteArray nickname = core->slotTable()[guesser].profile.nickname;
    send(guesser, "SAY", "Giraffe");
    const std::int32_t score = core->slotTable()[guesser].standing.score();
    const bool hasDrawn = core->slotTable()[guesser].standing.hasDrawn;
    ASSERT_GT(score, 0);

    // The connection drops. Clearing the recorded frames leaves only what the rejoin causes.
    core->peerClosed(guesser);
    fx.clearFrames();
    int back = 0;
    const Frames got = joinAndListen(nickname, &back);
    // Rejoining reuses the freed slot, so the address matches the stored one.
    ASSERT_EQ(back, guesser) << "same slot, so the same address";
    const QByteArray id = QByteArray::number(idOf(back));
    EXPECT_EQ(core->slotTable()[back].standing.score(), score);
    EXPECT_EQ(core->slotTable()[back].standing.hasDrawn, hasDrawn);
    // Everybody else hears of it right after the "JOIN" ...
    const int other = guesser == ann ? bob : ann;
    const Frames seen = frames(other);
    // Exactly two frames: JOIN, then POINTSCHG with the restored score.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].rfind("JOIN " + id.toStdString() + "|", 0), 0u);
    EXPECT_EQ(seen[1], "POINTSCHG " + id.toStdString() + "|" + std::to_string(score));
    // ... and the player's own list shows the score.
    EXPECT_NE(got[0].find(id.toStdString() + "|" + nickname.toStdString() + "|0|" + std::to_string(score)),
              std::string::npos);
}

TEST_F(Room, AClientWithTheTokenGetsItsScoreBackFromAnywhereEvenBeforeItsOldConnectionEnded)
{
    const int ann = join("Ann");
    const int bob = logInAnswering("Bob", "rejoin");
    join("Cy");
    startGame(ann);
    send(bob, "SAY", "Giraffe");
    const std::int32_t score = core->slotTable()[bob].standing.score();
    ASSERT_GT(score, 0);
    const QByteArray token = m_lastToken;

    // Back from another address while the old connection still looks alive here.
    const std::string oldId = id(bob).toStdString();
    // The next connection comes from another address, so only the token can match it.
    fx.nextAddress = QStringLiteral("10.9.9.9");
    frames(ann);
    // A different nickname as well; the token alone carries the standing over.
    const int back = logInAnswering("Bobby", "rejoin=" + token);
    EXPECT_FALSE(isOpen(bob)) << "the old connection is taken for dropped";
    EXPECT_EQ(core->slotTable()[back].standing.score(), score);
    const Frames seen = frames(ann);
    // JOIN for the new id, PART for the old one with "Reconnected", then the restored score.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].rfind("JOIN " + id(back).toStdString() + "|Bobby|", 0), 0u);
    EXPECT_EQ(seen[1], "PART " + oldId + "|Reconnected");
    EXPECT_EQ(seen[2], "POINTSCHG " + id(back).toStdString() + "|" + std::to_string(score));
    const QByteArray backToken = m_lastToken;
    // The old token is spent; the new connection's own is kept when it drops.
    core->peerClosed(back);
    // The first token was spent, so presenting it again gives score 0.
    const int spent = logInAnswering("Bob", "rejoin=" + token);
    EXPECT_EQ(core->slotTable()[spent].standing.score(), 0);
    const int again = logInAnswering("Bob", "rejoin=" + backToken);
    // The token offered to the new connection restores the score once that connection drops.
    EXPECT_EQ(core->slotTable()[again].standing.score(), score);
}

TEST_F(Room, ScoresAreNotGivenBackOutsideTheRules)
{
    enum class Case {
        OtherNickname, OtherAddress, NewGame, GameEnded, FiveMinutes, OperatorKick, AdminKick, Part,
        RenamedInTheRoom, TokenHolderBySameAddressAndNickname, WrongToken
    };
    const std::pair<Case, const char*> cases[] = {
        {Case::OtherNickname, "another nickname"}, {Case::OtherAddress, "another address"},
        {Case::NewGame, "a new game"},             {Case::GameEnded, "the game ended"},
        {Case::FiveMinutes, "after five minutes"}, {Case::OperatorKick, "kicked by the operator"},
        {Case::AdminKick, "kicked by the admin"},  {Case::Part, "left with PART"},
        {Case::RenamedInTheRoom, "a player in the room renamed to the leaver's name"},
        {Case::TokenHolderBySameAddressAndNickname, "the leaver took a token; same address and name, none"},
        {Case::WrongToken, "a token that is not the leaver's"},
    };
    for (const auto& [c, what] : cases) {
        // Each case starts a new core and reloads the word list, so nothing carries over between
        // cases.
        restart({});
        ASSERT_TRUE(core->ScanWordlist(m_words));
        const int ann = join("Ann");
        send(ann, "ADMIN", "Ann"); // alone, so Ann becomes the admin
        // Both token cases log Bob in with the extension accepted.
        const bool tookToken = c == Case::TokenHolderBySameAddressAndNickname || c == Case::WrongToken;
        const int bob = tookToken ? logInAnswering("Bob", "rejoin") : join("Bob");
        // Cy will connect from Bob's address, so a rename to Bob matches both the address and the
        // nickname.
        if (c == Case::RenamedInTheRoom)
            fx.nextAddress = core->slotTable()[bob].session.ipAddress; // behind the same router
        const int cy = join("Cy");
        startGame(ann, c == Case::GameEnded ? 1 : 10);
        // Ann draws, so Bob can score by guessing.
        ASSERT_EQ(core->slotOf(game().ArtistId()), ann) << "artists go in slot order";
        send(bob, "SAY", "Giraffe");
        ASSERT_GT(core->slotTable()[bob].standing.score(), 0);
        if (c == Case::OperatorKick)
            core->kickUser(idOf(bob), "bye");
        if (c == Case::AdminKick)
            sendFields(ann, "KICK", {id(bob), "bye"});
        if (c == Case::Part)
            send(bob, "PART", "bye");
        if (c == Case::RenamedInTheRoom)
            send(cy, "NICKCHG", "Bob");
        // Cy's score is saved before Bob leaves, to show that the rename does not change it.
        const std::int32_t cyScore = core->slotTable()[cy].standing.score();
        core->peerClosed(bob);
        ASSERT_FALSE(isOpen(bob));
        if (c == Case::NewGame)
            startGame(ann);
        if (c == Case::GameEnded)
            runAnsweringPings(90000);
        if (c == Case::FiveMinutes)
            runAnsweringPings(RejoinMemory::kKeepMs + 1000);
        if (c == Case::OtherAddress)
            join("Holder"); // takes the freed slot, and with it the address
        // Cy, now named Bob at Bob's address, must keep its own score rather than receive Bob's.
        if (c == Case::RenamedInTheRoom) {
            EXPECT_EQ(core->slotTable()[cy].standing.score(), cyScore) << what;
            continue;
        }
        int back = 0;
        // A well-formed token that was never issued.
        if (c == Case::WrongToken)
            back = logInAnswering("Bob", "rejoin=0123456789abcdef0123456789abcdef");
        else
            joinAndListen(c == Case::OtherNickname ? "Robert" : "Bob", &back);
        // In every case the returning player starts again at zero.
        EXPECT_EQ(core->slotTable()[back].standing.score(), 0) << what;
    }
}

} // namespace
