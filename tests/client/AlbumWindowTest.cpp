// The podium over the pad and the album window, offscreen: what they show,
// and that the album's saves write files that load back.

#include "AlbumTestKit.h"
#include "ClientTestKit.h"
#include "RecordingDialogs.h"

#include "client/core/Podium.h"
#include "client/core/Timelapse.h"
#include "client/ui/PadWidget.h"
#include "client/ui/PodiumOverlay.h"
#include "client/ui/wAlbum.h"

#include "shared/Constants.h"
#include "shared/Drawing.h"
#include "shared/Frame.h"
#include "shared/Messages.h"

#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace dv;
using namespace dv::client;
using namespace dv::client::testing;

namespace {

// Two players tied on 90 points are shown over a bare pad widget, then the podium's own virtual
// clock is run past its display time to check that the overlay hides by itself.
TEST(PodiumOverlay, ShowsThePlacesOverThePadForItsTime)
{
    VirtualClock clock;
    Podium podium(clock);
    QWidget window;
    auto* pad = new QWidget(&window);
    // The pad sits away from the window's corner, so the overlay must be placed over the pad
    // itself, not at the window origin, for the containment check below to hold.
    pad->setGeometry(60, 40, kPadWidth, kPadHeight);
    window.resize(700, 450);
    window.show();
    PodiumOverlay overlay(podium, pad);
    EXPECT_FALSE(overlay.isVisible());

    // Ben and Ann share place 1: the test expects Ben on the first line, and Ann on the second
    // line also marked "1.", so tied players keep the order given and share the place number.
    podium.Show({{1, "Ben", 90}, {1, "Ann", 90}});
    ASSERT_TRUE(overlay.isVisible());
    EXPECT_TRUE(pad->geometry().contains(overlay.geometry())) << "over the pad";
    EXPECT_TRUE(overlay.testAttribute(Qt::WA_TransparentForMouseEvents)) << "clicks reach the pad";
    // The overlay always has three place labels; a label with no player behind it is hidden.
    ASSERT_EQ(overlay.labPodiumPlaces.size(), 3);
    EXPECT_TRUE(overlay.labPodiumPlaces[0]->text().contains(QStringLiteral("Ben")));
    EXPECT_TRUE(overlay.labPodiumPlaces[1]->text().contains(QStringLiteral("1.")));
    EXPECT_TRUE(overlay.labPodiumPlaces[1]->text().contains(QStringLiteral("Ann")));
    EXPECT_FALSE(overlay.labPodiumPlaces[2]->isVisible()) << "two players, two lines";

    // Advancing by exactly kShownMs is enough to hide it, so the display time runs on the clock
    // passed to Podium, not on wall time.
    clock.advance(Podium::kShownMs);
    EXPECT_FALSE(overlay.isVisible());
}

// Two rounds are played before the window exists. In round 1, Ann draws "apple" with one stroke.
// In round 2, Ben draws a box, Ann finds the word at once, and the round ends 4 s later as "box".
// The window therefore lists both rounds from the moment it opens.
class AlbumWindow : public ::testing::Test, public AlbumTestKit {
protected:
    void SetUp() override
    {
        playRound(1, "Ann", "apple");
        startRound(2, "Ben");
        draw(Command(DrawCode::BO, {10, 10, 300, 200}));
        // No time has passed since round 2 started, which is why the round's entry reads "Ann
        // 0:00".
        album.WordFound("Ann");
        clock.advance(4000);
        album.RoundEnded("box", false);
        // The recording dialogs answer file requests from a prepared list and log every box, so
        // nothing modal blocks the test.
        window = std::make_unique<wAlbum>(album, dialogs);
        window->show();
    }
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }

    QTemporaryDir dir;
    dv::test::RecordingDialogs dialogs;
    std::unique_ptr<wAlbum> window;
};

// Once the game ends, the current game is empty. The combo's index 1 then holds the ended game,
// and choosing it brings back its two rounds and re-enables the sheet save.
TEST_F(AlbumWindow, ShowsEachRoundOfThisGameAndTheLast)
{
    ASSERT_EQ(window->lvwRounds->count(), 2);
    EXPECT_FALSE(window->labEmpty->isVisible());
    const QListWidgetItem* second = window->lvwRounds->item(1);
    EXPECT_FALSE(second->icon().isNull());
    EXPECT_TRUE(second->text().contains(QStringLiteral("Round 2 - box")));
    EXPECT_TRUE(second->text().contains(QStringLiteral("Ben")));
    EXPECT_TRUE(second->text().contains(QStringLiteral("Ann 0:00")));

    // The game ends while the window is open: it follows.
    album.GameEnded();
    EXPECT_EQ(window->lvwRounds->count(), 0);
    EXPECT_TRUE(window->labEmpty->isVisible());
    EXPECT_FALSE(window->cmdSaveSheet->isEnabled());
    window->cboGame->setCurrentIndex(1);
    EXPECT_EQ(window->lvwRounds->count(), 2);
    EXPECT_TRUE(window->cmdSaveSheet->isEnabled());
}

