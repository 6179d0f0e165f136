#pragma once
// The drawing pad `picPad`: a white 507 x 318 drawing area inside a sunken
// two-pixel frame, holding a persistent image. Drawing on it and replaying
// other players' strokes come with the drawing work; today it shows its image
// and can be cleared.

#include <QFrame>
#include <QImage>

namespace dv::client {

class PadWidget final : public QFrame {
    Q_OBJECT
public:
    static constexpr int kOuterWidth = 511;
    static constexpr int kOuterHeight = 322;
    static constexpr int kFrame = 2;

    explicit PadWidget(QWidget* parent = nullptr);

    QImage& image() { return m_image; }
    void clear();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
};

} // namespace dv::client
