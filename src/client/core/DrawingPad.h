#pragma once
// The drawing pad's model: the persistent image, the pen state, the undo
// snapshot `picUndo`, the tools, the brushes, the palette selection and the
// clear confirmation. The pad widget and the tool bars only show this state
// and pass pointer events and clicks in.
//
// Each tool is a small state machine of its own (PadTool.h, PadTools.cpp):
// the pad hands the current tool every press, move and release of the left
// or middle button, and tracks the pointer's last place (OldX, OldY) for it.
// The right button never acts; the middle button presses and releases like
// the left but its moves draw nothing. Switching the pad off, clearing it and
// resetting the tools end a drag without drawing it (CancelDrag).
//
// The pen state is also the one the replay draws with, and a receiver learns
// of it only from the frames sent. So a local action changes it only as the
// replay of what it sends would (a tool click leaves the fill colour alone, a
// flood fill sets back the style the pad had), and every pad keeps the
// artist's picture.
// Each drawing command goes to `send` in the same event that drew it; the
// owner decides whether it reaches the wire. The replay of other players'
// commands calls the same operations (Replay). What changed on the pad goes
// to its view (PadView), if it has one.

#include "client/core/PadOperations.h"
#include "client/core/PadTool.h"

#include "shared/Constants.h"
#include "shared/Drawing.h"
#include "shared/Timer.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

namespace dv::client {

// Brush bar positions 1-4 and their widths.
inline constexpr int kBrushCount = 4;
inline constexpr int kBrushWidths[kBrushCount] = {1, 2, 4, 8};
inline constexpr int kMediumBrush = 2;

// Pictures of the fill-type button in the image list.
inline constexpr int kPictureHollow = 10;
inline constexpr int kPictureSolid = 11;

enum PointerButton : std::uint8_t { NoButton = 0, LeftButton = 1, RightButton = 2, MiddleButton = 4 };
using PointerButtons = std::uint8_t;

// The previews of the line, box, circle and eraser tools, as LineTool,
// BoxTool, CircleTool and EraserTool give them.
struct LinePreview {
    bool visible = false;
    QPointF start, end;
    QColor colour = Qt::black;
    int width = 2;
};
struct ShapePreview {  // BoxTool and CircleTool
    bool visible = false;
    double left = 0, top = 0, width = 0, height = 0;
    QColor outline = Qt::black;
    QColor back = Qt::black;
    bool opaque = false;  // the interior is drawn when the fill style is solid
    int outlineWidth = 2;
};
struct EraserPreview {
    bool visible = false;
    double left = 0, top = 0;
};

// What the pad shows, told after anything shown changed: the image, a
// preview or a control. `area` is the part of the pad (in pad pixels) whose
// picture changed, the image or the previews above it (both the old and the
// new place of a preview that moved); empty when only controls changed.
class PadView {
public:
    virtual ~PadView() = default;
    virtual void padChanged(const QRect& area) = 0;
};

// What the bars and the palette show.
struct PadControls {
    ToolKey tool = ToolKey::Freehand;                    // the `tbrTools` tag
    std::optional<ToolKey> pressedTool = ToolKey::Freehand;  // the pressed button of the group
    bool fillTypePressed = false;
    int fillTypePicture = kPictureHollow;
    int pressedBrush = kMediumBrush;  // 0: all released
    int selectedPalette = 0;
    QColor currentColour = Qt::black;      // `labColour`'s back colour
    std::int32_t indicatorTextColour = 0;  // `labColour`'s text colour, what "CC" carries
    bool customColourNoticeShown = false;
    bool clearMessageVisible = false;

    bool operator==(const PadControls&) const = default;
};

class DrawingPad final : private ToolTarget {
public:
    using Send = std::function<void(const DrawCommand&)>;
    // `send` receives every command the local user's actions produce.
    DrawingPad(TimerFactory& timers, RandomSource& random, Send send);

    // ---- what the widgets show ----
    const QImage& image() const { return Canvas(); }
    // The image for the screen, read in place without ending a stroke's
    // painter (it writes each segment through at once): a repaint between two
    // segments would otherwise cost the next one a new painter.
    const QImage& imageOnScreen() const { return m_image; }
    const QImage& picUndo() const { return m_undo; }
    const PenState& pen() const { return m_pen; }
    const PadControls& controls() const { return m_controls; }
    LinePreview LineTool() const;
    ShapePreview BoxTool() const { return ShapeOf(ToolKey::Box); }
    ShapePreview CircleTool() const { return ShapeOf(ToolKey::Circle); }
    EraserPreview EraserTool() const;
    // Calls `paint` with each preview shown, in the tool bar's order.
    template <typename Paint>
    void PaintPreviews(Paint&& paint) const
    {
        for (const auto& tool : m_tools)
            if (tool && tool->previewShown())
                paint(tool->preview(m_previewStyle));
    }
    double OldX() const { return m_oldX; }
    double OldY() const { return m_oldY; }
    Timer& tmrClearMessage() { return *m_clearTimer; }

