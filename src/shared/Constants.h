#pragma once
// Facts both programs, the tools and the tests must agree on, kept once.

#include <QString>
#include <QtGlobal>

#include <cstdint>

namespace dv {

// The TCP port the server listens on and the client connects to.
inline constexpr quint16 kGamePort = 2020;

// The drawing pad in pixels; drawing commands carry coordinates on it.
inline constexpr int kPadWidth = 507;
inline constexpr int kPadHeight = 318;

// Colours in the palette; a drawing command names one by its index.
inline constexpr int kPaletteSize = 24;

// The oldest client the server lets in (a version number as VersionNumber()).
inline constexpr std::int64_t kMinClientVersion = 99304;

// Window sizes are stored and laid out in twips, 15 to a pixel at 96 dpi.
inline constexpr int kTwipsPerPixel = 15;

// "Doodlevox - Server v0.99 (build#305) Beta": a main window's caption, with
// the program's part ("Server", "Client") and this version.
QString WindowCaption(const QString& program);

} // namespace dv
