#include "PadWidget.h"

#include <QPainter>

namespace dv::client {

PadWidget::PadWidget(QWidget* parent)
    : QFrame(parent),
      m_image(kOuterWidth - 2 * kFrame, kOuterHeight - 2 * kFrame, QImage::Format_RGB32)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(kFrame);
    setFixedSize(kOuterWidth, kOuterHeight);
    m_image.fill(Qt::white);
}

void PadWidget::clear()
{
    m_image.fill(Qt::white);
    update();
}

void PadWidget::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.drawImage(kFrame, kFrame, m_image);
}

} // namespace dv::client
