// Two clients (their real windows, in this process) in a room of the real
// Doodlevox_Server: one draws with every tool, brush and palette colour
// through its pad, and the other's pad ends up the same, pixel for pixel.
// The spray is left out: every client picks its own spray points.

#include "../client/PadTestKit.h"
#include "RealServer.h"

#include "Palette.h"

#include <gtest/gtest.h>

using namespace dv;
using namespace dv::client;
using namespace dv::client::testing;

namespace {

bool EnterRoom(TestClient& client)
{
    client.session().ConnectToServer("127.0.0.1");
    return QTest::qWaitFor([&] { return client.session().phase() == ConnectionPhase::InRoom; }, kWaitMs);
}

TEST_F(RealServer, EveryToolAndColourArrivesPixelForPixel)
{
    TestClient artist("Artist");
    TestClient guesser("Guesser");
    ASSERT_TRUE(EnterRoom(artist)) << artist.lastLine().toStdString();
    ASSERT_TRUE(EnterRoom(guesser)) << guesser.lastLine().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return artist.session().players().Count() == 2; }, kWaitMs));

    wMain& w = artist.main();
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
    // Taken back: the guesser restores its own snapshot.
    mouse.clickButton("FREEHAND");
    mouse.drag({100, 300}, {400, 310});
    mouse.clickButton("UNDO");

    const bool same = QTest::qWaitFor([&] { return PadImage(guesser) == PadImage(artist); }, 10000);
    if (!same) {
        artist.main().picPad->image().save(artist.dir.filePath(QStringLiteral("artist.png")));
        guesser.main().picPad->image().save(artist.dir.filePath(QStringLiteral("guesser.png")));
    }
    ASSERT_TRUE(same);
    EXPECT_NE(PadImage(artist), BlankPadImage());

    // The clear goes to both, the artist's own included.
    mouse.clickButton("CLEAR");
    mouse.clickButton("CLEAR");
    EXPECT_TRUE(QTest::qWaitFor([&] { return PadImage(guesser) == BlankPadImage(); }, kWaitMs));
    EXPECT_EQ(PadImage(artist), BlankPadImage());
}

} // namespace
