// The pad, the tool and brush bars, the palette and the picture menu of the
// real main window, driven by real mouse events.

#include "PadTestKit.h"

#include "client/core/ClientTexts.h"
#include "client/core/Palette.h"

#include "shared/Drawing.h"
#include "shared/Frame.h"

#include <QFile>
#include <QPaintEvent>
#include <QRegularExpression>
#include <QScreen>
#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace dv;
using namespace dv::client;
using namespace dv::client::testing;

namespace {

const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kWhite = qRgb(255, 255, 255);

TEST(PadWindow, ToolsDrawWhatTheMouseDoes)
{
    TestClient client;
    wMain& w = client.main();
    PadMouse mouse(w);
    EXPECT_EQ(w.picPad->size(), QSize(511, 322));

    // Freehand from a press and two moves.
    mouse.drag({20, 20}, {60, 20});
    EXPECT_EQ(PadImage(client).pixel(40, 20), kBlack);

    // A box: the tool's button, the huge brush and a solid fill.
    mouse.clickButton("BOX");
    EXPECT_EQ(w.tbrTools->property("tag").toString(), "BOX");
    mouse.clickButton("HUGEBRUSH");
    mouse.clickButton("FILLTYPE");
    QAction* fillType = w.tbrTools->findChild<QAction*>(QStringLiteral("FILLTYPE"));
    EXPECT_TRUE(fillType->isChecked());
    EXPECT_EQ(fillType->property("picture").toString(), "FILLTYPE_SOLID");
    QTest::mouseClick(w.labPalette[21], Qt::RightButton);  // any button picks a colour
    EXPECT_EQ(w.labPalette[21]->frameStyle(), int(QFrame::Box));
    EXPECT_EQ(w.labPalette[0]->frameStyle(), int(QFrame::NoFrame));
    EXPECT_EQ(w.labColour->palette().color(QPalette::Window), PaletteColours[21]);

    mouse.move({100, 100});
    mouse.press({100, 100});
    mouse.move({200, 150});
    EXPECT_TRUE(client.session().pad().BoxTool().visible);
    EXPECT_EQ(PadImage(client).pixel(150, 125), kWhite);  // the preview is not part of the image
    mouse.release({200, 150});
    EXPECT_FALSE(client.session().pad().BoxTool().visible);
    EXPECT_EQ(PadImage(client).pixel(150, 125), PaletteColours[21].rgb());

    // The right button never draws.
    mouse.clickButton("FREEHAND");
    const QImage before = PadImage(client);
    mouse.press({300, 50}, Qt::RightButton);
    mouse.move({350, 60});
    mouse.release({350, 60}, Qt::RightButton);
    EXPECT_EQ(PadImage(client), before);

    // Clear takes two clicks.
    mouse.clickButton("CLEAR");
    EXPECT_TRUE(w.labClearMessage[0]->isVisibleTo(&w));
    EXPECT_TRUE(w.labClearMessage[1]->isVisibleTo(&w));
    EXPECT_EQ(w.labClearMessage[1]->y() - w.labClearMessage[0]->y(), 12);
    mouse.clickButton("CLEAR");
    EXPECT_FALSE(w.labClearMessage[0]->isVisibleTo(&w));
    EXPECT_EQ(PadImage(client).pixel(150, 125), kWhite);
    mouse.clickButton("UNDO");
    EXPECT_EQ(PadImage(client).pixel(150, 125), PaletteColours[21].rgb());
}

TEST(PadWindow, DisabledPadTakesNoStrokes)
{
    TestClient client;
    wMain& w = client.main();
    w.picPad->setEnabled(false);
    PadMouse(w).drag({20, 20}, {60, 20});
    EXPECT_EQ(PadImage(client).pixel(40, 20), kWhite);
}

// A line, box or circle drag whose release never comes to the pad: switching
// the pad off, clearing it or resetting the tools ends the drag, and neither
// the preview nor the shape is left behind.
TEST(PadWindow, DragCutShortLeavesNoRubberBand)
{
    const struct {
        const char* cut;
        std::function<void(ClientSession&)> act;
    } cuts[] = {
        {"switched off", [](ClientSession& s) { s.room().SetArtist(424242); }},
        {"cleared", [](ClientSession& s) { s.padLink().ClearPad(); }},
        {"tools reset", [](ClientSession& s) { s.padLink().ResetDrawingTools(); }},
    };
    for (const char* tool : {"LINE", "BOX", "CIRCLE"}) {
        for (const auto& cut : cuts) {
            TestClient client;
            wMain& w = client.main();
            DrawingPad& pad = client.session().pad();
            PadMouse mouse(w);
            mouse.clickButton(tool);
            mouse.move({100, 100});
            mouse.press({100, 100});
            mouse.move({200, 150});
            ASSERT_TRUE(pad.LineTool().visible || pad.BoxTool().visible || pad.CircleTool().visible);

            cut.act(client.session());
            client.session().room().SetArtist(0); // the pad on again, the button still held
            mouse.release({200, 150});
            const std::string what = std::string(tool) + ", " + cut.cut;
            EXPECT_FALSE(pad.LineTool().visible || pad.BoxTool().visible || pad.CircleTool().visible) << what;
            EXPECT_EQ(PadImage(client), BlankPadImage()) << what;
            const QImage shown = w.picPad->grab().toImage();
            EXPECT_EQ(shown.pixel(PadWidget::kFrame + 150, PadWidget::kFrame + 100), kWhite) << what;
            EXPECT_EQ(shown.pixel(PadWidget::kFrame + 150, PadWidget::kFrame + 125), kWhite) << what;
        }
    }
}

// Records the paint events of the widgets it watches.
class PaintRecorder : public QObject {
public:
    void watch(QWidget* widget) { widget->installEventFilter(this); }
    void clear()
    {
        regions.clear();
        count.clear();
    }
    std::map<QObject*, QRegion> regions;
    std::map<QObject*, int> count;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            regions[watched] += static_cast<QPaintEvent*>(event)->region();
            ++count[watched];
        }
        return false;
    }
};

