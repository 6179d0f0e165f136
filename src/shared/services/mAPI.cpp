#include "mAPI.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSize>
#include <QVariant>
#include <QWidget>

namespace dv::mAPI {
namespace {

constexpr int kTwipsPerInch = 1440;
constexpr char kSavedMinimum[] = "dv_sizeRuleSavedMinimum";
constexpr char kSavedMaximum[] = "dv_sizeRuleSavedMaximum";

QScreen* ScreenOf(const QWidget* widget)
{
    if (widget && widget->screen())
        return widget->screen();
    return QGuiApplication::primaryScreen();
}

int TwipsPerPixel(double dpi)
{
    const int perPixel = dpi > 0 ? int(kTwipsPerInch / dpi) : 15;
    return perPixel > 0 ? perPixel : 1;
}

} // namespace

int TwipsPerPixelX(const QWidget* widget)
{
    QScreen* screen = ScreenOf(widget);
    return TwipsPerPixel(screen ? screen->logicalDotsPerInchX() : 96);
}

int TwipsPerPixelY(const QWidget* widget)
{
    QScreen* screen = ScreenOf(widget);
    return TwipsPerPixel(screen ? screen->logicalDotsPerInchY() : 96);
}

int TwipsToPixelsX(int twips, const QWidget* widget)
{
    return twips / TwipsPerPixelX(widget);
}

int TwipsToPixelsY(int twips, const QWidget* widget)
{
    return twips / TwipsPerPixelY(widget);
}

void InstallSizeRule(QWidget* window, WidthRule widthRule, int minHeightTwips)
{
    if (!window->property(kSavedMinimum).isValid()) {
        window->setProperty(kSavedMinimum, window->minimumSize());
        window->setProperty(kSavedMaximum, window->maximumSize());
    }
    const QScreen* screen = ScreenOf(window);
    const QSize screenSize = screen ? screen->size() : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const int width = window->width();
    const int minHeight = TwipsToPixelsY(minHeightTwips, window);
    window->setMinimumSize(width, minHeight);
    window->setMaximumSize(widthRule == WidthRule::FixedAtCurrent ? width : qMax(width, screenSize.width()),
                           qMax(minHeight, screenSize.height()));
}

void RemoveSizeRule(QWidget* window)
{
    const QVariant minimum = window->property(kSavedMinimum);
    if (!minimum.isValid())
        return;
    window->setMinimumSize(minimum.toSize());
    window->setMaximumSize(window->property(kSavedMaximum).toSize());
    window->setProperty(kSavedMinimum, QVariant());
    window->setProperty(kSavedMaximum, QVariant());
}

void SetKeepOnTop(QWidget* window, bool onTop)
{
    if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop)
        return;
    // Changing a window flag hides the window; put it back where it was.
    const bool wasVisible = window->isVisible();
    const QRect geometry = window->geometry();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (wasVisible) {
        window->setGeometry(geometry);
        window->show();
    }
}

} // namespace dv::mAPI
