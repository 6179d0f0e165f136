/*
 * Builds the frameless splash window: a boxed label showing a picture drawn in code at the size
 * the twips constants give. A timer, once started, stops itself and closes the window, which then
 * deletes itself. Picture paints a gradient, three wavy strokes, a title and a version line, all
 * scaled to the picture's height. showCentred places the window on its screen, paints it at once
 * and keeps it on top. The event filter closes the window on a press only when setClosesOnClick
 * has allowed it.
 */
#include "shared/services/wSplash.h"

#include "shared/services/mAPI.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "shared/Version.h"

namespace dv {

wSplash::wSplash(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName("wSplash");
    setAttribute(Qt::WA_DeleteOnClose);
    setToolTip("Please Wait... Loading!");

    picSplash = new QLabel(this);
    picSplash->setObjectName("picSplash");
    picSplash->setFrameShape(QFrame::Box);
    picSplash->setLineWidth(1);
    picSplash->setPixmap(Picture(this));
    picSplash->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(picSplash);
    // The window takes the label's size hint: the picture plus the label's one-pixel box.
    setFixedSize(picSplash->sizeHint());

    tmrSplash = new QTimer(this);
    tmrSplash->setObjectName("tmrSplash");
    tmrSplash->setInterval(kSplashMs);
    connect(tmrSplash, &QTimer::timeout, this, [this] {
        // Stopping first keeps the timer from firing again before the close finishes.
        tmrSplash->stop();
        close();
    });
}

QPixmap wSplash::Picture(const QWidget* forScreenOf)
{
    // At 96 dpi a pixel is 15 twips, so 4335 twips are 289 pixels and 2085 are 139. Two pixels
    // less on each axis, 287 by 137, leaves room for the label's one-pixel box on each side.
    const QSize size(mAPI::TwipsToPixelsX(kWidthTwips, forScreenOf) - 2,
                     mAPI::TwipsToPixelsY(kHeightTwips, forScreenOf) - 2);
    QPixmap picture(size);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(255, 252, 235));
    sky.setColorAt(1, QColor(255, 226, 170));
    painter.fillRect(picture.rect(), sky);

    // A few crayon strokes, the game's own kind of picture.
    const QColor strokes[] = {QColor(220, 40, 60), QColor(40, 120, 220), QColor(40, 170, 80)};
    for (int i = 0; i < 3; ++i) {
        QPainterPath path;
        // The strokes sit at 70, 78 and 86 percent of the height. For a height of 137 that is
        // about 95.9, 106.9 and 117.8 pixels.
        const double y = size.height() * (0.70 + 0.08 * i);
        path.moveTo(10, y);
        // Each arc spans 12 pixels starting from x = 10, and no arc goes past 10 pixels from the
        // right edge. Its control point lies 10, 6 and 2 pixels above the line for the three
        // strokes.
        for (int x = 10; x + 12 <= size.width() - 10; x += 12)
            path.quadTo(x + 6, y - 10 + 4 * i, x + 12, y);
        painter.setPen(QPen(strokes[i], 3, Qt::SolidLine, Qt::RoundCap));
        painter.drawPath(path);
    }

    QFont title = painter.font();
    title.setPixelSize(size.height() / 4);
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(QColor(60, 40, 120));
    painter.drawText(QRect(0, size.height() / 8, size.width(), size.height() / 3), Qt::AlignCenter,
                     "Doodlevox");

    QFont small = painter.font();
    // The version line is at least 9 pixels high. At a height of 137, 137 / 11 gives 12.
    small.setPixelSize(qMax(9, size.height() / 11));
    small.setBold(false);
    painter.setFont(small);
    // The minor version is padded to two digits, so a minor version of 5 shows as "05".
    painter.drawText(QRect(0, size.height() * 11 / 24, size.width(), size.height() / 6), Qt::AlignCenter,
                     QStringLiteral("draw, guess, laugh - v%1.%2 Beta")
                         .arg(kVersionMajor)
                         .arg(kVersionMinor, 2, 10, QLatin1Char('0')));
    return picture;
}

void wSplash::showCentred(int belowCentreTwips)
{
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->geometry().center());
        // Positive twips move the window down from the centre. The server's 850 twips are 56
        // pixels at 96 dpi, since the remainder is dropped.
        frame.translate(0, mAPI::TwipsToPixelsY(belowCentreTwips, this));
        move(frame.topLeft());
    }
    show();
    // Paints at once instead of scheduling an update, so the picture appears before control
    // returns to the event loop.
    repaint();
    // Set after showing: SetKeepOnTop puts a visible window back at its geometry after it changes
    // the flag.
    mAPI::SetKeepOnTop(this, true);
}

bool wSplash::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == picSplash && m_closesOnClick && event->type() == QEvent::MouseButtonPress) {
        close();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace dv
