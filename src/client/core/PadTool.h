#pragma once
// A drawing tool of the pad: one small state machine that turns a pointer
// drag into drawing operations, previews and drawing commands. The pad hands
// every press, move and release of the left or middle button to the current
// tool; the tool draws through the pad it is given and says what it changed.

#include "shared/Drawing.h"

#include <QColor>
#include <QLineF>
#include <QRect>
#include <QRectF>

#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>

class QImage;
class QPainter;

namespace dv {
class RandomSource;
}

namespace dv::client {

struct PenState;

// The tool bar's buttons in their order, each with its key; Eraser..Spray
// form the tool group, whose buttons choose a PadTool.
#define DV_TOOL_BUTTONS(X)                                                                   \
    X(Clear, "CLEAR")                                                                        \
    X(Eraser, "ERASER")                                                                      \
    X(Freehand, "FREEHAND")                                                                  \
    X(Line, "LINE")                                                                          \
    X(Box, "BOX")                                                                            \
    X(Circle, "CIRCLE")                                                                      \
    X(Flood, "FLOOD")                                                                        \
    X(Spray, "SPRAY")                                                                        \
    X(Undo, "UNDO")                                                                          \
    X(FillType, "FILLTYPE")

#define DV_TOOL_KEY(key, name) key,
enum class ToolKey { DV_TOOL_BUTTONS(DV_TOOL_KEY) };
#undef DV_TOOL_KEY
#define DV_TOOL_NAME(key, name) name,
inline constexpr const char* kToolKeyNames[] = {DV_TOOL_BUTTONS(DV_TOOL_NAME)};
#undef DV_TOOL_NAME
inline constexpr int kToolButtonCount = int(std::size(kToolKeyNames));
// "CLEAR", "ERASER", ...
inline const char* ToolKeyName(ToolKey key)
{
    return kToolKeyNames[static_cast<int>(key)];
}
inline bool IsDrawingTool(ToolKey key)
{
    return key >= ToolKey::Eraser && key <= ToolKey::Spray;
}

// What a tool may do to the pad.
class ToolTarget {
public:
    virtual ~ToolTarget() = default;
    // The image, for a stroke's next segment (one painter shared by the
    // segments of a stroke) or for anything else.
    virtual QPainter& segments() = 0;
    virtual QImage& canvas() = 0;
    virtual PenState& drawingPen() = 0;
    virtual RandomSource& random() = 0;
    // Takes the undo snapshot and sends "CU", as every drawing action begins.
    virtual void snapshotAndSend() = 0;
    virtual void send(DrawCode code, std::initializer_list<double> values) = 0;
    // The flood fill as every pad does it, the pad's fill style kept.
    virtual QRect floodKeepingStyle(QPointF seed) = 0;
};

// How the pad's previews are drawn: the colours and width the bars and the
// palette give them, the same for every tool's preview.
struct PreviewStyle {
    QColor line = Qt::black;     // the line's colour
    QColor outline = Qt::black;  // the box's and the circle's outline
    QColor back = Qt::black;     // their interior, drawn when `opaque`
    bool opaque = false;
    int width = 2;
};

// A shape painted above the image; never part of it, never sent.
struct Preview {
    enum class Shape : std::uint8_t { Line, Rectangle, Ellipse };
    bool visible = false;
    Shape shape = Shape::Line;
    QLineF line{};  // Line
    QRectF box{};   // Rectangle and Ellipse
    QColor outline = Qt::black;
    int width = 1;
    bool roundPen = true;        // round caps and joins
    std::optional<QColor> back{};  // the interior, if it is drawn

    // Where it is painted, the pen's reach included.
    QRect area() const;
};

// What one pointer event did.
struct ToolStep {
    bool shown = false;  // something shown changed: the image or a preview
    QRect drawn{};       // the part of the image drawn
    bool moved = false;  // the press acted as a move there (the pointer's last place follows)
};

class PadTool {
public:
    virtual ~PadTool() = default;
    // The left or middle button went down at `at`; `last` is the pointer's
    // last place.
    virtual ToolStep press(ToolTarget& pad, QPointF last, QPointF at) = 0;
    // The pointer moved from `last` to `at`; `drawing`: exactly the left
    // button is held.
    virtual ToolStep move(ToolTarget& pad, QPointF last, QPointF at, bool drawing) = 0;
    // The left or middle button went up at `at`.
    virtual ToolStep release(ToolTarget& pad, QPointF at) = 0;
    // Ends a drag without drawing it; true when that hid a preview.
    virtual bool cancel() { return false; }
    // A button of the tool bar was clicked: this tool's own or another.
    virtual void chosen(bool /*thisTool*/) {}
    // The tool's preview, shown or not, in the pad's preview style.
    virtual Preview preview(const PreviewStyle& /*style*/) const { return {}; }
    // Whether the preview is shown (asked at every change of the pad, so it
    // costs no more than a look).
    bool previewShown() const { return m_previewShown; }

protected:
    void showPreview(bool shown) { m_previewShown = shown; }
    // True when the preview was shown.
    bool hidePreview() { return std::exchange(m_previewShown, false); }

private:
    bool m_previewShown = false;
};

// The tool a button of the tool group chooses; none for the other buttons.
std::unique_ptr<PadTool> MakePadTool(ToolKey key);

} // namespace dv::client
