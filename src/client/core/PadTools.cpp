// The pad's tools, each a small state machine over one pointer drag:
//   Stroke  freehand, spray, eraser: the press takes the undo snapshot and
//           acts as a left-button move; every left-button move draws one
//           segment, burst or dab and sends it; the release does nothing.
//   Drag    line, box, circle: the press shows a preview, left-button moves
//           reshape it, the release draws the shape and sends it; a drag cut
//           short (cancel) draws nothing.
//   Fill    the release fills.
// A new tool is one more class here, its case in MakePadTool and its row in
// the tool bar's list.

#include "client/core/PadTool.h"

#include "client/core/PadOperations.h"

#include <algorithm>
#include <cmath>

namespace dv::client {

QRect Preview::area() const
{
    // Half the pen beyond the geometry, and a pixel of rounding.
    const QRectF bounds = shape == Shape::Line ? QRectF(line.p1(), line.p2()) : box;
    const double reach = width / 2.0 + 2;
    return bounds.normalized().adjusted(-reach, -reach, reach, reach).toAlignedRect();
}

namespace {

// ---- strokes ------------------------------------------------------------------

class StrokeTool : public PadTool {
public:
    ToolStep press(ToolTarget& pad, QPointF last, QPointF at) final
    {
        pad.snapshotAndSend();
        ToolStep step = move(pad, last, at, true);
        step.moved = true;
        return step;
    }
    ToolStep release(ToolTarget& /*pad*/, QPointF /*at*/) final { return {}; }
};

class FreehandTool final : public StrokeTool {
public:
    ToolStep move(ToolTarget& pad, QPointF last, QPointF at, bool drawing) override
    {
        if (!drawing)
            return {};
        const QRect drawn = DrawSegment(pad.segments(), pad.drawingPen(), last, at);
        pad.send(DrawCode::FH, {last.x(), last.y(), at.x(), at.y()});
        return {.shown = true, .drawn = drawn};
    }
};

class SprayTool final : public StrokeTool {
public:
    ToolStep move(ToolTarget& pad, QPointF /*last*/, QPointF at, bool drawing) override
    {
        if (!drawing)
            return {};
        const QRect drawn = DrawSprayBurst(pad.canvas(), pad.drawingPen(), at, pad.random());
        pad.send(DrawCode::SP, {at.x(), at.y()});
        return {.shown = true, .drawn = drawn};
    }
};

// Its outline follows the pointer while the eraser is chosen, pressed or not.
class EraserTool final : public StrokeTool {
public:
    static constexpr int kSize = 23;

    ToolStep move(ToolTarget& pad, QPointF /*last*/, QPointF at, bool drawing) override
    {
        m_corner = at - QPointF(kSize / 2.0, kSize / 2.0);
        ToolStep step{.shown = previewShown()};
        if (drawing) {
            step = {.shown = true, .drawn = DrawEraserDab(pad.canvas(), pad.drawingPen(), at)};
            pad.send(DrawCode::ER, {at.x(), at.y()});
        }
        return step;
    }
    // Any other button hides the outline, the fill-type toggle too, which
    // leaves the eraser the current tool.
    void chosen(bool thisTool) override { showPreview(thisTool); }
    Preview preview(const PreviewStyle& /*style*/) const override
    {
        return {.visible = previewShown(),
                .shape = Preview::Shape::Ellipse,
                .box = QRectF(m_corner, QSizeF(kSize - 1, kSize - 1)),
                .roundPen = false,
                .back = QColor(Qt::white)};
    }

private:
    QPointF m_corner;
};

// ---- drags --------------------------------------------------------------------

class LineTool final : public PadTool {
public:
    ToolStep press(ToolTarget& /*pad*/, QPointF /*last*/, QPointF at) override
    {
        m_line = QLineF(at, at);
        showPreview(true);
        return {.shown = true};
    }
    ToolStep move(ToolTarget& /*pad*/, QPointF /*last*/, QPointF at, bool drawing) override
    {
        if (!drawing)
            return {};
        m_line.setP2(at);
        return {.shown = true};
    }
    // The line ends where the last move left it, not at the release.
    ToolStep release(ToolTarget& pad, QPointF /*at*/) override
    {
        if (!previewShown())
            return {};  // no drag of ours is in progress
        pad.snapshotAndSend();
        const QRect drawn = DrawSegment(pad.segments(), pad.drawingPen(), m_line.p1(), m_line.p2());
        showPreview(false);
        pad.send(DrawCode::LI, {m_line.x1(), m_line.y1(), m_line.x2(), m_line.y2()});
        return {.shown = true, .drawn = drawn};
    }
    bool cancel() override { return hidePreview(); }
    Preview preview(const PreviewStyle& style) const override
    {
        return {.visible = previewShown(),
                .shape = Preview::Shape::Line,
                .line = m_line,
                .outline = style.line,
                .width = style.width};
    }

private:
    QLineF m_line;
};

// The box and the circle: a preview spanned by the press and the pointer.
class ShapeTool : public PadTool {
public:
    ToolStep press(ToolTarget& /*pad*/, QPointF /*last*/, QPointF at) final
    {
        m_start = at;
        m_box = QRectF(at, QSizeF(0, 0));
        showPreview(true);
        return {.shown = true};
    }
    ToolStep move(ToolTarget& /*pad*/, QPointF /*last*/, QPointF at, bool drawing) final
    {
        if (!drawing)
            return {};
        m_box = QRectF(std::min(at.x(), m_start.x()), std::min(at.y(), m_start.y()), std::abs(at.x() - m_start.x()),
                       std::abs(at.y() - m_start.y()));
        return {.shown = true};
    }
    ToolStep release(ToolTarget& pad, QPointF at) final
    {
        if (!previewShown())
            return {};
        pad.snapshotAndSend();
        showPreview(false);
        return {.shown = true, .drawn = draw(pad, at)};
    }
    bool cancel() final { return hidePreview(); }
    Preview preview(const PreviewStyle& style) const final
    {
        return {.visible = previewShown(),
                .shape = m_shape,
                .box = m_box,
                .outline = style.outline,
                .width = style.width,
                .back = style.opaque ? std::optional(style.back) : std::nullopt};
    }

protected:
    explicit ShapeTool(Preview::Shape shape) : m_shape(shape) {}
    // Draws and sends the shape of a drag released at `at`.
    virtual QRect draw(ToolTarget& pad, QPointF at) = 0;