// A shown main window whose first paint is over.
void ShowAndSettle(wMain& w)
{
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Whatever is still to paint goes in the same pass as this.
    PaintRecorder first;
    first.watch(w.picPad);
    w.picPad->update();
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.count[w.picPad] > 0; }, kWaitMs));
}

// What the window's backing store holds where the pad's image is shown:
// the pixels as painted, part by part, not a fresh paint of the whole.
QImage ShownPad(wMain& w)
{
    const QPoint at = w.picPad->mapTo(&w, QPoint(PadWidget::kFrame, PadWidget::kFrame));
    return w.screen()
        ->grabWindow(w.winId(), at.x(), at.y(), kPadWidth, kPadHeight)
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// A freehand step repaints the few pixels it drew, not the whole pad; what
// the window shows after strokes and dragged previews is still the picture.
TEST(PadWindow, DrawingRepaintsOnlyWhatChanged)
{
    TestClient client;
    wMain& w = client.main();
    ShowAndSettle(w);
    PadMouse mouse(w);
    PaintRecorder paints;
    paints.watch(w.picPad);

    const auto painted = [&](QPoint padPixel) {
        return paints.regions[w.picPad].contains(padPixel + QPoint(PadWidget::kFrame, PadWidget::kFrame));
    };

    mouse.move({100, 100});
    mouse.press({100, 100});
    ASSERT_TRUE(QTest::qWaitFor([&] { return painted(QPoint(100, 100)); }, kWaitMs));
    paints.clear();
    mouse.move({104, 103});
    ASSERT_TRUE(QTest::qWaitFor([&] { return painted(QPoint(102, 101)); }, kWaitMs));
    const QRect repainted = paints.regions[w.picPad].boundingRect().translated(-PadWidget::kFrame, -PadWidget::kFrame);
    EXPECT_TRUE(repainted.contains(QRect(100, 100, 5, 4))) << repainted.x() << "," << repainted.y();
    EXPECT_LE(repainted.width() * repainted.height(), 20 * 20)
        << repainted.width() << " x " << repainted.height() << " repainted for a step of 4 x 3";
    mouse.release({104, 103});

    // Wide strokes, then a box, a line and a circle dragged about, each place
    // of the preview painted before it moves on, then released.
    const auto paintedAgain = [&] {
        paints.clear();
        ASSERT_TRUE(QTest::qWaitFor([&] { return paints.count[w.picPad] > 0; }, kWaitMs));
    };
    mouse.clickButton("HUGEBRUSH");
    mouse.drag({20, 300}, {480, 10});
    mouse.drag({0, 0}, {506, 317});
    for (const char* tool : {"BOX", "LINE", "CIRCLE"}) {
        mouse.clickButton(tool);
        mouse.move({200, 200});
        mouse.press({200, 200});
        for (const QPoint to : {QPoint(400, 300), QPoint(50, 20), QPoint(300, 120)}) {
            mouse.move(to);
            paintedAgain();
        }
        mouse.release({300, 120});
        paintedAgain();
    }
    mouse.clickButton("FREEHAND");
    paints.clear();
    mouse.drag({300, 10}, {310, 15});
    ASSERT_TRUE(QTest::qWaitFor([&] { return painted(QPoint(305, 12)); }, kWaitMs));
    const QImage shown = ShownPad(w);
    ASSERT_EQ(shown.size(), PadImage(client).size());
    EXPECT_TRUE(shown == PadImage(client));
}

// A replayed colour, brush, fill type or indicator colour that leaves the
// palette's selection as it was touches no palette cell; a new selection
// touches only the two cells whose frame changes.
TEST(PadWindow, ReplayedControlsRepaintOnlyThePaletteCellsThatChange)
{
    TestClient client;
    wMain& w = client.main();
    ShowAndSettle(w);
    PaintRecorder paints;
    for (QLabel* cell : w.labPalette)
        paints.watch(cell);
    paints.watch(w.labColour);
    const auto replay = [&](DrawCode code, std::initializer_list<double> values) {
        DrawCommand command;
        command.code = code;
        std::copy(values.begin(), values.end(), command.values.begin());
        client.session().OnDataArrival(
            BuildFrame(DrawSpec(code).wordView(), RelayDrawData(code, 100000, EncodeDrawData(command))));
    };
    const auto cellsPainted = [&] {
        QList<int> painted;
        for (int i = 0; i < w.labPalette.size(); ++i)
            if (paints.count[w.labPalette[i]] > 0)
                painted.append(i);
        return painted;
    };

    replay(DrawCode::DW, {1, 1});
    replay(DrawCode::FT, {0});
    replay(DrawCode::PA, {0});  // the cell already selected
    replay(DrawCode::CC, {255});
    // The indicator's new text colour is painted in the same pass as any cell.
    ASSERT_TRUE(QTest::qWaitFor([&] { return paints.count[w.labColour] > 0; }, kWaitMs));
    EXPECT_EQ(cellsPainted(), QList<int>());
    EXPECT_EQ(client.session().pad().pen().penWidth, 1);

    paints.clear();
    replay(DrawCode::PA, {5});
    ASSERT_TRUE(QTest::qWaitFor([&] { return paints.count[w.labColour] > 0; }, kWaitMs));
    EXPECT_EQ(cellsPainted(), QList<int>({0, 5}));
    EXPECT_EQ(w.labPalette[5]->frameStyle(), int(QFrame::Box));
    EXPECT_EQ(w.labPalette[0]->frameStyle(), int(QFrame::NoFrame));
}

TEST(PadWindow, ClickingThePressedToolOrBrushKeepsItPressed)
{
    TestClient client;
    wMain& w = client.main();
    PadMouse mouse(w);
    for (const char* key : {"FREEHAND", "MEDIUMBRUSH", "BOX", "BOX", "LARGEBRUSH", "LARGEBRUSH"}) {
        mouse.clickButton(key);
        QAction* action = w.fraToolsPalette->findChild<QAction*>(QLatin1String(key));
        EXPECT_TRUE(action->isChecked()) << key;
    }
    EXPECT_EQ(w.tbrTools->property("tag").toString(), "BOX");
    EXPECT_EQ(client.session().pad().pen().penWidth, 4);
}

TEST(PadWindow, PicturesLoadOnlyOntoAPadThatIsOn)
{
    ScriptedServer server;
    TestClient client;
    wMain& w = client.main();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    client.app->connection.setPort(server.port());
    const QString picture = client.dir.filePath(QStringLiteral("picture.bmp"));
    QImage dots(4, 4, QImage::Format_RGB32);
    dots.fill(Qt::red);
    ASSERT_TRUE(dots.save(picture, "BMP"));

    // Offline the pad is on: Ctrl+L asks for a file (cancelled here).
    QTest::keyClick(&w, Qt::Key_L, Qt::ControlModifier);
    ASSERT_EQ(client.dialogs.fileRequests.size(), 1);
    // While the connection is being made the pad is off, and so is Ctrl+L.
    client.session().ConnectToServer("127.0.0.1");
    ASSERT_FALSE(w.picPad->isEnabled());
    QTest::keyClick(&w, Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(client.dialogs.fileRequests.size(), 1);

    // A file chosen while the login ended is not loaded: in the room the
    // others would never see it.
    ASSERT_TRUE(server.waitFor(kClientGreeting));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.mLOADIMAGE->isEnabled(); }, kWaitMs));
    client.dialogs.files.push_back(picture);
    client.dialogs.whileChoosing = [&] {
        server.send(msg::Build(msg::s2c::Greeting, {"099"}));
        (void)server.waitFor("USER");
        server.send(msg::Build(msg::s2c::UserOk, {"100001"}));
        (void)server.waitFor("PASS");
        server.send(msg::Build(msg::s2c::PassOk, {"Hi", "Den", "-", "1", "10"}));
        (void)server.waitFor("ULISTREQ");
        server.sendAll(msg::BuildGroups(msg::s2c::UList, {{"100000", "@Host", "0", "0"}, {"100001", "Painter", "0", "0"}}));
        server.send(msg::Build(msg::s2c::UListEnd));
        (void)QTest::qWaitFor([&] { return client.session().phase() == ConnectionPhase::InRoom; }, kWaitMs);
    };
    w.mLOADIMAGE->trigger();
    ASSERT_EQ(client.session().phase(), ConnectionPhase::InRoom);
    EXPECT_EQ(PadImage(client), BlankPadImage());
    EXPECT_FALSE(client.lastLine().contains(QStringLiteral("Loaded picture")));
}

