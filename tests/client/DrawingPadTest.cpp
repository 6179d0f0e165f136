// The pad's drawing operations pixel by pixel, its tools as press / move /
// release machines, and the replay of relayed commands through the session's
// dispatcher.

#include "client/core/DrawingPad.h"
#include "client/core/PadOperations.h"
#include "client/core/Palette.h"
#include "SessionFakes.h"

#include "client/core/ClientTexts.h"
#include "shared/Drawing.h"
#include "shared/Messages.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

using namespace dv;
using namespace dv::client;
using namespace dv::client::testing;

namespace {

// qRgb gives fully opaque values, which is the form QImage::pixel returns, so pixels can be
// compared with these constants using ==.
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kRed = qRgb(255, 0, 0);

// Always the same number: every spray offset is 15 - 10 = +5.
class FixedRandom final : public RandomSource {
public:
    // Any range wider than 15 draws 15 and any narrower range draws 0, so the source never varies.
    // Every point of a spray burst therefore lands on one spot: a burst at (100, 100) puts its
    // points at (105, 105).
    int below(int n) override { return n > 15 ? 15 : 0; }
};

// Starts from BlankPadImage so the size and format match the pad's own image. fill() then
// overwrites every pixel with the colour.
QImage Filled(QRgb colour)
{
    QImage image = BlankPadImage();
    image.fill(colour);
    return image;
}

// The fill defaults to hollow with a red fill colour, so in a solid case the interior shows red
// against the outline. The pen colour is left at PenState's default, which the cases expect to
// draw black.
PenState Pen(int width, FillStyle style = FillStyle::Hollow, QRgb fill = kRed)
{
    PenState pen;
    pen.penWidth = width;
    pen.fillStyle = style;
    pen.fillColour = QColor::fromRgb(fill);
    return pen;
}

// Pixels of the colour in the image, or in the part of it given.
int CountPixels(const QImage& image, QRgb colour, QRect within = {0, 0, kPadWidth, kPadHeight})
{
    // Clipping the region to the image keeps the loops on existing pixels. A region reaching past
    // the bottom or right edge counts only the part inside, and an empty region counts nothing.
    within &= image.rect();
    int count = 0;
    // QRect's bottom() and right() are inclusive (top + height - 1). So {0, 5, kPadWidth, 3}
    // covers rows 5, 6 and 7.
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            count += image.pixel(x, y) == colour;
    return count;
}

// ---- the six operations -----------------------------------------------------------

struct OperationCase {
    // Used in failure messages and, with every non-alphanumeric character replaced, as the
    // generated test name.
    const char* name;
    // Every pixel is filled with this before the draw; changes are measured against it.
    QRgb background;
    // Copied before the draw, because some operations change the pen they are given.
    PenState pen;
    std::function<QRect(QImage&, PenState&)> draw;  // returns the area it reports
    QList<QPair<QPoint, QRgb>> pixels;  // what must be where afterwards
};

// No state of its own; each case carries everything it needs in its parameter.
class Operations : public ::testing::TestWithParam<OperationCase> {};

// Each operation reports the area it changed, so that only that is
// repainted: every changed pixel must lie inside it.
TEST_P(Operations, DrawTheirPixelsInsideTheAreaTheyReport)
{
    // The parameter is const, so the pen is copied below before an operation may change it.
    const OperationCase& c = GetParam();
    QImage image = Filled(c.background);
    // QImage shares its data implicitly. Drawing into image detaches it, so before keeps the
    // untouched picture.
    const QImage before = image;
    // Flood fill and the eraser write back into the pen (fill style and fill colour), so the draw
    // gets a mutable copy.
    PenState pen = c.pen;
    const QRect area = c.draw(image, pen);
    for (const auto& [at, colour] : c.pixels)
        EXPECT_EQ(image.pixel(at), colour) << c.name << " at " << at.x() << "," << at.y();
    // Counts pixels that differ from the starting picture but lie outside the reported area. The
    // count must be zero, because the pad repaints only the reported area.
    int outside = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            outside += image.pixel(x, y) != before.pixel(x, y) && !area.contains(x, y);
    EXPECT_EQ(outside, 0) << c.name;
    // An operation that changes nothing may report an empty rectangle, such as the ellipse with
    // equal x or the flood fill off the pad. Otherwise the area must not reach beyond the pad.
    EXPECT_TRUE(PadRect().contains(area) || area.isEmpty()) << c.name;
}

// The lambdas in the case list capture nothing, so the random source they share lives at namespace
// scope.
FixedRandom g_fixed;

// The cases pin edges pixel by pixel. A 1-pixel segment covers both end points but not one pixel
// past them. A width-8 segment on y = 50 reaches rows 47 to 53 but not 45 or 55. Coordinates such
// as ±1e300 or ±1e12 must be clipped to the pad rather than overflow. Corner order and mirrored
// corners must not change what is drawn.
INSTANTIATE_TEST_SUITE_P(
    Pad, Operations,
    ::testing::Values(
        OperationCase{"thin segment", kWhite, Pen(1),
                      [](QImage& i, PenState& p) { return DrawSegment(i, p, {10, 10}, {30, 10}); },
                      {{{10, 10}, kBlack}, {{20, 10}, kBlack}, {{30, 10}, kBlack}, {{20, 11}, kWhite}, {{32, 10}, kWhite}}},
        OperationCase{"wide segment", kWhite, Pen(8),
                      [](QImage& i, PenState& p) { return DrawSegment(i, p, {10, 50}, {30, 50}); },
                      {{{20, 47}, kBlack}, {{20, 53}, kBlack}, {{20, 55}, kWhite}, {{20, 45}, kWhite}}},
        OperationCase{"zero-length segment leaves a dot", kWhite, Pen(4),
                      [](QImage& i, PenState& p) { return DrawSegment(i, p, {40, 40}, {40, 40}); },
                      {{{40, 40}, kBlack}, {{45, 40}, kWhite}}},
        OperationCase{"segment far beyond the pad is clipped", kWhite, Pen(2),
                      [](QImage& i, PenState& p) { return DrawSegment(i, p, {-1e300, 100}, {1e300, 100}); },
                      {{{0, 100}, kBlack}, {{250, 100}, kBlack}, {{506, 100}, kBlack}, {{250, 103}, kWhite}}},
        OperationCase{"eraser dab", kBlack, Pen(2),
                      [](QImage& i, PenState& p) { return DrawEraserDab(i, p, {50, 50}); },
                      {{{50, 50}, kWhite}, {{59, 50}, kWhite}, {{50, 41}, kWhite}, {{63, 50}, kBlack}, {{50, 63}, kBlack}}},
        OperationCase{"spray width 1: one-pixel points", kWhite, Pen(1),
                      [](QImage& i, PenState& p) { return DrawSprayBurst(i, p, {100, 100}, g_fixed); },
                      {{{105, 105}, kBlack}, {{106, 105}, kWhite}, {{104, 104}, kWhite}}},
        OperationCase{"spray width 2: one-pixel points", kWhite, Pen(2),
                      [](QImage& i, PenState& p) { return DrawSprayBurst(i, p, {100, 100}, g_fixed); },
                      {{{105, 105}, kBlack}, {{106, 105}, kWhite}}},
        OperationCase{"spray width 4: three-pixel points", kWhite, Pen(4),
                      [](QImage& i, PenState& p) { return DrawSprayBurst(i, p, {100, 100}, g_fixed); },
                      {{{104, 104}, kBlack}, {{106, 106}, kBlack}, {{107, 105}, kWhite}, {{103, 105}, kWhite}}},
        OperationCase{"spray width 8: seven-pixel points", kWhite, Pen(8),
                      [](QImage& i, PenState& p) { return DrawSprayBurst(i, p, {100, 100}, g_fixed); },
                      {{{102, 102}, kBlack}, {{108, 108}, kBlack}, {{109, 105}, kWhite}, {{101, 105}, kWhite}}},
        OperationCase{"hollow rectangle", kWhite, Pen(1),
                      [](QImage& i, PenState& p) { return DrawRectangle(i, p, 10, 10, 20, 20); },
                      {{{10, 15}, kBlack}, {{20, 15}, kBlack}, {{15, 10}, kBlack}, {{15, 20}, kBlack},
                       {{15, 15}, kWhite}, {{21, 15}, kWhite}, {{15, 21}, kWhite}}},
        OperationCase{"solid rectangle, corners in any order", kWhite, Pen(1, FillStyle::Solid),
                      [](QImage& i, PenState& p) { return DrawRectangle(i, p, 20, 20, 10, 10); },
                      {{{10, 15}, kBlack}, {{15, 15}, kRed}, {{19, 19}, kRed}, {{21, 15}, kWhite}}},
        OperationCase{"rectangle far beyond the pad", kWhite, Pen(2, FillStyle::Solid),
                      [](QImage& i, PenState& p) { return DrawRectangle(i, p, -1e9, -1e9, 100, 1e12); },
                      {{{50, 50}, kRed}, {{100, 50}, kBlack}, {{103, 50}, kWhite}, {{0, 0}, kRed}}},
        OperationCase{"hollow ellipse", kWhite, Pen(1),
                      [](QImage& i, PenState& p) { return DrawEllipse(i, p, {10, 10}, {50, 30}); },
                      {{{10, 20}, kBlack}, {{50, 20}, kBlack}, {{30, 10}, kBlack}, {{30, 30}, kBlack},
                       {{30, 20}, kWhite}, {{12, 12}, kWhite}, {{52, 20}, kWhite}}},
        OperationCase{"solid ellipse from mirrored corners", kWhite, Pen(1, FillStyle::Solid),
                      [](QImage& i, PenState& p) { return DrawEllipse(i, p, {50, 30}, {10, 10}); },
                      {{{10, 20}, kBlack}, {{30, 20}, kRed}, {{12, 12}, kWhite}}},
        OperationCase{"ellipse with equal x draws nothing", kWhite, Pen(8, FillStyle::Solid),
                      [](QImage& i, PenState& p) { return DrawEllipse(i, p, {30, 10}, {30, 90}); },
                      {{{30, 10}, kWhite}, {{30, 50}, kWhite}, {{30, 90}, kWhite}}},
        OperationCase{"million-pixel ellipse is clipped", kWhite, Pen(2, FillStyle::Solid),
                      [](QImage& i, PenState& p) { return DrawEllipse(i, p, {-1e6, -1e6}, {1e6, 1e6}); },
                      {{{250, 150}, kRed}, {{0, 0}, kRed}}},
        OperationCase{"flood fill inside an outline", kWhite, Pen(1),
                      [](QImage& i, PenState& p) {
                          // The flood uses the red pen colour. The outline is drawn with a fresh
                          // Pen(1), so it stays black and bounds the fill at (15, 15).
                          p.penColour = QColor::fromRgb(kRed);
                          const QRect outline = DrawRectangle(i, Pen(1), 10, 10, 20, 20);
                          // Both calls change pixels, so the reported area is the union of the
                          // outline's and the fill's areas; either alone would leave changed
                          // pixels outside it.
                          return outline | FloodFill(i, p, {15, 15});
                      },
                      {{{11, 11}, kRed}, {{19, 19}, kRed}, {{10, 15}, kBlack}, {{25, 25}, kWhite}}},
        OperationCase{"flood fill off the pad fills nothing", kWhite, Pen(1),
                      [](QImage& i, PenState& p) { return FloodFill(i, p, {-5, 99999}); },
                      {{{0, 0}, kWhite}, {{506, 317}, kWhite}}}),
    [](const ::testing::TestParamInfo<OperationCase>& param) {
        // gtest accepts only letters, digits and underscores in names. "spray width 1: one-pixel
        // points" becomes "spray_width_1__one_pixel_points".
        QString name = QString::fromLatin1(param.param.name);
        for (QChar& c : name)
            if (!c.isLetterOrNumber())
                c = QLatin1Char('_');
        return name.toStdString();
    });

TEST(PadOperations, FloodFillOfTheWholeEmptyPadRunsWithoutRecursion)
{
    QImage image = BlankPadImage();
    PenState pen = Pen(2);
    pen.penColour = QColor::fromRgb(kRed);
    // A fill from the corner of a blank pad must reach all kPadWidth × kPadHeight pixels. That is
    // the deepest case for any fill that went pixel by pixel through nested calls.
    FloodFill(image, pen, {0, 0});
    EXPECT_EQ(CountPixels(image, kRed), kPadWidth * kPadHeight);
    // Flood fill leaves the pen with a solid style and the pen colour as its fill colour; the
    // style is checked here on the pen the fill was given.
    EXPECT_EQ(pen.fillStyle, FillStyle::Solid);
    EXPECT_EQ(pen.fillColour.rgb(), kRed);

    // A comb: every other column open from the top, joined at the bottom row,
    // so the fill must turn back down and up 250 times.
    image = BlankPadImage();
    // Odd columns become black teeth from row 0 down to kPadHeight - 2. The bottom row stays open,
    // and so does every even column, so the white area is one long winding path.
    for (int x = 1; x < kPadWidth; x += 2)
        DrawSegment(image, Pen(1), {double(x), 0}, {double(x), double(kPadHeight - 2)});
    FloodFill(image, pen, {0, 0});
    // The top of the last column is reached only at the far end of the winding path; red there
    // shows the fill followed it all the way.
    EXPECT_EQ(image.pixel(kPadWidth - 1, 0), kRed);
    // The teeth themselves stay black: the fill replaces only pixels of the starting colour it met
    // at (0, 0).
    EXPECT_EQ(image.pixel(1, 0), kBlack);
}

TEST(PadOperations, EraserLeavesTheFillColourWhiteAndKeepsTheStyle)
{
    QImage image = BlankPadImage();
    PenState pen = Pen(2, FillStyle::Hollow);
    DrawEraserDab(image, pen, {10, 10});
    // The dab writes white into the pen's fill colour but leaves its style alone. That is why a
    // later solid box gets a white interior.
    EXPECT_EQ(pen.fillColour.rgb(), kWhite);
    EXPECT_EQ(pen.fillStyle, FillStyle::Hollow);
}

// ---- the tools -------------------------------------------------------------------------

class Tools : public ::testing::Test {
protected:
    // The frames the pad sent, word and data with the separators as "|".
    QStringList frames() const
    {
        QStringList list;
        // f is taken by value, so replace() works on a copy and sent keeps the raw bytes.
        for (QByteArray f : sent)
            list.append(QString::fromLatin1(f.replace('\x02', ' ').replace('\x03', ',')));
        return list;
    }
    void drag(PointerButton button, QPointF from, QPointF to)
    {
        // The move without a button first sets the pointer's last position, as a real pointer
        // would before pressing; the freehand tool chains its first segment from there.
        pad.PointerMove(NoButton, from.x(), from.y());
        pad.PointerPress(button, from.x(), from.y());
        pad.PointerMove(PointerButtons(button), to.x(), to.y());
        pad.PointerRelease(button, to.x(), to.y());
    }

