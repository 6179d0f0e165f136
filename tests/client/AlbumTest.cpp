// The album in virtual time: which rounds and games it keeps, its bounds, the
// replay of a round, the timelapse read back through giflib, the contact
// sheet; and the podium's places and its time on screen.

#include "AlbumTestKit.h"
#include "SessionFakes.h"

#include "client/core/Podium.h"
#include "client/core/Timelapse.h"

#include "shared/Constants.h"
#include "shared/Frame.h"
#include "shared/Messages.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>

using namespace dv;
using namespace dv::client;
using namespace dv::client::testing;

namespace {

// The pad and recorder of the kit, with what the tests read of the album.
class Recorder : public ::testing::Test, public AlbumTestKit {
protected:
    // The round numbers of a game in order, so a test can compare a whole game with one vector.
    std::vector<int> numbers(const AlbumGame& game)
    {
        std::vector<int> result;
        for (const AlbumRound& round : game.rounds)
            result.push_back(round.number);
        return result;
    }
};

TEST_F(Recorder, KeepsTheRoundsWordArtistFindsFramesAndPicture)
{
    int changes = 0;
    album.changed = [&] { ++changes; };
    draw(kStroke);  // practice before the round: not kept
    album.NewRound(1);
    draw(Command(DrawCode::PA, {0}));  // before the artist is named: not kept
    album.ArtistNamed("Ann");
    pad.Clear();
    // Times count from the start of the round; no time passes between NewRound and ArtistNamed
    // here. The stroke after 500 ms is at 500, the find after another 1500 is at 2000, and the end
    // 500 later gives a length of 2500.
    clock.advance(500);
    draw(kStroke);
    clock.advance(1500);
    album.WordFound("Ben");
    clock.advance(500);
    EXPECT_TRUE(album.currentGame().rounds.empty()) << "the open round is not shown yet";
    album.RoundEnded("apple", false);
    draw(kStroke);  // after the end: not kept

    ASSERT_EQ(album.currentGame().rounds.size(), 1u);
    const AlbumRound& round = album.currentGame().rounds[0];
    EXPECT_EQ(round.number, 1);
    EXPECT_EQ(round.artist, "Ann");
    EXPECT_EQ(round.word, "apple");
    EXPECT_FALSE(round.skipped);
    ASSERT_EQ(round.finds.size(), 1u);
    EXPECT_EQ(round.finds[0].name, "Ben");
    EXPECT_EQ(round.finds[0].atMs, 2000);
    ASSERT_EQ(round.frames.size(), 1u);
    EXPECT_EQ(round.frames[0].atMs, 500);
    EXPECT_EQ(round.frames[0].command.code, DrawCode::FH);
    EXPECT_EQ(round.lengthMs, 2500);
    EXPECT_FALSE(round.cut);
    EXPECT_NE(round.finalPicture, BlankPadImage());
    // Only the ending of the round is expected to notify; the find and the strokes before it do
    // not.
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(album.roundOpen());
}

TEST_F(Recorder, ClosesARoundLeftOpenWithThePictureItEndedOn)
{
    // No end of round: the next round, the winner and a lost connection each
    // close it with what the pad shows then.
    startRound(1, "Ann");
    draw(kStroke);
    const QImage drawn = pad.image();
    // NewRound closes the open round with the pad image as it is at that moment, which was
    // captured just above.
    album.NewRound(2);
    ASSERT_EQ(album.currentGame().rounds.size(), 1u);
    EXPECT_EQ(album.currentGame().rounds[0].finalPicture, drawn);

    album.ArtistNamed("Ben");
    pad.Clear();
    // A lost connection closes the second round, even though its pad was only cleared.
    album.ConnectionEnded();
    EXPECT_EQ(numbers(album.currentGame()), (std::vector<int>{1, 2}));

    // A round whose artist was never named drew nothing: it is not kept.
    album.NewRound(3);
    album.NewRound(4);
    EXPECT_EQ(numbers(album.currentGame()), (std::vector<int>{1, 2}));
}

TEST_F(Recorder, KeepsTheCurrentAndTheLastGameOnly)
{
    playRound(1, "Ann");
    playRound(2, "Ben");
    // GameEnded moves the current game to the last game and leaves an empty current game.
    album.GameEnded();
    EXPECT_TRUE(album.currentGame().rounds.empty());
    EXPECT_EQ(numbers(album.lastGame()), (std::vector<int>{1, 2}));

    playRound(1, "Cid");
    EXPECT_EQ(numbers(album.currentGame()), (std::vector<int>{1}));
    EXPECT_EQ(numbers(album.lastGame()), (std::vector<int>{1, 2}));
    album.GameEnded();
    EXPECT_EQ(album.lastGame().rounds.at(0).artist, "Cid") << "the game before the last is dropped";

    // A winner with nothing recorded keeps the last game.
    album.GameEnded();
    EXPECT_EQ(album.lastGame().rounds.at(0).artist, "Cid");

    // A skipped round is dealt again under its number; a number that falls
    // starts another game.
    playRound(3, "Dot");
    // Traced: round 3, a skipped 4 and 4 dealt again make one game. Then 1 falls below 4, so {3,
    // 4, 4} becomes the last game and {1} the current one.
    startRound(4, "Eve");
    album.RoundEnded("pear", true);
    playRound(4, "Fay");
    playRound(1, "Gus");
    EXPECT_EQ(numbers(album.lastGame()), (std::vector<int>{3, 4, 4}));
    EXPECT_TRUE(album.lastGame().rounds[1].skipped);
    EXPECT_EQ(numbers(album.currentGame()), (std::vector<int>{1}));

    // A game started from the setup dialog deals its first artist without
    // "NEWROUND".
    album.ArtistNamed("Hal");
    album.RoundEnded("fig", false);
    EXPECT_EQ(numbers(album.lastGame()), (std::vector<int>{1}));
    EXPECT_EQ(album.currentGame().rounds.at(0).artist, "Hal");
    EXPECT_EQ(numbers(album.currentGame()), (std::vector<int>{1}));
}

TEST_F(Recorder, JoiningARunningRoundRecordsItWithoutANumber)
{
    // A round joined midway is kept with number 0, and its caption is expected to carry no number.
    album.JoinedRunningRound("Ann");
    pad.Clear();
    draw(kStroke);
    album.RoundEnded("apple", false);
    ASSERT_EQ(album.currentGame().rounds.size(), 1u);
    EXPECT_EQ(album.currentGame().rounds[0].number, 0);
    EXPECT_EQ(album.currentGame().rounds[0].frames.size(), 1u);
    EXPECT_EQ(RoundCaption(album.currentGame().rounds[0]).at(0), QStringLiteral("Round - apple"));
}

TEST_F(Recorder, KeepsAtMostTheServersPictureHistoryOfARound)
{
    startRound(1, "Ann");
    // Exactly the bound of frames is not a cut.
    for (int i = 0; i < AlbumRecorder::kMaxFramesPerRound; ++i)
        album.Frame(kStroke);
    album.WordFound("Ben");
    album.RoundEnded("apple", false);
    EXPECT_FALSE(album.currentGame().rounds.at(0).cut);

    startRound(2, "Ann");
    // One frame and one find over their bounds: both lists are expected to be trimmed to the bound
    // and the round marked cut.
    for (int i = 0; i <= AlbumRecorder::kMaxFramesPerRound; ++i)
        album.Frame(kStroke);
    for (int i = 0; i <= AlbumRecorder::kMaxFindsPerRound; ++i)
        album.WordFound("Ben");
    album.RoundEnded("pear", false);
    const AlbumRound& cut = album.currentGame().rounds.at(1);
    EXPECT_TRUE(cut.cut);
    EXPECT_EQ(cut.frames.size(), std::size_t(AlbumRecorder::kMaxFramesPerRound));
    EXPECT_EQ(cut.finds.size(), std::size_t(AlbumRecorder::kMaxFindsPerRound));
}

TEST_F(Recorder, AGameThatNeverEndsRollsOverAtTheRoundBound)
{
    // kMaxRoundsPerGame + 1 rounds numbered upward. The full game rolls over to last, and the
    // extra round starts the current game.
    for (int i = 1; i <= AlbumRecorder::kMaxRoundsPerGame + 1; ++i)
        playRound(i);
    EXPECT_EQ(album.lastGame().rounds.size(), std::size_t(AlbumRecorder::kMaxRoundsPerGame));
    EXPECT_EQ(numbers(album.currentGame()), (std::vector<int>{AlbumRecorder::kMaxRoundsPerGame + 1}));
}

TEST_F(Recorder, TheReplayOfARoundEndsOnItsFinalPicture)
{
    // The round starts with the solid fill the previous one left on the pad
    // and with a thin pen, so the replay must begin from the round's pen.
    pad.Replay(Command(DrawCode::FT, {0}));
    album.NewRound(1);
    pad.Replay(Command(DrawCode::DW, {1, 1}));
    album.ArtistNamed("Ann");
    pad.Clear();
    const DrawCommand frames[] = {
        Command(DrawCode::BO, {10, 10, 120, 90}),      Command(DrawCode::PA, {5}),
        Command(DrawCode::FH, {0, 0, 300, 200}),       Command(DrawCode::CU),
        Command(DrawCode::CI, {150, 20, 260, 140}),    Command(DrawCode::UN),
        Command(DrawCode::DW, {4, 8}),                 Command(DrawCode::LI, {300, 10, 480, 300}),
        Command(DrawCode::FL, {400, 60}),              Command(DrawCode::ER, {30, 30}),
    };
    // The commands are 100 ms apart, so they land at 100, 200 and so on up to 1000 ms.
    // AdvanceTo(100) shows only the first, which must differ from the final picture.
    for (const DrawCommand& frame : frames) {
        clock.advance(100);
        draw(frame);
    }
    album.RoundEnded("box", false);
    const AlbumRound& round = album.currentGame().rounds.at(0);

    RoundReplay replay(round);
    replay.AdvanceTo(100);
    EXPECT_NE(replay.picture(), round.finalPicture);
    replay.AdvanceToEnd();
    EXPECT_EQ(replay.picture(), round.finalPicture);
}

// ---- the timelapse read back ----------------------------------------------------------

struct DecodedGif {
    QSize size;
    std::vector<QImage> frames;
    std::vector<int> delaysCs;
    bool loops = false;
};

// Reads a GIF from memory through giflib's input callback. Each frame's palette indices become
// RGB32 through the frame's local colour map, or the global one when it has none. The frame's
// delay is kept, as is whether any application extension is present.
DecodedGif DecodeGif(const QByteArray& bytes)
{
    struct Reader {
        const QByteArray* bytes;
        qsizetype at = 0;
    } reader{&bytes};
    const InputFunc read = [](GifFileType* gif, GifByteType* out, int wanted) {
        auto* from = static_cast<Reader*>(gif->UserData);
        // When fewer bytes are left than asked for, only those are copied; the count returned is
        // what was copied, 0 at the end.
        const int n = int(std::min<qsizetype>(wanted, from->bytes->size() - from->at));
        std::memcpy(out, from->bytes->constData() + from->at, std::size_t(n));
        from->at += n;
        return n;
    };
    DecodedGif decoded;
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, read, &error);
    // A stream giflib cannot open gives an empty result, so the frame-count assertion fails
    // instead of the test crashing.
    if (!gif)
        return decoded;
    if (DGifSlurp(gif) == GIF_OK) {
        decoded.size = QSize(gif->SWidth, gif->SHeight);
        for (int i = 0; i < gif->ImageCount; ++i) {
            const SavedImage& saved = gif->SavedImages[i];
            const ColorMapObject* map = saved.ImageDesc.ColorMap ? saved.ImageDesc.ColorMap : gif->SColorMap;
            QImage frame(saved.ImageDesc.Width, saved.ImageDesc.Height, QImage::Format_RGB32);
            const GifByteType* index = saved.RasterBits;
            for (int y = 0; y < frame.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(frame.scanLine(y));
                for (int x = 0; x < frame.width(); ++x, ++index) {
                    const GifColorType& c = map->Colors[*index];
                    line[x] = qRgb(c.Red, c.Green, c.Blue);
                }
            }
            decoded.frames.push_back(frame);
            GraphicsControlBlock control{};
            DGifSavedExtensionToGCB(gif, i, &control);
            decoded.delaysCs.push_back(control.DelayTime);
            for (int e = 0; e < saved.ExtensionBlockCount; ++e)
                decoded.loops |= saved.ExtensionBlocks[e].Function == APPLICATION_EXT_FUNC_CODE;
        }
    }
    DGifCloseFile(gif, &error);
    return decoded;
}