    // The view told of every change; none: nobody is shown the pad.
    void setView(PadView* view) { m_view = view; }
    PadView* view() const { return m_view; }

    // ---- pointer events, in pad pixels ----
    void PointerPress(PointerButton button, double x, double y);
    void PointerMove(PointerButtons held, double x, double y);
    void PointerRelease(PointerButton button, double x, double y);

    // ---- bars and palette ----
    void ToolClick(ToolKey key);
    void BrushClick(int position);  // 1-4
    void PalettePress(int index);
    // After the colour dialog set the current colour. True the first time in
    // the run (the player is told nobody else sees it; nothing is sent),
    // later ones send "CC".
    bool CustomColourChosen(const QColor& colour);
    void ResetDrawingTools();
    // Ends a line, box or circle drag without drawing or sending it: the pad
    // was switched off, cleared or its tools reset, so the drag's release may
    // never reach the pad.
    void CancelDrag();

    // ---- undo, clear, pictures ----
    void CreateUndoBuffer();
    void Undo();
    void ClearClicked();
    void DisplayClearMessage();
    // Plain white, without a snapshot (the game display's "clear the pad").
    void Clear();
    // The picture at its own size at the top-left corner, cut at the edges;
    // no snapshot, nothing sent.
    void ShowPicture(const QImage& picture);

    // ---- replay of a relayed command ----
    void Replay(const DrawCommand& command);

private:
    // What the tools draw through.
    QPainter& segments() override { return Segments(); }
    QImage& canvas() override { return Canvas(); }
    PenState& drawingPen() override { return m_pen; }
    RandomSource& random() override { return m_random; }
    void snapshotAndSend() override { SnapshotAndSend(); }
    void send(DrawCode code, std::initializer_list<double> values) override { Emit(code, values); }
    QRect floodKeepingStyle(QPointF seed) override { return FloodKeepingStyle(seed); }

    PadTool* CurrentTool() const { return m_tools[std::size_t(m_controls.tool)].get(); }
    // Tells every tool which button of the bar was clicked.
    void ChooseTool(ToolKey key);
    ShapePreview ShapeOf(ToolKey key) const;
    void Emit(DrawCode code, std::initializer_list<double> values = {});
    void SnapshotAndSend();
    void SelectPalette(int index, bool moveLinePreview);
    QRect FloodKeepingStyle(QPointF seed);
    void SetFillStyle(FillStyle style);
    void SetPreviewWidths(int width);
    // Tells the view: `drawn` (what the image took) with the previews' area
    // as last told and as it is now.
    void Changed(const QRect& drawn = {});
    // Where the visible previews are painted, their pens' reach included.
    QRect PreviewArea() const;
    // A stroke's segments share one painter on the image (beginning a painter
    // costs as much as drawing a short segment); every other use of the image,
    // from inside or out, goes through Canvas, which ends that painter first.
    QPainter& Segments();
    QImage& Canvas() const;

    // The replay of each code: Replay<step> as the list of drawing codes names it.
    void ReplayClear(const DrawCommand&);
    void ReplaySnapshot(const DrawCommand&);
    void ReplayUndo(const DrawCommand&);
    void ReplaySegment(const DrawCommand&);
    void ReplayEllipse(const DrawCommand&);
    void ReplayRectangle(const DrawCommand&);
    void ReplayEraser(const DrawCommand&);
    void ReplaySpray(const DrawCommand&);
    void ReplayFlood(const DrawCommand&);
    void ReplayFillType(const DrawCommand&);
    void ReplayWidth(const DrawCommand&);
    void ReplayPalette(const DrawCommand&);
    void ReplayIndicatorColour(const DrawCommand&);

    RandomSource& m_random;
    Send m_send;
    mutable QImage m_image = BlankPadImage();
    QImage m_undo = BlankPadImage();
    PenState m_pen;
    PadControls m_controls;
    std::array<std::unique_ptr<PadTool>, kToolButtonCount> m_tools;  // by ToolKey; none for clear, undo, fill type
    PreviewStyle m_previewStyle;
    PadView* m_view = nullptr;
    QRect m_toldPreviewArea;
    double m_oldX = 0, m_oldY = 0;
    std::unique_ptr<Timer> m_clearTimer;
    mutable QPainter m_segmentPainter;  // after the image: it ends before the image goes
};

} // namespace dv::client
