#pragma once
// The drawing pad `picPad`: a sunken two-pixel frame around the pad model's
// 507 x 318 image. It passes pointer events to the model, in pad pixels, and
// paints the image with the preview of the drag in progress above it.

#include "client/core/DrawingPad.h"

#include <QFrame>

namespace dv::client {

class PadWidget final : public QFrame, public PadView {
    Q_OBJECT
public:
    static constexpr int kOuterWidth = 511;
    static constexpr int kOuterHeight = 322;
    static constexpr int kFrame = 2;

    explicit PadWidget(QWidget* parent = nullptr);

    void attach(DrawingPad& pad);
    // Repaints this part of the pad (in pad pixels), and only that.
    void padChanged(const QRect& area) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Switched off, the pad never gets the release of a drag in progress.
    void changeEvent(QEvent* event) override;

private:
    QPointF padPoint(const QMouseEvent* event) const;
    DrawingPad* m_pad = nullptr;
};

} // namespace dv::client