TEST_F(AlbumWindow, SavesWriteFilesThatLoadBack)
{
    window->lvwRounds->setCurrentRow(1);
    // This is a copy, not a reference, so it keeps round 2's data after the game ends during the
    // first dialog.
    const AlbumRound round = album.currentGame().rounds[1];
    // The three answers are consumed in order: picture, timelapse, sheet.
    dialogs.files = {path("round.png"), path("round.gif"), path("game.png")};
    // The game ends while the first file dialog is up: the round chosen is
    // still the one saved.
    dialogs.whileChoosing = [this] {
        album.GameEnded();
        dialogs.whileChoosing = nullptr;
    };
    QTest::mouseClick(window->cmdSavePicture, Qt::LeftButton);
    // After the game ended, the finished game is at index 1, so it and round 2 are chosen again
    // before the timelapse is saved.
    window->cboGame->setCurrentIndex(1);
    window->lvwRounds->setCurrentRow(1);
    QTest::mouseClick(window->cmdSaveTimelapse, Qt::LeftButton);
    QTest::mouseClick(window->cmdSaveSheet, Qt::LeftButton);
    ASSERT_EQ(dialogs.fileRequests.size(), 3);
    // The suggested name is built from the round number and the word.
    EXPECT_EQ(dialogs.fileRequests[0].initialName, QStringLiteral("round-2-box.png"));
    EXPECT_EQ(dialogs.fileRequests[1].initialName, QStringLiteral("round-2-box.gif"));

    const QImage picture(path("round.png"));
    // Both images are converted to one pixel format so that only the pixels are compared, not how
    // the file stored them.
    EXPECT_EQ(picture.convertToFormat(QImage::Format_RGB32), round.finalPicture.convertToFormat(QImage::Format_RGB32));

    QImageReader gif(path("round.gif"), "gif");
    // The GIF must hold the frame count the timelapse derives from the round's length, at the
    // pad's size.
    EXPECT_EQ(gif.imageCount(), TimelapseFrameCount(round.lengthMs));
    EXPECT_EQ(gif.size(), QSize(kPadWidth, kPadHeight));

    const QImage sheet(path("game.png"));
    EXPECT_FALSE(sheet.isNull());
    EXPECT_GT(sheet.width(), kPadWidth) << "two rounds side by side";
    EXPECT_EQ(dialogs.boxes.size(), 3) << "three save dialogs, no warning";
}

// The chosen path lies under a folder that does not exist, so the write fails. The second box must
// be a warning whose text names that folder.
TEST_F(AlbumWindow, AFileThatCannotBeWrittenIsTold)
{
    dialogs.files = {path("no-such-folder/round.png")};
    QTest::mouseClick(window->cmdSavePicture, Qt::LeftButton);
    ASSERT_EQ(dialogs.boxes.size(), 2);
    EXPECT_EQ(dialogs.boxes[1].kind, QStringLiteral("warning"));
    EXPECT_TRUE(dialogs.boxes[1].text.contains(QStringLiteral("no-such-folder")));
}

