// Clients (their real windows, in this process) in a room of the real
// Doodlevox_Server: one draws with every tool, brush, palette colour and both
// fill styles through its pad, and the others' pads end up the same, pixel
// for pixel: a player who watched it all, and one who joins afterwards and
// gets the picture as it stands. Every pad draws the spray with its own
// random points, so the spray's area is left out of the comparison.

#include "PadTestKit.h"
#include "RealServer.h"

#include "client/core/Palette.h"

#include <QPainter>
#include <gtest/gtest.h>

using namespace dv;
using namespace dv::client;
using namespace dv::client::testing;

namespace {

// Where the spray lands (bursts reach 13 px around each point of its drag).
const QRect kSprayArea(440, 150, 60, 60);

QImage WithoutSpray(QImage image)
{
    QPainter(&image).fillRect(kSprayArea, Qt::white);
    return image;
}

// Waits until the viewer's pad shows what the artist's shows, spray apart.
::testing::AssertionResult SamePicture(TestClient& viewer, TestClient& artist)
{
    const auto same = [&] { return WithoutSpray(PadImage(viewer)) == WithoutSpray(PadImage(artist)); };
    if (QTest::qWaitFor(same, 10000))
        return ::testing::AssertionSuccess();
    const QImage seen = WithoutSpray(PadImage(viewer)), drawn = WithoutSpray(PadImage(artist));
    int differing = 0;
    QPoint first;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            if (seen.pixel(x, y) != drawn.pixel(x, y) && differing++ == 0)
                first = {x, y};
        }
    }
    return ::testing::AssertionFailure() << differing << " pixels differ, the first at (" << first.x() << ", "
                                         << first.y() << ")";
}

// Both players enter the room, and the first sees the second.
void EnterTogether(TestClient& first, TestClient& second)
{
    ASSERT_TRUE(EnterRoom(first)) << first.lastLine().toStdString();
    ASSERT_TRUE(EnterRoom(second)) << second.lastLine().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.session().players().Count() == 2; }, kWaitMs));
}

// Draws with every tool, every brush and every palette colour; both fill
// styles are used whichever one is set when it starts.
void DrawWithEveryTool(wMain& w)
{
    PadMouse mouse(w);
    const char* brushes[] = {"SMALLBRUSH", "MEDIUMBRUSH", "LARGEBRUSH", "HUGEBRUSH"};
    int colour = 0;
    const auto nextColour = [&] { QTest::mouseClick(w.labPalette[colour++ % kPaletteSize], Qt::LeftButton); };
    for (int b = 0; b < 4; ++b) {
        mouse.clickButton(brushes[b]);
        const int y = 10 + b * 75;
        nextColour();
        mouse.clickButton("FREEHAND");
        mouse.drag({10, y}, {70, y + 30});
        nextColour();
        mouse.clickButton("LINE");
        mouse.drag({80, y}, {140, y + 50});
        nextColour();
        mouse.clickButton("BOX");
        mouse.drag({150, y + 50}, {200, y});  // dragged up: the mirrored box
        nextColour();
        mouse.clickButton("CIRCLE");
        mouse.drag({210, y}, {280, y + 60});
        mouse.clickButton("FILLTYPE");
        nextColour();
        mouse.clickButton("BOX");
        mouse.drag({290, y}, {340, y + 40});
        nextColour();
        mouse.clickButton("CIRCLE");
        mouse.drag({350, y}, {420, y + 40});
        mouse.clickButton("ERASER");
        mouse.drag({20, y + 10}, {60, y + 20});
        nextColour();
        mouse.clickButton("FLOOD");
        mouse.drag({300, y + 20}, {300, y + 20});
        mouse.clickButton("FILLTYPE");
    }
    while (colour < kPaletteSize) {  // the colours not used yet, as lines
        nextColour();
        mouse.clickButton("LINE");
        mouse.drag({430, 4 + colour * 12}, {500, 4 + colour * 12});
    }
    mouse.clickButton("FLOOD");
    mouse.drag({440, 2}, {440, 2});
    nextColour();  // not the ground's colour
    mouse.clickButton("SPRAY");
    mouse.drag({455, 165}, {485, 195});
    // Taken back: the guesser restores its own snapshot.
    mouse.clickButton("FREEHAND");
    mouse.drag({100, 300}, {400, 310});
    mouse.clickButton("UNDO");
}

TEST_F(RealServer, EveryToolAndColourArrivesPixelForPixel)
{
    TestClient artist("Artist");
    TestClient guesser("Guesser");
    ASSERT_NO_FATAL_FAILURE(EnterTogether(artist, guesser));

    DrawWithEveryTool(artist.main());
    ASSERT_TRUE(SamePicture(guesser, artist));
    EXPECT_NE(PadImage(artist), BlankPadImage());

    // The clear goes to both, the artist's own included.
    PadMouse mouse(artist.main());
    mouse.clickButton("CLEAR");
    mouse.clickButton("CLEAR");
    EXPECT_TRUE(QTest::qWaitFor([&] { return PadImage(guesser) == BlankPadImage(); }, kWaitMs));
    EXPECT_EQ(PadImage(artist), BlankPadImage());
}

// A player who joins in the middle of a round gets the picture as it stands:
// what was drawn since the last clear, with the fill style set before it.
TEST_F(RealServer, LateJoinerSeesThePictureAsItStands)
{
    TestClient host("Ava");
    TestClient guest("Ben");
    ASSERT_NO_FATAL_FAILURE(EnterTogether(host, guest));
    wSetupGame* setup = FillGameSetup(host.main(), "5");
    ASSERT_NE(setup, nullptr);
    QTest::mouseClick(setup->cmdStartGame, Qt::LeftButton);
    TestClient* artist = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (TestClient* player : {&host, &guest}) {
                if (player->session().room().artistUserId() == player->session().state().myUserId())
                    artist = player;
            }
            return artist != nullptr;
        },
        kWaitMs));

    // Before a clear: a stroke nobody sees any more, and the solid fill
    // style, which stays set across the clear.
    wMain& w = artist->main();
    PadMouse mouse(w);
    mouse.clickButton("FILLTYPE");
    mouse.clickButton("FREEHAND");
    mouse.drag({20, 20}, {480, 300});
    mouse.clickButton("CLEAR");
    mouse.clickButton("CLEAR");
    // The artist draws on at once: the clear's echo, whenever it comes back,
    // leaves the artist's pad as it is.
    ASSERT_EQ(PadImage(*artist), BlankPadImage());
    DrawWithEveryTool(w);

    TestClient newcomer("Cal");
    ASSERT_TRUE(EnterRoom(newcomer)) << newcomer.lastLine().toStdString();
    EXPECT_TRUE(SamePicture(newcomer, *artist));
    // Still the round the picture belongs to (a new artist clears every pad).
    EXPECT_NE(PadImage(*artist), BlankPadImage());
    EXPECT_EQ(artist->session().room().artistUserId(), artist->session().state().myUserId());
}

} // namespace
