#pragma once

#include <QByteArray>
#include <cstdint>

namespace dv {

inline constexpr int kVersionMajor = 0;
inline constexpr int kVersionMinor = 99;
inline constexpr int kVersionRevision = 305;

// The version run together: major, minor as two digits, revision as three
// ("099305"); read as a number it is 99305.
QByteArray VersionText();
std::int64_t VersionNumber();
// Major and minor only, as the server greeting carries it ("099").
QByteArray ShortVersionText();

inline constexpr char kClientGreeting[] = "DOODLEVOX_CLIENT";
inline constexpr char kServerGreeting[] = "DOODLEVOX_SERVER";

} // namespace dv