    QPointF m_start;  // DragStartX, DragStartY
    QRectF m_box;

private:
    Preview::Shape m_shape;
};

class BoxTool final : public ShapeTool {
public:
    BoxTool() : ShapeTool(Preview::Shape::Rectangle) {}

private:
    // The box as the last move left it.
    QRect draw(ToolTarget& pad, QPointF /*at*/) override
    {
        const double left = m_box.left(), top = m_box.top();
        const double right = left + m_box.width() - 1, bottom = top + m_box.height() - 1;
        const QRect drawn = DrawRectangle(pad.canvas(), pad.drawingPen(), left, top, right, bottom);
        pad.send(DrawCode::BO, {left, top, right, bottom});
        return drawn;
    }
};

class CircleTool final : public ShapeTool {
public:
    CircleTool() : ShapeTool(Preview::Shape::Ellipse) {}

private:
    // From the press to the release point.
    QRect draw(ToolTarget& pad, QPointF at) override
    {
        const QRect drawn = DrawEllipse(pad.canvas(), pad.drawingPen(), m_start, at);
        pad.send(DrawCode::CI, {m_start.x(), m_start.y(), at.x(), at.y()});
        return drawn;
    }
};

// ---- fill ---------------------------------------------------------------------

class FloodTool final : public PadTool {
public:
    ToolStep press(ToolTarget& /*pad*/, QPointF /*last*/, QPointF /*at*/) override { return {}; }
    ToolStep move(ToolTarget& /*pad*/, QPointF /*last*/, QPointF /*at*/, bool /*drawing*/) override { return {}; }
    ToolStep release(ToolTarget& pad, QPointF at) override
    {
        pad.snapshotAndSend();
        const QRect drawn = pad.floodKeepingStyle(at);
        pad.send(DrawCode::FL, {at.x(), at.y()});
        return {.shown = true, .drawn = drawn};
    }
};

} // namespace

std::unique_ptr<PadTool> MakePadTool(ToolKey key)
{
    switch (key) {
    case ToolKey::Eraser:
        return std::make_unique<EraserTool>();
    case ToolKey::Freehand:
        return std::make_unique<FreehandTool>();
    case ToolKey::Line:
        return std::make_unique<LineTool>();
    case ToolKey::Box:
        return std::make_unique<BoxTool>();
    case ToolKey::Circle:
        return std::make_unique<CircleTool>();
    case ToolKey::Flood:
        return std::make_unique<FloodTool>();
    case ToolKey::Spray:
        return std::make_unique<SprayTool>();
    case ToolKey::Clear:
    case ToolKey::Undo:
    case ToolKey::FillType:
        break;
    }
    return nullptr;
}

} // namespace dv::client