TEST(PadWindow, PicturesThroughTheMenuAndTheDialogs)
{
    TestClient client;
    wMain& w = client.main();
    PadMouse(w).drag({20, 20}, {60, 20});

    const QString path = client.dir.filePath(QStringLiteral("saved.gif"));
    client.dialogs.files.push_back(path);
    w.mSAVEIMAGE->trigger();
    ASSERT_EQ(client.dialogs.fileRequests.size(), 1);
    const Dialogs::FileRequest save = client.dialogs.fileRequests[0];
    EXPECT_EQ(save.mode, Dialogs::FileMode::Save);
    EXPECT_EQ(save.title, "Enter filename for image...");
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Doodlevox\\d{6}\\.bmp$")).match(save.initialName).hasMatch())
        << save.initialName.toStdString();
    EXPECT_EQ(save.filter, "All files...");
    EXPECT_EQ(client.lastLine(), QStringLiteral("<SYSTEM>: Picture saved as ") + path);
    EXPECT_EQ(w.mSAVEIMAGE->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));

    w.mLOADIMAGE->trigger();  // cancelled: nothing happens
    EXPECT_EQ(client.lastLine(), QStringLiteral("<SYSTEM>: Picture saved as ") + path);

    PadMouse(w).clickButton("CLEAR");
    PadMouse(w).clickButton("CLEAR");
    client.dialogs.files.push_back(path);
    w.mLOADIMAGE->trigger();
    EXPECT_EQ(client.dialogs.fileRequests.last().mode, Dialogs::FileMode::Open);
    EXPECT_EQ(client.dialogs.fileRequests.last().title, "Select image to load...");
    EXPECT_EQ(client.lastLine(), QStringLiteral("<SYSTEM>: Loaded picture ") + path);
    EXPECT_EQ(PadImage(client).pixel(40, 20), kBlack);
}