    // A virtual clock lets the tests step the two-second clear confirmation with advance() instead
    // of waiting.
    VirtualClock clock;
    FixedRandom random;
    QList<QByteArray> sent;
    // Members are built in declaration order, so clock, random and sent exist before the pad takes
    // them. Each command is encoded and its last byte dropped, leaving word, separator and fields.
    DrawingPad pad{clock, random, [this](const DrawCommand& c) { sent.append(QByteArray(EncodeDraw(c)).chopped(1)); }};
};

TEST_F(Tools, FreehandStrokeSendsTheSnapshotThenOneChainedSegmentPerMove)
{
    // The press sends the undo snapshot ("CU -") and a segment from the press point to itself.
    // Each move then sends a segment from the previous point, so 11,21 starts the last one.
    pad.PointerMove(NoButton, 10, 20);
    pad.PointerPress(LeftButton, 10, 20);
    pad.PointerMove(LeftButton, 11, 21);
    pad.PointerMove(LeftButton, 15, 21);
    pad.PointerRelease(LeftButton, 15, 21);
    EXPECT_EQ(frames(), QStringList({"CU -", "FH 10,20,10,20", "FH 10,20,11,21", "FH 11,21,15,21"}));
    EXPECT_EQ(pad.image().pixel(13, 21), kBlack);
    // The snapshot is taken before anything is drawn, so the undo picture stays blank.
    EXPECT_EQ(pad.picUndo(), BlankPadImage());
}

TEST_F(Tools, ClickWithoutDragAtOnePoint)
{
    pad.ToolClick(ToolKey::Box);
    drag(LeftButton, {40, 40}, {40, 40});
    // A box clicked at (40, 40) is sent with the far corner one less in each axis. A circle of
    // zero size changes no pixel, while a zero-length line leaves a dot.
    EXPECT_EQ(frames(), QStringList({"CU -", "BO 40,40,39,39"}));

    sent.clear();
    pad.ToolClick(ToolKey::Circle);
    const QImage before = pad.image();
    drag(LeftButton, {100, 100}, {100, 100});
    EXPECT_EQ(frames(), QStringList({"CU -", "CI 100,100,100,100"}));
    EXPECT_EQ(pad.image(), before);

    sent.clear();
    pad.ToolClick(ToolKey::Line);
    drag(LeftButton, {200, 200}, {200, 200});
    EXPECT_EQ(frames(), QStringList({"CU -", "LI 200,200,200,200"}));
    EXPECT_EQ(pad.image().pixel(200, 200), kBlack);
}

TEST_F(Tools, MirroredDragsDrawTheSameShape)
{
    // Box and circle must draw the same pixels whether the drag runs from the top left or from the
    // bottom right. Clearing between the two drags makes the images comparable.
    for (const ToolKey tool : {ToolKey::Box, ToolKey::Circle}) {
        pad.Clear();
        pad.ToolClick(tool);
        drag(LeftButton, {50, 60}, {150, 120});
        const QImage forward = pad.image();
        pad.Clear();
        drag(LeftButton, {150, 120}, {50, 60});
        EXPECT_EQ(pad.image(), forward) << ToolKeyName(tool);
    }
    // The preview is normalised too.
    pad.PointerPress(LeftButton, 150, 120);
    pad.PointerMove(LeftButton, 50, 60);
    // The preview rectangle is normalised from the two corners: left 50 and top 60, width 150 - 50
    // = 100 and height 120 - 60 = 60.
    EXPECT_EQ(pad.CircleTool().left, 50);
    EXPECT_EQ(pad.CircleTool().top, 60);
    EXPECT_EQ(pad.CircleTool().width, 100);
    EXPECT_EQ(pad.CircleTool().height, 60);
}

TEST_F(Tools, DragLeavingThePadKeepsItsCoordinates)
{
    pad.PointerMove(NoButton, 500, 10);
    pad.PointerPress(LeftButton, 500, 10);
    pad.PointerMove(LeftButton, 600, -30);
    // Coordinates off the pad are sent unchanged; only the drawing is clipped to the pad.
    EXPECT_EQ(frames().last(), "FH 500,10,600,-30");
    // The segment from (500, 10) toward (600, -30) falls 0.4 per pixel, so it is at y = 9.2 at x =
    // 502, still on the pad.
    EXPECT_EQ(pad.image().pixel(502, 9), kBlack);
}

TEST_F(Tools, RightButtonNeverDraws)
{
    // The move carries the right button together with the left, and still nothing may be drawn or
    // sent.
    pad.PointerPress(RightButton, 10, 10);
    pad.PointerMove(PointerButtons(LeftButton | RightButton), 20, 20);
    pad.PointerRelease(RightButton, 20, 20);
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(pad.image(), BlankPadImage());
    // Even with nothing drawn, the move updates the tracked last position to x = 20.
    EXPECT_EQ(pad.OldX(), 20);  // but the position is tracked
}

TEST_F(Tools, MiddleButtonPressesAndReleasesLikeTheLeftButItsMovesDrawNothing)
{
    pad.PointerMove(NoButton, 10, 10);
    // The middle button's press sends the snapshot and the dot as the left button's does, but its
    // move adds no segment.
    pad.PointerPress(MiddleButton, 10, 10);
    pad.PointerMove(MiddleButton, 30, 10);
    EXPECT_EQ(frames(), QStringList({"CU -", "FH 10,10,10,10"}));

    sent.clear();
    pad.ToolClick(ToolKey::Line);
    // With the line tool, a middle-button drag ends where it began, because the move does not
    // extend the line; the release sends 100,100,100,100.
    pad.PointerPress(MiddleButton, 100, 100);
    pad.PointerMove(MiddleButton, 150, 100);
    pad.PointerRelease(MiddleButton, 150, 100);
    EXPECT_EQ(frames(), QStringList({"CU -", "LI 100,100,100,100"}));
}

TEST_F(Tools, LineEndsAtTheLastDraggedPointNotTheRelease)
{
    pad.ToolClick(ToolKey::Line);
    pad.PointerPress(LeftButton, 10, 10);
    pad.PointerMove(LeftButton, 50, 10);
    EXPECT_TRUE(pad.LineTool().visible);
    // The release point (90, 90) is ignored; the line ends at the last point it was dragged to.
    pad.PointerRelease(LeftButton, 90, 90);
    EXPECT_EQ(frames().last(), "LI 10,10,50,10");
    EXPECT_FALSE(pad.LineTool().visible);
}

TEST_F(Tools, SprayKeepsThePenWidth)
{
    pad.ToolClick(ToolKey::Spray);
    // Brush 4 gives pen width 8, and choosing the spray tool must not change it.
    pad.BrushClick(4);
    pad.PointerPress(LeftButton, 100, 100);
    EXPECT_EQ(pad.pen().penWidth, 8);
    EXPECT_EQ(frames().last(), "SP 100,100");
}

TEST_F(Tools, EraserThenSolidBoxHasAWhiteInterior)
{
    // Toggling the fill type first makes the style solid. The eraser dab then makes the fill
    // colour white, as the dab test above shows.
    pad.ToolClick(ToolKey::FillType);
    pad.ToolClick(ToolKey::Eraser);
    pad.PointerPress(LeftButton, 300, 300);
    pad.PointerRelease(LeftButton, 300, 300);
    EXPECT_EQ(pad.pen().fillColour.rgb(), kWhite);
    // Choosing the box tool keeps it white, as on the receivers, which are
    // told of no tool click.
    pad.ToolClick(ToolKey::Box);
    EXPECT_EQ(pad.pen().fillColour.rgb(), kWhite);
    drag(LeftButton, {100, 100}, {150, 150});
    EXPECT_EQ(pad.image().pixel(100, 120), kBlack);
    EXPECT_EQ(pad.image().pixel(120, 120), kWhite);
    // Pressing a palette entry sets the fill colour again; entry 0 gives black.
    pad.PalettePress(0);  // a colour brings the fill colour back
    EXPECT_EQ(pad.pen().fillColour.rgb(), kBlack);
}

TEST_F(Tools, FillTypeToggleWhileErasingHidesTheOutlineAndKeepsTheEraser)
{
    pad.ToolClick(ToolKey::Eraser);
    pad.PointerMove(NoButton, 100, 100);
    EXPECT_TRUE(pad.EraserTool().visible);
    // The eraser's outline is placed 11.5 pixels left of the pointer.
    EXPECT_EQ(pad.EraserTool().left, 100 - 11.5);
    pad.PointerPress(LeftButton, 100, 100);
    pad.PointerRelease(LeftButton, 100, 100);
    sent.clear();
    // Toggling the fill type while erasing hides the eraser outline and sends "FT 0". The tool
    // stays the eraser, and the dab's white fill colour is kept.
    pad.ToolClick(ToolKey::FillType);
    EXPECT_FALSE(pad.EraserTool().visible);
    EXPECT_EQ(pad.pen().fillColour.rgb(), kWhite);  // the dab's, as on the receivers
    EXPECT_EQ(pad.controls().tool, ToolKey::Eraser);
    EXPECT_EQ(pad.controls().fillTypePicture, kPictureSolid);
    EXPECT_TRUE(pad.BoxTool().opaque);
    EXPECT_EQ(frames(), QStringList({"FT 0"}));
    pad.ToolClick(ToolKey::FillType);
    // A second toggle sends the other value.
    EXPECT_EQ(frames().last(), "FT 1");
}

TEST_F(Tools, BrushClickSendsItsWidthEvenWhenUnchanged)
{
    // Brush 2 is already the starting width, yet the click still sends "DW 2,2". Brush 3 gives
    // width 4, which the box and line previews take over.
    pad.BrushClick(2);
    pad.BrushClick(3);
    EXPECT_EQ(frames(), QStringList({"DW 2,2", "DW 3,4"}));
    EXPECT_EQ(pad.BoxTool().outlineWidth, 4);
    EXPECT_EQ(pad.LineTool().width, 4);
}

TEST_F(Tools, FloodRestoresTheToggleStyle)
{
    pad.ToolClick(ToolKey::Flood);
    // The flood acts on release only, so the press sends nothing.
    pad.PointerPress(LeftButton, 5, 5);
    EXPECT_TRUE(sent.isEmpty());
    pad.PointerRelease(LeftButton, 5, 5);
    EXPECT_EQ(frames(), QStringList({"CU -", "FL 5,5"}));
    // On a blank pad the fill spreads everywhere, so a far pixel turns the black pen colour. The
    // style returns to hollow afterwards, since the toggle was never pressed.
    EXPECT_EQ(pad.image().pixel(400, 300), kBlack);
    EXPECT_EQ(pad.pen().fillStyle, FillStyle::Hollow);
}

TEST_F(Tools, PaletteAndCustomColours)
{
    // A palette press sends "PA" with the index and sets the pen and line preview colours.
    pad.PalettePress(2);
    EXPECT_EQ(frames(), QStringList({"PA 2"}));
    EXPECT_EQ(pad.controls().selectedPalette, 2);
    EXPECT_EQ(pad.pen().penColour, PaletteColours[2]);
    EXPECT_EQ(pad.LineTool().colour, PaletteColours[2]);

    sent.clear();
    const QColor teal(0, 128, 128);
    // The first custom colour returns true and sends nothing. Later choices send "CC 0" and leave
    // the palette selection where it was.
    EXPECT_TRUE(pad.CustomColourChosen(teal));  // the first: a notice, nothing sent
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_FALSE(pad.CustomColourChosen(teal));
    EXPECT_EQ(frames(), QStringList({"CC 0"}));
    EXPECT_EQ(pad.controls().selectedPalette, 2);
    EXPECT_EQ(pad.pen().penColour, teal);
    // The box preview takes the custom colour as its fill but keeps the palette colour as its
    // outline.
    EXPECT_EQ(pad.BoxTool().back, teal);
    EXPECT_EQ(pad.BoxTool().outline, PaletteColours[2]);
}

TEST_F(Tools, ResetDrawingToolsSendsBlackAndReleasesTheToggle)
{
    pad.ToolClick(ToolKey::FillType);
    pad.ToolClick(ToolKey::Spray);
    pad.BrushClick(4);
    pad.PalettePress(12);
    sent.clear();
    // The reset sends only "PA 0". It returns the tool, brush and colour to freehand, brush 2
    // (width 2) and palette 0, and releases the fill toggle.
    pad.ResetDrawingTools();
    EXPECT_EQ(frames(), QStringList({"PA 0"}));
    EXPECT_EQ(pad.controls().tool, ToolKey::Freehand);
    EXPECT_EQ(pad.controls().pressedTool, ToolKey::Freehand);
    EXPECT_FALSE(pad.controls().fillTypePressed);
    // The toggle is released, but its picture and the solid style chosen before are kept.
    EXPECT_EQ(pad.controls().fillTypePicture, kPictureSolid);  // the picture and style stay
    EXPECT_EQ(pad.pen().fillStyle, FillStyle::Solid);
    EXPECT_EQ(pad.controls().pressedBrush, 2);
    EXPECT_EQ(pad.pen().penWidth, 2);
    EXPECT_EQ(pad.pen().penColour, PaletteColours[0]);
}

TEST_F(Tools, ClearOrToolResetEndsADragWithoutDrawingOrSendingIt)
{
    // Clearing and resetting the tools are both checked for each shape tool.
    const std::function<void(DrawingPad&)> cuts[] = {[](DrawingPad& p) { p.Clear(); },
                                                     [](DrawingPad& p) { p.ResetDrawingTools(); }};
    for (const ToolKey tool : {ToolKey::Line, ToolKey::Box, ToolKey::Circle}) {
        for (const auto& cut : cuts) {
            pad.ToolClick(tool);
            pad.PointerPress(LeftButton, 100, 100);
            pad.PointerMove(LeftButton, 200, 150);
            // The drag is cut after the move. The tool is then chosen again, so the release
            // reaches the same tool that would have ended the drag.
            cut(pad);
            pad.ToolClick(tool);
            sent.clear();
            pad.PointerRelease(LeftButton, 200, 150);
            // A cut drag sends nothing on release, hides every preview and leaves the pad blank.
            EXPECT_TRUE(sent.isEmpty()) << ToolKeyName(tool);
            EXPECT_FALSE(pad.LineTool().visible || pad.BoxTool().visible || pad.CircleTool().visible);
            EXPECT_EQ(pad.image(), BlankPadImage()) << ToolKeyName(tool);
        }
    }
}

TEST_F(Tools, UndoBeforeAnySnapshotTurnsThePadWhite)
{
    // ShowPicture puts a red picture on the pad without taking an undo snapshot.
    pad.ShowPicture(Filled(kRed));
    // With no snapshot yet, undo shows the blank undo picture and sends "UN -". A second undo
    // shows the same picture again.
    pad.ToolClick(ToolKey::Undo);
    EXPECT_EQ(pad.image(), BlankPadImage());
    EXPECT_EQ(frames(), QStringList({"UN -"}));
    pad.ToolClick(ToolKey::Undo);  // no snapshot first: the same image again
    EXPECT_EQ(pad.image(), BlankPadImage());
}

TEST_F(Tools, ClearNeedsASecondClickWithinTwoSeconds)
{
    // The press draws a dot at (10, 10) before the clear is tried.
    pad.PointerPress(LeftButton, 10, 10);
    sent.clear();
    pad.ToolClick(ToolKey::Clear);
    EXPECT_TRUE(pad.controls().clearMessageVisible);
    clock.advance(1500);
    // The second click comes 1.5 s after the first, within the two seconds. It clears, sends "CL
    // -", and keeps the dot in the undo picture.
    pad.ToolClick(ToolKey::Clear);
    EXPECT_FALSE(pad.controls().clearMessageVisible);
    EXPECT_EQ(frames(), QStringList({"CL -"}));
    EXPECT_EQ(pad.image(), BlankPadImage());
    EXPECT_EQ(pad.picUndo().pixel(10, 10), kBlack);

    // 2.5 s apart: the confirmation only shows twice.
    clock.advance(1000);
    pad.PointerPress(LeftButton, 10, 10);
    sent.clear();
    pad.ToolClick(ToolKey::Clear);
    // After 2.5 s the message is gone, so the next click shows it again instead of clearing;
    // nothing is sent and the dot stays.
    clock.advance(2500);
    EXPECT_FALSE(pad.controls().clearMessageVisible);
    pad.ToolClick(ToolKey::Clear);
    EXPECT_TRUE(pad.controls().clearMessageVisible);
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(pad.image().pixel(10, 10), kBlack);
}

// ---- sending and replay through the session ---------------------------------------------

class Replay : public ::testing::Test, public SessionFixture {
protected:
    // Logged in as 100001 with another player in the room.
    void joinRoomOfTwo() { joinRoomOfTwo(*this, 100001); }
    // Logs in, feeds the user list with players 100000 and 100001 and its end, then drops the
    // frames sent so far. Tests then see only their own frames.
    static void joinRoomOfTwo(SessionFixture& client, std::int32_t id)
    {
        client.logIn(id);
        for (const QByteArray& frame :
             msg::BuildGroups(msg::s2c::UList, {{"100000", "@Host", "0", "0"}, {"100001", "Painter", "0", "0"}}))
            client.feed(frame);
        client.feed(msg::Build(msg::s2c::UListEnd));
        client.transport.sent.clear();
    }
    // A relayed command from player 100000.
    void relay(const QByteArray& word, const QByteArray& fields)
    {
        // A relayed clear carries only "-". Every other command gets sender 100000 before its
        // fields, and commas become \x03 separators: "30,30" becomes "100000\x0330\x0330".
        QByteArray data = word == "CL" ? QByteArray("-") : "100000\x03" + fields;
        feed(BuildFrame(word, data.replace(',', '\x03')));
    }
    DrawingPad& pad() { return session.pad(); }
};

TEST_F(Replay, SendingNeedsAConnectionAndSomeoneElse)
{
    // Not logged in yet, so the press sends nothing.
    pad().PointerPress(LeftButton, 10, 10);  // offline
    EXPECT_TRUE(transport.sent.isEmpty());
    logIn(100001);
    for (const QByteArray& frame : msg::BuildGroups(msg::s2c::UList, {{"100001", "Painter", "0", "0"}}))
        feed(frame);
    feed(msg::Build(msg::s2c::UListEnd));
    transport.sent.clear();
    // Logged in but alone in the room: the press is practice and sends nothing, not even the
    // snapshot.
    pad().PointerPress(LeftButton, 10, 10);  // alone: practice
    EXPECT_TRUE(transport.sent.isEmpty());
    feed(msg::Build(msg::s2c::Join, {"100002", "Guest", "0"}));
    // Once 100002 joins, the move sends its segment. It sends no "CU", because that belonged to
    // the press made while alone.
    pad().PointerMove(LeftButton, 12, 10);
    EXPECT_EQ(transport.sentWords(), QList<QByteArray>({"FH"}));
    EXPECT_EQ(transport.sentFrames().first().data, "10\x03" "10\x03" "12\x03" "10");
}

TEST_F(Replay, OwnClearEchoedBackChangesNothingAndUndoBringsThePictureBackAsOnTheOthers)
{
    joinRoomOfTwo();
    const auto clear = [this] {
        // Two clicks in a row confirm the clear; the virtual clock does not move between them.
        pad().ToolClick(ToolKey::Clear);
        pad().ToolClick(ToolKey::Clear);
        ASSERT_EQ(transport.sentWords().last(), "CL");
    };
    pad().PointerPress(LeftButton, 30, 30);
    clear();
    // The echo of the pad's own clear changes nothing. Undo still restores the dot drawn before
    // the clear.
    relay("CL", {});  // the server's echo
    pad().ToolClick(ToolKey::Undo);
    EXPECT_EQ(pad().image().pixel(30, 30), kBlack);

    // What is drawn before the echo comes back stays.
    clear();
    // The dot is drawn after the clear but before its echo arrives, and must survive the echo.
    pad().PointerPress(LeftButton, 60, 60);
    relay("CL", {});
    EXPECT_EQ(pad().image().pixel(60, 60), kBlack);

    // On a receiver the snapshot was taken before the clear.
    relay("FH", "30,30,30,30");
    relay("CL", {});
    EXPECT_EQ(pad().image(), BlankPadImage());
    relay("UN", "-");
    EXPECT_EQ(pad().image().pixel(30, 30), kBlack);

    // An echo lost with its connection is not awaited on the next one.
    clear();
    // Closing forgets the echo still awaited. After rejoining, a relayed clear is a fresh one and
    // blanks the new dot at (90, 90).
    session.OnClose();
    joinRoomOfTwo();
    pad().PointerPress(LeftButton, 90, 90);
    relay("CL", {});
    EXPECT_EQ(pad().image(), BlankPadImage());
}

TEST_F(Replay, FloodRestoresThePadsOwnStyle)
{
    // The pad starts hollow with a black pen, so the flood fills the blank pad black and returns
    // to hollow afterwards.
    relay("FL", "5,5");
    EXPECT_EQ(pad().image().pixel(200, 200), kBlack);
    EXPECT_EQ(pad().pen().fillStyle, FillStyle::Hollow);
    // A relayed "FT 0" makes the pad's own style solid. The flood then fills with palette entry
    // 12, which the test expects to be pure red, and keeps that style.
    relay("FT", "0");
    relay("PA", "12");
    relay("FL", "5,5");
    EXPECT_EQ(pad().image().pixel(200, 200), kRed);
    EXPECT_EQ(pad().pen().fillStyle, FillStyle::Solid);
    EXPECT_FALSE(pad().controls().fillTypePressed);  // the toggle is not touched
    EXPECT_EQ(pad().controls().fillTypePicture, kPictureSolid);
}

TEST_F(Replay, EraserThenSolidBoxGivesAWhiteInterior)
{
    // The flood first turns the pad black. The first dab makes the fill colour white; "PA 12" sets
    // it again, so a second dab is needed to make it white once more. The box then gets a red
    // outline around a white interior.
    relay("FT", "0");
    relay("FL", "5,5");
    relay("ER", "300,200");
    relay("PA", "12");
    relay("ER", "300,200");
    relay("BO", "100,100,150,150");
    EXPECT_EQ(pad().image().pixel(100, 120), kRed);
    EXPECT_EQ(pad().image().pixel(120, 120), kWhite);
}

TEST_F(Replay, WidthPaletteAndIndicatorColour)
{
    // A relayed width sets the pen but neither the pressed brush nor the preview widths.
    relay("DW", "3,4");
    EXPECT_EQ(pad().pen().penWidth, 4);
    EXPECT_EQ(pad().controls().pressedBrush, 0);
    EXPECT_EQ(pad().BoxTool().outlineWidth, 2);  // the previews keep theirs

    // While the palette is disabled (another player draws), and nothing is sent.
    joinRoomOfTwo();
    // With 100000 as the artist the palette is disabled. A relayed colour still reaches the
    // selected entry, the pen and the box outline, but not the line preview, and nothing is
    // echoed.
    session.room().SetArtist(100000);
    ASSERT_FALSE(session.controls().fraPalette);
    const QColor line = pad().LineTool().colour;
    relay("PA", "5");
    EXPECT_EQ(pad().controls().selectedPalette, 5);
    EXPECT_EQ(pad().pen().penColour, PaletteColours[5]);
    EXPECT_EQ(pad().BoxTool().outline, PaletteColours[5]);
    EXPECT_EQ(pad().LineTool().colour, line);
    EXPECT_TRUE(transport.sent.isEmpty());

    // A relayed indicator colour sets only the indicator and leaves the pen colour alone.
    relay("CC", "-16777216");
    EXPECT_EQ(pad().controls().indicatorTextColour, -16777216);
    EXPECT_EQ(pad().pen().penColour, PaletteColours[5]);
}

TEST_F(Replay, HostileCommandsAreIgnoredOrClampedAndNeverStall)
{
    const QImage blank = BlankPadImage();
    // A command with a field missing is dropped, and palette indices out of range are ignored: the
    // selection stays at 0.
    relay("FH", "1,2,3");  // a field short
    relay("PA", "24");
    relay("PA", "-1");
    relay("PA", "1000000000");
    EXPECT_EQ(pad().image(), blank);
    EXPECT_EQ(pad().controls().selectedPalette, 0);

    // Widths beyond either end are clamped to kMaxPenWidth or kMinPenWidth rather than rejected.
    relay("DW", "1,1000000000");
    EXPECT_EQ(pad().pen().penWidth, kMaxPenWidth);
    relay("DW", "1,-3");
    EXPECT_EQ(pad().pen().penWidth, kMinPenWidth);

    // Numbers far out of range are pulled in: a shape draws where its pulled-in
    // self lies on the pad (the one-pixel pen), and nowhere else.
    struct Case {
        const char* word;
        const char* fields;
        QRect where;  // the only part of the pad it may draw on
        int least;    // black pixels it draws there at the least
    };
    // A case with an empty region must draw nothing at all, since CountPixels counts nothing in it
    // and the totals must match.
    const Case cases[] = {
        {"CI", "-1000000,-1000000,1000000,1000000", {}, 0},  // an outline far around the pad
        // Nearly level, through (253, 6.25): a line across the pad.
        {"FH", "99999999999999999999999999,x,-99999999999999999999999,12.5", {0, 5, kPadWidth, 3}, kPadWidth},
        {"FL", "-5,99999", {}, 0},
        {"SP", "abc,1e400", {0, 0, 10, 11}, 1},  // read as (0, 1): dots in the corner
        {"BO", "-99999999999,5,99999999999,5", {0, 4, kPadWidth, 3}, kPadWidth},  // flat: a line across
    };
    // Each case starts from a cleared pad. The black pixels inside its region must reach its least
    // count and must also be every black pixel on the pad.
    for (const Case& c : cases) {
        relay("CL", {});
        relay(c.word, c.fields);
        const int inside = CountPixels(pad().image(), kBlack, c.where);
        EXPECT_GE(inside, c.least) << c.word;
        EXPECT_EQ(CountPixels(pad().image(), kBlack), inside) << c.word << " drew outside its place";
    }

    // 10 000 fills in one read; a colour change every hundredth makes that
    // one fill the whole pad again.
    relay("CL", {});
    QByteArray burst;
    // A palette change every 100 fills alternates between entry 12 (i % 200 == 0) and entry 0 (i %
    // 200 == 100). The last change, at i = 9900, picks entry 0, so the pad must end wholly black.
    for (int i = 0; i < 10000; ++i) {
        if (i % 100 == 0)
            burst += BuildFrame("PA", i % 200 ? "100000\x03" "0" : "100000\x03" "12");
        burst += BuildFrame("FL", "100000\x03" "250\x03" "150");
    }
    feed(burst);
    EXPECT_EQ(CountPixels(pad().image(), kBlack), kPadWidth * kPadHeight);
}

// ---- the artist's pad and a receiver's agree -------------------------------------------

// The artist's session in a room of two and a receiving session; pass() hands
// the receiver what the artist sent since the last pass, as the server relays
// it (a clear also goes back to the artist). Both spray with equally seeded
// random numbers, so even the spray agrees.
class TwoPads : public Replay {
public:
    // This session becomes the artist, 100001; the receiver joins the same kind of room as 100000.
    TwoPads()
    {
        joinRoomOfTwo();
        joinRoomOfTwo(receiver, 100000);
    }
    void pass()
    {
        for (const Frame& frame : transport.sentFrames()) {
            // Frames that are not drawing commands are skipped.
            const auto code = FindDrawCode(frame.command);
            if (!code)
                continue;
            // Each frame is rebuilt as the server would relay it, with sender 100001.
            const QByteArray relayed = BuildFrame(frame.command, RelayDrawData(*code, 100001, frame.data));
            receiver.feed(relayed);
            // A clear is also fed back to the artist, as the server's echo.
            if (code == DrawCode::CL)
                feed(relayed);
        }
        // Forgetting what was passed makes the next pass carry only newer frames.
        transport.sent.clear();
    }
    // A new round: every client resets its tools.
    void newRound() { toBoth(msg::Build(msg::s2c::NewRound, {"2"})); }
    // The artist is named again, as at a game's first round (no new round).
    void newArtist() { toBoth(msg::Build(msg::s2c::NewArtist, {"100001"})); }
    // Each session gets the same server frame, so both reset or renew together.
    void toBoth(const QByteArray& frame)
    {
        for (SessionFixture* client : {static_cast<SessionFixture*>(this), &receiver})
            client->feed(frame);
    }
    void drag(QPointF from, QPointF to)
    {
        // Same order as a real pointer: a move without a button, then press, one move and release.
        artist.PointerMove(NoButton, from.x(), from.y());
        artist.PointerPress(LeftButton, from.x(), from.y());
        artist.PointerMove(LeftButton, to.x(), to.y());
        artist.PointerRelease(LeftButton, to.x(), to.y());
    }

