#pragma once
// The drawing codes. The artist's client sends each action as one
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

namespace msg::draw {
using detail::Dash;
using detail::Fields;
inline constexpr Direction D = Direction::Both;

// Every drawing code, once: its name, the step that repeats it on a
// receiver's pad (DrawingPad::Replay<step>), and its fields as the drawing
// client sends them. The enum, the catalogue entries and the replay table are
// all made from this list, so none of them can miss a code.
#define DV_DRAW_CODES(X)                                                                     \
    X(CL, Clear, Dash("CL", D))                                                              \
    X(CU, Snapshot, Dash("CU", D))                                                           \
    X(UN, Undo, Dash("UN", D))                                                               \
    X(FH, Segment, Fields("FH", D, {{"x1"}, {"y1"}, {"x2"}, {"y2"}}))                        \
    X(LI, Segment, Fields("LI", D, {{"x1"}, {"y1"}, {"x2"}, {"y2"}}))                        \
    X(CI, Ellipse, Fields("CI", D, {{"x1"}, {"y1"}, {"x2"}, {"y2"}}))                        \
    X(BO, Rectangle, Fields("BO", D, {{"left"}, {"top"}, {"right"}, {"bottom"}}))            \
    X(ER, Eraser, Fields("ER", D, {{"x"}, {"y"}}))                                           \
    X(SP, Spray, Fields("SP", D, {{"x"}, {"y"}}))                                            \
    X(FL, Flood, Fields("FL", D, {{"x"}, {"y"}}))                                            \
    X(FT, FillType, Fields("FT", D, {{"style"}}))                                            \
    X(DW, Width, Fields("DW", D, {{"button"}, {"width"}}))                                   \
    X(PA, Palette, Fields("PA", D, {{"index"}}))                                             \
    X(CC, IndicatorColour, Fields("CC", D, {{"colour"}}))

#define DV_DECLARE_DRAW_CODE(name, step, ...)                                                \
    inline constexpr MessageSpec name = __VA_ARGS__;                                         \
    static_assert(name.word == #name, "a drawing code's word is its name");
DV_DRAW_CODES(DV_DECLARE_DRAW_CODE)
#undef DV_DECLARE_DRAW_CODE

#define DV_DRAW_CODE_ENTRY(name, ...) &name,
// In DrawCode order.
inline constexpr std::array kAll = {DV_DRAW_CODES(DV_DRAW_CODE_ENTRY)};
#undef DV_DRAW_CODE_ENTRY
} // namespace msg::draw

#define DV_DRAW_CODE_NAME(name, ...) name,
enum class DrawCode : std::uint8_t { DV_DRAW_CODES(DV_DRAW_CODE_NAME) };
#undef DV_DRAW_CODE_NAME
inline constexpr int kDrawCodeCount = int(msg::draw::kAll.size());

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
