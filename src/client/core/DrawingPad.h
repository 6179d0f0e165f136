#pragma once
// The drawing pad's model: the persistent image, the pen state, the undo
// snapshot `picUndo`, the tools, the brushes, the palette selection and the
// clear confirmation. The pad widget and the tool bars only show this state
// and pass pointer events and clicks in.
//
// How the tools work: a press, the moves and the release of one pointer
// drag form one action.
//   Stroke  freehand, spray, eraser: the press takes the undo snapshot and
//           acts as a left-button move; every left-button move draws one
//           segment, burst or dab and sends it; the release does nothing.
//   Drag    line, box, circle: the press shows a preview, left-button moves
//           reshape it, the release draws the shape and sends it.
//   Fill    the release fills.
// The right button never acts; the middle button presses and releases like
// the left but its moves draw nothing. Every move updates OldX and OldY.
// Switching the pad off, clearing it and resetting the tools end a drag
// without drawing it (CancelDrag).
//
// The pen state is also the one the replay draws with, and a receiver learns
// of it only from the frames sent. So a local action changes it only as the
// replay of what it sends would (a tool click leaves the fill colour alone, a
// flood fill sets back the style the pad had), and every pad keeps the
// artist's picture.
// Each drawing command goes to `send` in the same event that drew it; the
// owner decides whether it reaches the wire. The replay of other players'
// commands calls the same operations (Replay).

#include "client/core/PadOperations.h"

#include "shared/Constants.h"
#include "shared/Drawing.h"
#include "shared/Timer.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace dv::client {

// The tool bar's buttons in their order; Eraser..Spray form the tool group.
enum class ToolKey { Clear, Eraser, Freehand, Line, Box, Circle, Flood, Spray, Undo, FillType };
inline constexpr int kToolButtonCount = 10;
const char* ToolKeyName(ToolKey key);  // "CLEAR", "ERASER", ...
inline bool IsDrawingTool(ToolKey key)
{
    return key >= ToolKey::Eraser && key <= ToolKey::Spray;
}

// Brush bar positions 1-4 and their widths.
inline constexpr int kBrushCount = 4;
inline constexpr int kBrushWidths[kBrushCount] = {1, 2, 4, 8};
inline constexpr int kMediumBrush = 2;

// Pictures of the fill-type button in the image list.
inline constexpr int kPictureHollow = 10;
inline constexpr int kPictureSolid = 11;

enum PointerButton : std::uint8_t { NoButton = 0, LeftButton = 1, RightButton = 2, MiddleButton = 4 };
using PointerButtons = std::uint8_t;

// The previews painted above the image; never part of it, never sent.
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
    static constexpr int kSize = 23;
    bool visible = false;
    double left = 0, top = 0;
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

class DrawingPad {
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
    const LinePreview& LineTool() const { return m_line; }
    const ShapePreview& BoxTool() const { return m_box; }
    const ShapePreview& CircleTool() const { return m_circle; }
    const EraserPreview& EraserTool() const { return m_eraser; }
    double OldX() const { return m_oldX; }
    double OldY() const { return m_oldY; }
    Timer& tmrClearMessage() { return *m_clearTimer; }

    // Told after anything shown changed: the image, a preview or a control.
    // `area` is the part of the pad (in pad pixels) whose picture changed,
    // the image or the previews above it (both the old and the new place of
    // a preview that moved); empty when only controls changed.
    std::function<void(const QRect& area)> changed;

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
    void Emit(DrawCode code, std::initializer_list<double> values = {});
    void SnapshotAndSend();
    void SelectPalette(int index, bool moveLinePreview);
    QRect FloodKeepingStyle(QPointF seed);
    void SetFillStyle(FillStyle style);
    void SetPreviewWidths(int width);
    // Tells `changed`: `drawn` (what the image took) with the previews'
    // area as last told and as it is now.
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
    LinePreview m_line;
    ShapePreview m_box;
    ShapePreview m_circle;
    EraserPreview m_eraser;
    QRect m_toldPreviewArea;
    double m_oldX = 0, m_oldY = 0;
    double m_dragStartX = 0, m_dragStartY = 0;
    std::unique_ptr<Timer> m_clearTimer;
    mutable QPainter m_segmentPainter;  // after the image: it ends before the image goes
};

} // namespace dv::client