    // Declared before the artist reference, which binds to the base fixture's pad; the base is
    // built before any member.
    SessionFixture receiver;
    DrawingPad& artist = pad();
};

struct PadSequence {
    const char* name;
    std::function<void(TwoPads&)> act;
    // Compared before the whole image, so a failure names the pixel that used to differ.
    QPoint probe;  // a pixel where the pads used to differ
};

class Agreement : public TwoPads, public ::testing::WithParamInterface<PadSequence> {};

TEST_P(Agreement, ArtistAndReceiverShowTheSamePicture)
{
    // The sequence may end with frames not yet passed, so one last pass hands them over before
    // comparing.
    GetParam().act(*this);
    pass();
    const QImage& shown = receiver.session.pad().image();
    EXPECT_EQ(artist.image().pixel(GetParam().probe), shown.pixel(GetParam().probe)) << GetParam().name;
    EXPECT_EQ(artist.image(), shown) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Pad, Agreement,
    ::testing::Values(
        PadSequence{"solid toggle, new round, flood, box",
                    [](TwoPads& p) {
                        // The toggle is passed to the receiver before the new round, so both reset
                        // their tools from the same state. The flood and box then use palette
                        // entries 12 and 21.
                        p.artist.ToolClick(ToolKey::FillType);
                        p.pass();
                        p.newRound();
                        p.artist.ToolClick(ToolKey::Flood);
                        p.artist.PalettePress(12);
                        p.drag({5, 5}, {5, 5});
                        p.artist.PalettePress(21);
                        p.artist.ToolClick(ToolKey::Box);
                        p.drag({100, 100}, {160, 150});
                    },
                    {130, 125}},
        PadSequence{"solid toggle, eraser dab, tool click, box",
                    [](TwoPads& p) {
                        // The dab makes the fill colour white. The box click that follows is never
                        // sent, so both pads must keep white for the solid box's interior.
                        p.artist.ToolClick(ToolKey::FillType);
                        p.artist.ToolClick(ToolKey::Eraser);
                        p.drag({300, 200}, {300, 200});
                        p.artist.ToolClick(ToolKey::Box);
                        p.drag({100, 100}, {160, 150});
                    },
                    {130, 125}},
        PadSequence{"huge brush, named the artist without a new round, freehand",
                    [](TwoPads& p) {
                        // Brush 4 (width 8) is passed first. Naming the artist again without a new
                        // round must leave both pads with the same width for the freehand stroke.
                        p.artist.BrushClick(4);
                        p.pass();
                        p.newArtist();
                        p.drag({100, 100}, {200, 100});
                    },
                    {150, 102}}));

// Random sequences of every action the artist can take, one pad replayed into
// the other after each step. A fixed seed, so a failure comes back the same.
TEST_F(TwoPads, AgreeAfterEveryStepOfRandomSequences)
{
    // A fixed seed makes every run roll the same sequences.
    std::mt19937 dice(20261217);
    // uniform_int_distribution includes both bounds, so roll(0, 6) picks any of the seven tools.
    const auto roll = [&dice](int low, int high) { return std::uniform_int_distribution<int>(low, high)(dice); };
    // Points may lie up to 20 pixels beyond each edge of the pad, so clipping is exercised too.
    const auto somewhere = [&roll] { return QPointF(roll(-20, kPadWidth + 20), roll(-20, kPadHeight + 20)); };
    constexpr ToolKey kTools[] = {ToolKey::Eraser, ToolKey::Freehand, ToolKey::Line, ToolKey::Box,
                                  ToolKey::Circle, ToolKey::Flood,    ToolKey::Spray};
    // 25 sequences of 40 steps each: 1000 comparisons, each after a pass.
    for (int sequence = 0; sequence < 25; ++sequence) {
        QStringList steps;
        for (int step = 0; step < 40; ++step) {
            // Rolls 0 to 6 pick one action each; 7, 8 and 9 fall to the default, so about three
            // steps in ten are drags.
            switch (roll(0, 9)) {
            case 0:
                artist.ToolClick(kTools[roll(0, 6)]);
                steps << QStringLiteral("tool %1").arg(ToolKeyName(artist.controls().tool));
                break;
            case 1:
                artist.BrushClick(roll(1, kBrushCount));
                steps << QStringLiteral("brush %1").arg(artist.controls().pressedBrush);
                break;
            case 2:
                artist.PalettePress(roll(0, kPaletteSize - 1));
                steps << QStringLiteral("colour %1").arg(artist.controls().selectedPalette);
                break;
            case 3:
                artist.ToolClick(ToolKey::FillType);
                steps << QStringLiteral("fill type");
                break;
            case 4:
                artist.ToolClick(ToolKey::Undo);
                steps << QStringLiteral("undo");
                break;
            case 5:
                artist.ToolClick(ToolKey::Clear);
                steps << QStringLiteral("clear");
                break;
            case 6:
                // Passing before the round or artist change delivers the old frames first, as the
                // server would.
                pass();
                if (roll(0, 1) == 0) {
                    newRound();
                    steps << QStringLiteral("new round");
                } else {
                    newArtist();
                    steps << QStringLiteral("named the artist");
                }
                break;
            default: {
                // A press, a few moves and the release of the current tool.
                const QPointF from = somewhere();
                artist.PointerMove(NoButton, from.x(), from.y());
                artist.PointerPress(LeftButton, from.x(), from.y());
                QPointF to = from;
                for (int moves = roll(1, 3); moves > 0; --moves) {
                    to = somewhere();
                    artist.PointerMove(LeftButton, to.x(), to.y());
                }
                artist.PointerRelease(LeftButton, to.x(), to.y());
                steps << QStringLiteral("drag %1,%2 to %3,%4").arg(from.x()).arg(from.y()).arg(to.x()).arg(to.y());
            }
            }
            // After every step the receiver must show exactly the artist's picture. The failure
            // message lists the steps of this sequence so far.
            pass();
            ASSERT_EQ(artist.image(), receiver.session.pad().image())
                << "sequence " << sequence << ", after: " << steps.join(QStringLiteral("; ")).toStdString();
        }
    }
}

// What the artist draws with every tool and colour arrives pixel for pixel
// on a receiver (spray apart, whose points each client picks itself).
TEST_F(Replay, ArtistAndReceiverPadsAgree)
{
    joinRoomOfTwo();
    DrawingPad& artist = pad();
    // The stroke has a middle move at the start's y, so freehand chains two segments and the other
    // tools take the last dragged point.
    const auto stroke = [&](ToolKey tool, QPointF from, QPointF to) {
        artist.ToolClick(tool);
        artist.PointerMove(NoButton, from.x(), from.y());
        artist.PointerPress(LeftButton, from.x(), from.y());
        artist.PointerMove(LeftButton, (from.x() + to.x()) / 2, from.y());
        artist.PointerMove(LeftButton, to.x(), to.y());
        artist.PointerRelease(LeftButton, to.x(), to.y());
    };
    // Each brush gets its own band, 60 pixels apart (brush 1 at y = 60), and palette entry brush ×
    // 5.
    for (int brush = 1; brush <= kBrushCount; ++brush) {
        artist.BrushClick(brush);
        artist.PalettePress(brush * 5);
        const double y = brush * 60;
        stroke(ToolKey::Freehand, {10, y}, {80, y + 20});
        stroke(ToolKey::Line, {90, y}, {160, y + 40});
        stroke(ToolKey::Box, {170, y}, {220, y + 40});
        stroke(ToolKey::Circle, {230, y}, {300, y + 40});
        // The fill type is toggled once per brush, so the second box and circle alternate between
        // solid and hollow from band to band.
        artist.ToolClick(ToolKey::FillType);
        stroke(ToolKey::Box, {310, y}, {350, y + 30});
        stroke(ToolKey::Circle, {360, y}, {420, y + 30});
        stroke(ToolKey::Eraser, {20, y}, {60, y + 10});
        stroke(ToolKey::Flood, {430, y + 5}, {430, y + 5});
    }
    artist.PalettePress(23);
    stroke(ToolKey::Flood, {200, 5}, {200, 5});

    // Replay everything the artist sent on a second client.
    SessionFixture receiver;
    receiver.logIn(100000);
    // Every frame the artist sent must be a drawing command, since the test asserts each one has a
    // draw code.
    for (const Frame& frame : transport.sentFrames()) {
        const auto code = FindDrawCode(frame.command);
        ASSERT_TRUE(code.has_value());
        receiver.feed(BuildFrame(frame.command, RelayDrawData(*code, 100001, frame.data)));
    }
    // After the replay the receiver's picture and pen colour must match the artist's exactly.
    EXPECT_EQ(receiver.session.pad().image(), artist.image());
    EXPECT_EQ(receiver.session.pad().pen().penColour, artist.pen().penColour);
}

} // namespace