TEST(PadWindow, CustomColourNoticeComesOnce)
{
    TestClient client;
    wMain& w = client.main();
    const QColor teal(0, 128, 128);
    client.dialogs.colours = {teal, teal};
    QTest::mouseClick(w.labColour, Qt::LeftButton);
    EXPECT_EQ(client.lastLine(), QStringLiteral("<SYSTEM>: Note that other users will not see the newly selected colour."));
    EXPECT_EQ(w.labColour->palette().color(QPalette::Window), teal);
    const int lines = client.session().chat().transcript().lineCount();
    QTest::mouseClick(w.labColour, Qt::LeftButton);
    EXPECT_EQ(client.session().chat().transcript().lineCount(), lines);
    QTest::mouseClick(w.labColour, Qt::LeftButton);  // cancelled
    EXPECT_EQ(client.session().pad().pen().penColour, teal);
}

// A picture of the pad with a drawing on it (for the README).
TEST(PadWindow, Screenshot)
{
    TestClient client;
    wMain& w = client.main();
    PadMouse mouse(w);
    mouse.clickButton("LARGEBRUSH");
    QTest::mouseClick(w.labPalette[21], Qt::LeftButton);
    mouse.clickButton("CIRCLE");
    mouse.drag({150, 60}, {350, 260});
    QTest::mouseClick(w.labPalette[17], Qt::LeftButton);
    mouse.clickButton("FLOOD");
    mouse.drag({250, 160}, {250, 160});
    QTest::mouseClick(w.labPalette[12], Qt::LeftButton);
    mouse.clickButton("FREEHAND");
    mouse.drag({220, 130}, {230, 140});
    mouse.drag({270, 130}, {280, 140});
    mouse.clickButton("LINE");
    mouse.drag({210, 200}, {290, 200});
    QTest::mouseClick(w.labPalette[19], Qt::LeftButton);
    mouse.clickButton("HUGEBRUSH");
    mouse.clickButton("FREEHAND");
    mouse.drag({0, 300}, {506, 300});
    mouse.clickButton("BOX");
    mouse.drag({380, 40}, {460, 100});
    // Each shape where it was drawn, in its colour; a corner left untouched.
    const QImage pad = PadImage(client);
    const struct {
        QPoint at;
        QRgb colour;
    } expected[] = {
        {{250, 160}, PaletteColours[17].rgb()}, // inside the filled circle
        {{150, 160}, PaletteColours[21].rgb()}, // the circle's outline
        {{225, 135}, PaletteColours[12].rgb()}, // an eye
        {{250, 200}, PaletteColours[12].rgb()}, // the mouth
        {{100, 300}, PaletteColours[19].rgb()}, // the stroke across
        {{380, 70}, PaletteColours[19].rgb()},  // the box's left side
        {{420, 70}, kWhite},                    // inside the box
        {{10, 10}, kWhite},
    };
    for (const auto& e : expected)
        EXPECT_EQ(pad.pixel(e.at), e.colour) << e.at.x() << "," << e.at.y();
    Snapshot(&w, "pad");
}

} // namespace
