// The podium over the pad and the album window, offscreen: what they show,
// and that the album's saves write files that load back.

#include "AlbumTestKit.h"
#include "RecordingDialogs.h"

#include "client/core/Podium.h"
#include "client/core/Timelapse.h"
#include "client/ui/PodiumOverlay.h"
#include "client/ui/wAlbum.h"

#include "shared/Constants.h"

#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace dv;
using namespace dv::client;
using namespace dv::client::testing;

namespace {

TEST(PodiumOverlay, ShowsThePlacesOverThePadForItsTime)
{
    VirtualClock clock;
    Podium podium(clock);
    QWidget window;
    auto* pad = new QWidget(&window);
    pad->setGeometry(60, 40, kPadWidth, kPadHeight);
    window.resize(700, 450);
    window.show();
    PodiumOverlay overlay(podium, pad);
    EXPECT_FALSE(overlay.isVisible());

    podium.Show({{1, "Ben", 90}, {1, "Ann", 90}});
    ASSERT_TRUE(overlay.isVisible());
    EXPECT_TRUE(pad->geometry().contains(overlay.geometry())) << "over the pad";
    EXPECT_TRUE(overlay.testAttribute(Qt::WA_TransparentForMouseEvents)) << "clicks reach the pad";
    ASSERT_EQ(overlay.labPodiumPlaces.size(), 3);
    EXPECT_TRUE(overlay.labPodiumPlaces[0]->text().contains(QStringLiteral("Ben")));
    EXPECT_TRUE(overlay.labPodiumPlaces[1]->text().contains(QStringLiteral("1.")));
    EXPECT_TRUE(overlay.labPodiumPlaces[1]->text().contains(QStringLiteral("Ann")));
    EXPECT_FALSE(overlay.labPodiumPlaces[2]->isVisible()) << "two players, two lines";

    clock.advance(Podium::kShownMs);
    EXPECT_FALSE(overlay.isVisible());
}

class AlbumWindow : public ::testing::Test, public AlbumTestKit {
protected:
    void SetUp() override
    {
        playRound(1, "Ann", "apple");
        startRound(2, "Ben");
        draw(Command(DrawCode::BO, {10, 10, 300, 200}));
        album.WordFound("Ann");
        clock.advance(4000);
        album.RoundEnded("box", false);
        window = std::make_unique<wAlbum>(album, dialogs);
        window->show();
    }
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }

    QTemporaryDir dir;
    dv::test::RecordingDialogs dialogs;
    std::unique_ptr<wAlbum> window;
};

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
    const AlbumRound round = album.currentGame().rounds[1];
    dialogs.files = {path("round.png"), path("round.gif"), path("game.png")};
    // The game ends while the first file dialog is up: the round chosen is
    // still the one saved.
    dialogs.whileChoosing = [this] {
        album.GameEnded();
        dialogs.whileChoosing = nullptr;
    };
    QTest::mouseClick(window->cmdSavePicture, Qt::LeftButton);
    window->cboGame->setCurrentIndex(1);
    window->lvwRounds->setCurrentRow(1);
    QTest::mouseClick(window->cmdSaveTimelapse, Qt::LeftButton);
    QTest::mouseClick(window->cmdSaveSheet, Qt::LeftButton);
    ASSERT_EQ(dialogs.fileRequests.size(), 3);
    EXPECT_EQ(dialogs.fileRequests[0].initialName, QStringLiteral("round-2-box.png"));
    EXPECT_EQ(dialogs.fileRequests[1].initialName, QStringLiteral("round-2-box.gif"));

    const QImage picture(path("round.png"));
    EXPECT_EQ(picture.convertToFormat(QImage::Format_RGB32), round.finalPicture.convertToFormat(QImage::Format_RGB32));

    QImageReader gif(path("round.gif"), "gif");
    EXPECT_EQ(gif.imageCount(), TimelapseFrameCount(round.lengthMs));
    EXPECT_EQ(gif.size(), QSize(kPadWidth, kPadHeight));

    const QImage sheet(path("game.png"));
    EXPECT_FALSE(sheet.isNull());
    EXPECT_GT(sheet.width(), kPadWidth) << "two rounds side by side";
    EXPECT_EQ(dialogs.boxes.size(), 3) << "three save dialogs, no warning";
}

TEST_F(AlbumWindow, AFileThatCannotBeWrittenIsTold)
{
    dialogs.files = {path("no-such-folder/round.png")};
    QTest::mouseClick(window->cmdSavePicture, Qt::LeftButton);
    ASSERT_EQ(dialogs.boxes.size(), 2);
    EXPECT_EQ(dialogs.boxes[1].kind, QStringLiteral("warning"));
    EXPECT_TRUE(dialogs.boxes[1].text.contains(QStringLiteral("no-such-folder")));
}

} // namespace
