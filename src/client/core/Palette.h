/*
 * Holds the palette's fixed colours in one array, so a cell index picks its colour directly;
 * row-major order means cell 7 is row 2, column 1 (3 x 2 + 1).
 */
#pragma once
// The 24 palette colours by cell index (3 columns, 8 rows; index = 3 x row + column).

#include "shared/Constants.h"

#include <QColor>

#include <array>

namespace dv::client {

// Built once at startup; its length comes from kPaletteSize.
inline const std::array<QColor, kPaletteSize> PaletteColours = {
    QColor(0, 0, 0),       QColor(128, 128, 128), QColor(255, 255, 255), QColor(80, 0, 16),
    QColor(143, 64, 47),   QColor(191, 128, 79),  QColor(128, 0, 64),    QColor(224, 181, 148),
    QColor(240, 208, 192), QColor(130, 0, 70),    QColor(255, 0, 140),   QColor(255, 130, 200),
    QColor(255, 0, 0),     QColor(255, 150, 150), QColor(255, 200, 200), QColor(255, 140, 30),
    QColor(255, 200, 0),   QColor(255, 255, 0),   QColor(31, 122, 48),   QColor(0, 180, 0),
    QColor(0, 248, 0),     QColor(0, 0, 255),     QColor(61, 134, 255),  QColor(127, 192, 240)};

} // namespace dv::client
