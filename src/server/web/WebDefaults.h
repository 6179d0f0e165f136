#pragma once
// The web port's number unless the settings or the command line name another.

#include <QtGlobal>

namespace dv {

inline constexpr quint16 kWebPort = 2021;

} // namespace dv
