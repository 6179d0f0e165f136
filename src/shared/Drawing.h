#pragma once
// The fourteen drawing codes. The artist's client sends each action as one
// frame; the server relays it to the others with the artist's connection id
// as the first field ("CL" goes to everybody, without the id).

#include "shared/Messages.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <array>
#include <cstdint>
#include <optional>

namespace dv {

enum class DrawCode : std::uint8_t { CL, CU, UN, FH, LI, CI, BO, ER, SP, FL, FT, DW, PA, CC };
inline constexpr int kDrawCodeCount = 14;

namespace msg::draw {
using detail::Dash;
using detail::Fields;
inline constexpr Direction D = Direction::Both;
// Fields as the drawing client sends them.
inline constexpr MessageSpec CL = Dash("CL", D);
inline constexpr MessageSpec CU = Dash("CU", D);
inline constexpr MessageSpec UN = Dash("UN", D);
inline constexpr MessageSpec FH = Fields("FH", D, {{"x1"}, {"y1"}, {"x2"}, {"y2"}});
inline constexpr MessageSpec LI = Fields("LI", D, {{"x1"}, {"y1"}, {"x2"}, {"y2"}});
inline constexpr MessageSpec CI = Fields("CI", D, {{"x1"}, {"y1"}, {"x2"}, {"y2"}});
inline constexpr MessageSpec BO = Fields("BO", D, {{"left"}, {"top"}, {"right"}, {"bottom"}});
inline constexpr MessageSpec ER = Fields("ER", D, {{"x"}, {"y"}});
inline constexpr MessageSpec SP = Fields("SP", D, {{"x"}, {"y"}});
inline constexpr MessageSpec FL = Fields("FL", D, {{"x"}, {"y"}});
inline constexpr MessageSpec FT = Fields("FT", D, {{"style"}});
inline constexpr MessageSpec DW = Fields("DW", D, {{"button"}, {"width"}});
inline constexpr MessageSpec PA = Fields("PA", D, {{"index"}});
inline constexpr MessageSpec CC = Fields("CC", D, {{"colour"}});

// In DrawCode order.
inline constexpr std::array<const MessageSpec*, kDrawCodeCount> kAll = {
    &CL, &CU, &UN, &FH, &LI, &CI, &BO, &ER, &SP, &FL, &FT, &DW, &PA, &CC};
} // namespace msg::draw

const msg::MessageSpec& DrawSpec(DrawCode code);
std::optional<DrawCode> FindDrawCode(QByteArrayView word);

struct DrawCommand {
    DrawCode code = DrawCode::CL;
    std::array<double, 4> values{};  // as many as the code has fields
    std::int64_t senderId = 0;       // set on commands decoded from a relay ("CL" has none)

    int valueCount() const { return DrawSpec(code).fieldCount; }
    int intValue(int index) const;   // values[index] truncated and clamped to 32 bits
};

// The frame the drawing client sends: the code and its fields ("-" when the
// code has none). Values are written as whole numbers.
QByteArray EncodeDraw(const DrawCommand& command);
// Just the data of that frame.
QByteArray EncodeDrawData(const DrawCommand& command);

// The data of the frame the server relays for a drawing command it received:
// the sender's ID, then the numbers as read from the received fields,
// written again as whole 32-bit numbers (as the drawing client writes them).
// So a relayed frame is never longer than kLongestRelayedDrawData, whatever
// the sender wrote. Empty when the data holds fewer fields than the code
// needs: receivers ignore such a command, so it is not relayed.
inline constexpr qsizetype kLongestRelayedDrawData = 4 * 12 + 11; // four "-2147483648|", the ID
QByteArray RelayDrawData(DrawCode code, std::int64_t senderId, QByteArrayView receivedData);

// A relayed drawing frame as a receiver gets it. Nothing when the word is not
// a drawing code or the data holds fewer fields than the code needs; that
// command is then ignored.
std::optional<DrawCommand> DecodeRelayedDraw(QByteArrayView word, QByteArrayView data);
// The same for a word already looked up; reads the data in place.
std::optional<DrawCommand> DecodeRelayedDraw(DrawCode code, QByteArrayView data);

} // namespace dv
