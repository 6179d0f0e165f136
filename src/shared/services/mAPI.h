#pragma once
// Window services: twips, the window-size rule of each main window and
// keep-on-top. Layout lengths of the design are in twips (1440 per inch,
// 15 per pixel on a 96-dpi screen).

#include <QSize>

#include <optional>

class QWidget;

namespace dv::mAPI {

// Whole twips per pixel of the screen the widget is on (of the primary
// screen when it has none yet).
int TwipsPerPixelX(const QWidget* widget = nullptr);
int TwipsPerPixelY(const QWidget* widget = nullptr);
int TwipsToPixelsX(int twips, const QWidget* widget = nullptr);
int TwipsToPixelsY(int twips, const QWidget* widget = nullptr);

enum class WidthRule {
    AtLeastCurrent, // cannot be made narrower than it is now (server)
    FixedAtCurrent, // the width cannot change at all (client)
};

// The sizes a window's user may give it, in pixels.
struct SizeLimits {
    QSize minimum;
    QSize maximum;

    QSize Bound(const QSize& size) const { return size.expandedTo(minimum).boundedTo(maximum); }
    bool operator==(const SizeLimits&) const = default;
};

// The window-size rule limits the sizes the user gives the window: its width
// as the width rule says (up to the screen width), its height from
// minHeightTwips up to the screen height. The program's own resizes are not
// limited: a window the program made smaller or larger keeps its size until
// the user resizes it, which brings it within the limits again. Installing
// again replaces the limits; the window's own limits from before the first
// install come back with RemoveSizeRule.
void InstallSizeRule(QWidget* window, WidthRule widthRule, int minHeightTwips);
void RemoveSizeRule(QWidget* window);
// The limits in force, or nothing when no rule is installed.
std::optional<SizeLimits> SizeRuleLimits(const QWidget* window);

// Resizes the window (its inside, without the frame) to exactly this size,
// whatever its size rule says.
void ResizeWindow(QWidget* window, const QSize& size);

inline constexpr int kServerMinHeightTwips = 4800;
inline constexpr int kClientMinHeightTwips = 8130;

// Sets or clears always-on-top without moving or resizing the window.
void SetKeepOnTop(QWidget* window, bool onTop);

} // namespace dv::mAPI