// A game's end in the real main window, against a scripted server.
TEST(GameEnd, ShowsThePodiumOverThePadAndKeepsTheGameInTheAlbum)
{
    namespace s2c = dv::msg::s2c;
    ScriptedServer server;
    TestClient client;
    ASSERT_TRUE(LogIn(client, server,
                      {{"100000", "@Host", "0", "0"},
                       {"100001", "Painter", "0", "0"},
                       {"100002", "Guest", "0", "0"},
                       {"100003", "Ink", "0", "0"}}));
    wMain& w = client.main();
    // This wraps a draw command the way the server relays it, as drawn by player 100000.
    const auto relayed = [](const DrawCommand& command) {
        return BuildFrame(DrawSpec(command.code).wordView(), RelayDrawData(command.code, 100000, EncodeDrawData(command)));
    };
    // Round 1 (Host draws "tent") has six relayed frames and two finds: Guest earns 40 points,
    // Host and Ink 25 each. Round 2 (Ink draws) is skipped. Then Guest wins and the scores are
    // reset.
    server.sendAll({msg::Build(s2c::NewRound, {"1"}), msg::Build(s2c::NewArtist, {"100000"}),
                    relayed(Command(DrawCode::PA, {4})), relayed(Command(DrawCode::DW, {4, 8})),
                    relayed(Command(DrawCode::FH, {60, 200, 250, 60})),
                    relayed(Command(DrawCode::FH, {250, 60, 440, 200})),
                    relayed(Command(DrawCode::PA, {9})), relayed(Command(DrawCode::CI, {200, 150, 300, 250})),
                    msg::Build(s2c::WordFound, {"2", "100002"}), msg::Build(s2c::PointsChg, {"100002", "40"}),
                    msg::Build(s2c::PointsChg, {"100000", "25"}), msg::Build(s2c::WordFound, {"3", "100003"}),
                    msg::Build(s2c::PointsChg, {"100003", "25"}), msg::Build(s2c::EndOfRound, {"tent"}),
                    msg::Build(s2c::NewRound, {"2"}), msg::Build(s2c::NewArtist, {"100003"}),
                    relayed(Command(DrawCode::PA, {15})), relayed(Command(DrawCode::FT, {0})),
                    relayed(Command(DrawCode::CI, {180, 90, 320, 230})), relayed(Command(DrawCode::DW, {3, 4})),
                    relayed(Command(DrawCode::LI, {250, 20, 250, 70})), relayed(Command(DrawCode::LI, {250, 250, 250, 300})),
                    relayed(Command(DrawCode::LI, {110, 160, 160, 160})), relayed(Command(DrawCode::LI, {340, 160, 390, 160})),
                    msg::Build(s2c::WordSkipped, {"sun"}), msg::Build(s2c::Winner, {"100002"}),
                    msg::Build(s2c::ResetScores)});
    auto* podium = w.findChild<PodiumOverlay*>(QStringLiteral("podium"));
    ASSERT_NE(podium, nullptr);
    // Frames arrive asynchronously, so the test waits for the podium to appear.
    ASSERT_TRUE(QTest::qWaitFor([&] { return podium->isVisible(); }, kWaitMs));
    EXPECT_TRUE(w.picPad->geometry().contains(podium->geometry()));
    // Taken before the scores were reset; Host and Ink share second place.
    EXPECT_TRUE(podium->labPodiumPlaces[0]->text().contains(QStringLiteral("Guest")));
    EXPECT_TRUE(podium->labPodiumPlaces[0]->text().contains(QStringLiteral("40")));
    // Guest alone holds place 1, so Host and Ink, tied on 25, both show "2.".
    EXPECT_TRUE(podium->labPodiumPlaces[1]->text().contains(QStringLiteral("2.")));
    EXPECT_TRUE(podium->labPodiumPlaces[1]->text().contains(QStringLiteral("Host")));
    EXPECT_TRUE(podium->labPodiumPlaces[2]->text().contains(QStringLiteral("2.")));
    EXPECT_TRUE(podium->labPodiumPlaces[2]->text().contains(QStringLiteral("Ink")));
    EXPECT_TRUE(client.lastLine().contains(QStringLiteral("Another game will be starting"))) << "the lines stay";
    Snapshot(&w, "client-podium");

    // The game just ended, so the album opens on it.
    w.mALBUM->trigger();
    auto* album = w.findChild<wAlbum*>(QStringLiteral("wAlbum"));
    ASSERT_NE(album, nullptr);
    EXPECT_EQ(album->cboGame->currentIndex(), 1);
    // One entry per round: "tent", then the skipped "sun".
    ASSERT_EQ(album->lvwRounds->count(), 2);
    EXPECT_TRUE(album->lvwRounds->item(0)->text().contains(QStringLiteral("Round 1 - tent")));
    EXPECT_TRUE(album->lvwRounds->item(1)->text().contains(QStringLiteral("skipped")));
    const AlbumRound& round = client.session().album().lastGame().rounds.at(0);
    // Six relayed draw frames and two WordFound messages were sent in round 1.
    EXPECT_EQ(round.frames.size(), 6u);
    EXPECT_EQ(round.finds.size(), 2u);
    // Replaying only the recorded frames must rebuild the stored final picture exactly.
    RoundReplay replay(round);
    replay.AdvanceToEnd();
    EXPECT_EQ(replay.picture(), round.finalPicture);
    Snapshot(album, "client-album");
}

} // namespace
