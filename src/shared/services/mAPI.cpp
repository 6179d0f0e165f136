#include "shared/services/mAPI.h"

#include "shared/Constants.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSize>
#include <QTimer>
#include <QWidget>

namespace dv::mAPI {
namespace {

constexpr int kTwipsPerInch = 1440;
constexpr char kRuleName[] = "dv_sizeRule";

QScreen* ScreenOf(const QWidget* widget)
{
    if (widget && widget->screen())
        return widget->screen();
    return QGuiApplication::primaryScreen();
}

int TwipsPerPixel(double dpi)
{
    const int perPixel = dpi > 0 ? int(kTwipsPerInch / dpi) : kTwipsPerPixel;
    return perPixel > 0 ? perPixel : 1;
}

// The rule of one window. The window's own minimum and maximum sizes are what
// the window system lets the user drag it to: the limits, widened just
// enough to take in a size the program gave the window. A resize that comes
// from the window system (the user's) makes them the limits again, which
// brings the window within them.
class SizeRule final : public QObject {
public:
    explicit SizeRule(QWidget* window)
        : QObject(window), m_window(window), m_ownMinimum(window->minimumSize()), m_ownMaximum(window->maximumSize())
    {
        setObjectName(QLatin1String(kRuleName));
        window->installEventFilter(this);
    }
    // Gives the window its own limits back and goes.
    void remove()
    {
        m_window->removeEventFilter(this);
        m_window->setMinimumSize(m_ownMinimum);
        m_window->setMaximumSize(m_ownMaximum);
        delete this;
    }

    static SizeRule* Of(const QWidget* window)
    {
        if (!window)
            return nullptr;
        return dynamic_cast<SizeRule*>(
            window->findChild<QObject*>(QLatin1String(kRuleName), Qt::FindDirectChildrenOnly));
    }

    const SizeLimits& limits() const { return m_limits; }
    void setLimits(const SizeLimits& limits)
    {
        m_limits = limits;
        allow(m_window->size());
    }
    // Widens what the window accepts to take in this size.
    void allow(const QSize& size)
    {
        m_window->setMinimumSize(m_limits.minimum.boundedTo(size));
        m_window->setMaximumSize(m_limits.maximum.expandedTo(size));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The program's own resizes arrive as sent events; the window
        // system's are spontaneous. Bound after the event is handled, not
        // inside it.
        if (watched == m_window && event->type() == QEvent::Resize && event->spontaneous())
            QTimer::singleShot(0, this, [this] { enforce(); });
        return false;
    }

private:
    void enforce()
    {
        m_window->setMinimumSize(m_limits.minimum);
        m_window->setMaximumSize(m_limits.maximum);
        m_window->resize(m_limits.Bound(m_window->size()));
    }

    QWidget* m_window;
    const QSize m_ownMinimum;
    const QSize m_ownMaximum;
    SizeLimits m_limits;
};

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
    SizeRule* rule = SizeRule::Of(window);
    if (!rule)
        rule = new SizeRule(window);
    const QScreen* screen = ScreenOf(window);
    const QSize screenSize = screen ? screen->size() : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const int width = window->width();
    const int minHeight = TwipsToPixelsY(minHeightTwips, window);
    rule->setLimits({QSize(width, minHeight),
                     QSize(widthRule == WidthRule::FixedAtCurrent ? width : qMax(width, screenSize.width()),
                           qMax(minHeight, screenSize.height()))});
}

void RemoveSizeRule(QWidget* window)
{
    if (SizeRule* rule = SizeRule::Of(window))
        rule->remove();
}

std::optional<SizeLimits> SizeRuleLimits(const QWidget* window)
{
    if (const SizeRule* rule = SizeRule::Of(window))
        return rule->limits();
    return std::nullopt;
}

void ResizeWindow(QWidget* window, const QSize& size)
{
    if (SizeRule* rule = SizeRule::Of(window))
        rule->allow(size);
    window->resize(size);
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