TEST(Timelapse, FrameCountFollowsThePlayUpToTenSeconds)
{
    struct Case {
        std::int64_t lengthMs;
        int frames;
    };
    // 0 and 99 ms still give one frame. Up to 8 s there is one frame per 100 ms of play, so 250
    // gives 2 and 8000 gives 80. From 80000 ms on the count stays at 81, a count that still meets
    // the third check against kTimelapseMaxCs.
    const Case cases[] = {{0, 1}, {99, 1}, {250, 2}, {1000, 10}, {8000, 80}, {80000, 81}, {600000, 81}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lengthMs);
        const int frames = TimelapseFrameCount(c.lengthMs);
        EXPECT_EQ(frames, c.frames);
        // The max with 1 lets a round shorter than 100 ms keep its single frame.
        EXPECT_LE(frames, std::max<std::int64_t>(1, c.lengthMs / 100)) << "at most 10 a second of play";
        EXPECT_LE((frames - 1) * kTimelapseFrameCs + kTimelapseHoldCs, kTimelapseMaxCs);
    }
}

TEST_F(Recorder, TheTimelapseGifReadsBackFrameByFrame)
{
    // An 8 s round: a stroke a second, Ben finds the word at 5 s.
    startRound(1, "Ann");
    // Each second brings a pen change and an FH stroke 60 pixels further right, then one second
    // passes. The find falls in second 5, after five advances, at 5000 ms.
    for (int second = 0; second < 8; ++second) {
        draw(Command(DrawCode::PA, {double(second % 24)}));
        draw(Command(DrawCode::FH, {10.0 + 60 * second, 20, 40.0 + 60 * second, 300}));
        if (second == 5)
            album.WordFound("Ben");
        clock.advance(1000);
    }
    album.RoundEnded("zebra", false);
    const AlbumRound& round = album.currentGame().rounds.at(0);

    const DecodedGif gif = DecodeGif(TimelapseGif(round));
    ASSERT_EQ(int(gif.frames.size()), TimelapseFrameCount(8000));
    EXPECT_EQ(gif.size, QSize(kPadWidth, kPadHeight));
    EXPECT_TRUE(gif.loops);
    EXPECT_EQ(gif.frames.back(), round.finalPicture.convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(gif.delaysCs.back(), kTimelapseHoldCs);
    EXPECT_LE(std::accumulate(gif.delaysCs.begin(), gif.delaysCs.end(), 0), kTimelapseMaxCs);

    // 80 frames over 8 s: frame i (from 1) shows the play up to i/10 s. The
    // caption band covers the foot of the frames from the find on for a
    // moment, and no other.
    const QPoint foot(2, kPadHeight - 2);
    const QRgb band = qRgb(32, 32, 32);
    // Index 49 is frame 50 counted from 1, the play up to 5.0 s, which is the first frame to
    // include the find at 5000 ms. kCaptionFrames frames from there carry the band at the foot.
    EXPECT_NE(gif.frames[48].pixel(foot), band) << "4.9 s, before the find";
    EXPECT_EQ(gif.frames[49].pixel(foot), band) << "5.0 s, the find";
    EXPECT_EQ(gif.frames[49 + kCaptionFrames - 1].pixel(foot), band);
    EXPECT_NE(gif.frames[49 + kCaptionFrames].pixel(foot), band);
    // Between the strokes, a frame shows the replay as it stood.
    RoundReplay replay(round);
    // Index 29 is frame 30, the play up to 3.0 s.
    replay.AdvanceTo(3000);
    EXPECT_EQ(gif.frames[29], replay.picture().convertToFormat(QImage::Format_RGB32));
}

TEST_F(Recorder, TheContactSheetHoldsEveryRoundInAGrid)
{
    // Four rounds at three to a row need two rows, so the sheet is wider than two single cells and
    // taller than one and a half.
    for (int i = 1; i <= 4; ++i)
        playRound(i);
    const QImage sheet = ContactSheet(album.currentGame());
    const QImage one = [&] {
        AlbumGame single;
        single.rounds.push_back(album.currentGame().rounds[0]);
        return ContactSheet(single);
    }();
    EXPECT_GT(sheet.width(), 2 * one.width()) << "three to a row";
    EXPECT_GT(sheet.height(), one.height() + one.height() / 2) << "a second row";
    // The stroke's dark pixels show in the first cell's thumbnail.
    const QImage thumbnail = Thumbnail(album.currentGame().rounds[0], kPadWidth / 2);
    // The first cell's thumbnail, half the pad width wide, is expected 12 pixels in from the
    // top-left corner.
    const QImage cell = sheet.copy(QRect(QPoint(12, 12), thumbnail.size()));
    EXPECT_EQ(cell, thumbnail.convertToFormat(cell.format()));
}

// ---- the podium ------------------------------------------------------------------------

TEST(Podium, TopThreeByScoreWithSharedPlaces)
{
    struct Entry {
        std::int32_t id;
        const char* name;
        std::int64_t score;
    };
    struct Case {
        const char* what;
        std::vector<Entry> players;
        std::int32_t winner;
        std::vector<PodiumPlace> expected;
    };
    // A place counts the players above it. A tie for first gives places 1, 1 and then 3. With
    // three players on 50 behind the leader, only the first two in list order make the top three.
    const Case cases[] = {
        {"four players",
         {{1, "Ann", 40}, {2, "Ben", 90}, {3, "Cid", 10}, {4, "Dot", 60}},
         2,
         {{1, "Ben", 90}, {2, "Dot", 60}, {3, "Ann", 40}}},
        {"a tie at the top puts the named winner first",
         {{1, "Ann", 90}, {2, "Ben", 90}, {3, "Cid", 10}},
         2,
         {{1, "Ben", 90}, {1, "Ann", 90}, {3, "Cid", 10}}},
        {"a tie for second keeps the list's order",
         {{1, "Ann", 50}, {2, "Ben", 50}, {3, "Cid", 70}, {4, "Dot", 50}},
         3,
         {{1, "Cid", 70}, {2, "Ann", 50}, {2, "Ben", 50}}},
        {"two players", {{1, "Ann", 0}, {2, "Ben", 30}}, 2, {{1, "Ben", 30}, {2, "Ann", 0}}},
        {"alone", {{1, "Ann", 5}}, 1, {{1, "Ann", 5}}},
        {"nobody", {}, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerList players;
        for (const Entry& e : c.players)
            players.Add(e.id, e.name, e.score, false);
        EXPECT_EQ(TopThree(players, c.winner), c.expected);
    }
}

TEST(Podium, ShowsForItsTimeThenGoes)
{
    VirtualClock clock;
    Podium podium(clock);
    int changes = 0;
    podium.changed = [&] { ++changes; };
    podium.Show({{1, "Ben", 90}});
    EXPECT_TRUE(podium.visible());
    // Visible until exactly kShownMs have passed: one ms short it still shows, and at kShownMs it
    // hides. Showing and hiding are the two changes.
    clock.advance(Podium::kShownMs - 1);
    EXPECT_TRUE(podium.visible());
    clock.advance(1);
    EXPECT_FALSE(podium.visible());
    EXPECT_EQ(changes, 2);

    // A new podium while one shows starts its time afresh.
    podium.Show({{1, "Ann", 10}});
    clock.advance(Podium::kShownMs - 10);
    // This Show comes 10 ms before the first would end. The podium stays a full kShownMs from it,
    // well past the point where the first timer would have hidden it.
    podium.Show({{1, "Cid", 20}});
    clock.advance(Podium::kShownMs - 1);
    ASSERT_TRUE(podium.visible());
    EXPECT_EQ(podium.places().at(0).name, "Cid");
    clock.advance(1);
    EXPECT_FALSE(podium.visible());
}

// ---- fed by the session ----------------------------------------------------------------

// Two rounds and the winner as the server sends them, to Painter (100001):
// the first drawn by Host and relayed, the second drawn here and skipped.
TEST(SessionKeepsake, TheGameMessagesFeedTheAlbumAndThePodium)
{
    namespace s2c = dv::msg::s2c;
    SessionFixture f;
    f.logIn(100001);
    // The user list as the server sends it, in groups and then its end. The album later records
    // the first user as "Host", without the "@" in front.
    for (const QByteArray& frame : msg::BuildGroups(s2c::UList, {{"100000", "@Host", "0", "0"},
                                                                  {"100001", "Painter", "0", "0"},
                                                                  {"100002", "Guest", "0", "0"}}))
        f.feed(frame);
    f.feed(msg::Build(s2c::UListEnd));
    const AlbumRecorder& album = f.session.padLink().album();
    const Podium& podium = f.session.podium();

    f.feed(msg::Build(s2c::NewRound, {"1"}) + msg::Build(s2c::NewArtist, {"100000"}));
    f.clock.advance(1000);
    // A relayed FH from the host arrives 1000 ms after the artist is named, which is the time the
    // frame is expected to carry.
    f.feed(BuildFrame("FH", RelayDrawData(DrawCode::FH, 100000, EncodeDrawData(Command(DrawCode::FH, {10, 10, 300, 200})))));
    f.clock.advance(1000);
    // The find by user 100002 at 2000 ms, then the points that set the podium's scores, then the
    // end of the round with its word.
    f.feed(msg::Build(s2c::WordFound, {"2", "100002"}) + msg::Build(s2c::PointsChg, {"100002", "40"}) +
           msg::Build(s2c::PointsChg, {"100000", "25"}) + msg::Build(s2c::EndOfRound, {"tent"}));

    f.feed(msg::Build(s2c::NewRound, {"2"}) + msg::Build(s2c::NewArtist, {"100001"}) +
           msg::Build(s2c::NewWord, {"kite"}));
    DrawingPad& pad = f.session.pad();
    // A left-button drag from (40, 40) to (200, 120) is this client's own stroke in round 2, made
    // through the pad rather than fed as a message.
    pad.PointerPress(LeftButton, 40, 40);
    pad.PointerMove(LeftButton, 200, 120);
    pad.PointerRelease(LeftButton, 200, 120);
    f.feed(msg::Build(s2c::WordSkipped, {"kite"}));
    EXPECT_FALSE(podium.visible());
    // The winner arrives in the same feed as ResetScores. The album's last game is expected to
    // hold both rounds, with the current game empty.
    f.feed(msg::Build(s2c::Winner, {"100002"}) + msg::Build(s2c::ResetScores));

    ASSERT_EQ(album.lastGame().rounds.size(), 2u);
    EXPECT_TRUE(album.currentGame().rounds.empty());
    const AlbumRound& drawnThere = album.lastGame().rounds[0];
    EXPECT_EQ(drawnThere.artist, "Host");
    EXPECT_EQ(drawnThere.word, "tent");
    ASSERT_EQ(drawnThere.finds.size(), 1u);
    EXPECT_EQ(drawnThere.finds[0].name, "Guest");
    EXPECT_EQ(drawnThere.finds[0].atMs, 2000);
    ASSERT_EQ(drawnThere.frames.size(), 1u);
    EXPECT_EQ(drawnThere.frames[0].atMs, 1000);

    const AlbumRound& drawnHere = album.lastGame().rounds[1];
    EXPECT_EQ(drawnHere.artist, "Painter");
    EXPECT_EQ(drawnHere.word, "kite");
    EXPECT_TRUE(drawnHere.skipped);
    EXPECT_FALSE(drawnHere.frames.empty()) << "the own strokes are kept too";
    for (const AlbumRound& round : album.lastGame().rounds) {
        RoundReplay replay(round);
        replay.AdvanceToEnd();
        EXPECT_EQ(replay.picture(), round.finalPicture);
        EXPECT_NE(round.finalPicture, BlankPadImage());
    }

    // The places were taken before the scores were reset.
    ASSERT_TRUE(podium.visible());
    // Scores 40, 25 and 0 from the points messages: the finder first, the host second, and this
    // player, who scored nothing, third.
    EXPECT_EQ(podium.places(), (std::vector<PodiumPlace>{{1, "Guest", 40}, {2, "Host", 25}, {3, "Painter", 0}}));
    f.clock.advance(Podium::kShownMs);
    EXPECT_FALSE(podium.visible());
}

} // namespace
