#pragma once
// Window services: twips, the window-size rule of each main window and
// keep-on-top. Layout lengths of the design are in twips (1440 per inch,
// 15 per pixel on a 96-dpi screen).

class QWidget;

namespace dv::mAPI {

// Whole twips per pixel of the screen the widget is on (of the primary
// screen when it has none yet).
int TwipsPerPixelX(const QWidget* widget = nullptr);
int TwipsPerPixelY(const QWidget* widget = nullptr);
int TwipsToPixelsX(int twips, const QWidget* widget = nullptr);
int TwipsToPixelsY(int twips, const QWidget* widget = nullptr);

enum class WidthRule {
    AtLeastCurrent,  // cannot be made narrower than it is now (server)
    FixedAtCurrent,  // the width cannot change at all (client)
};

// Limits the window from now on: its width as the rule says (up to the
// screen width), its height from minHeightTwips up to the screen height.
// The limits before the call come back with RemoveSizeRule.
void InstallSizeRule(QWidget* window, WidthRule widthRule, int minHeightTwips);
void RemoveSizeRule(QWidget* window);

inline constexpr int kServerMinHeightTwips = 4800;
inline constexpr int kClientMinHeightTwips = 8130;

// Sets or clears always-on-top without moving or resizing the window.
void SetKeepOnTop(QWidget* window, bool onTop);

} // namespace dv::mAPI
