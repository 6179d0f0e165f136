/*
 * Checks the drawing codec. Each draw code is encoded with EncodeDraw, parsed back into a frame,
 * and passed through RelayDrawData, which puts a sender id in front of the data. DecodeRelayedDraw
 * must then restore the code, the sender and every value. Further tests pin exact byte layouts and
 * lenient decoding of short, odd, empty and out-of-range fields.
 */
#include "shared/Drawing.h"

#include <gtest/gtest.h>

using namespace dv;

namespace {
// EncodeDraw output ends with the terminator byte, and Frame::Parse takes a frame without it, so
// chopped(1) drops it first.
Frame ParseFrame(const QByteArray& bytes) { return Frame::Parse(bytes.chopped(1)); }
}

TEST(Drawing, EveryCodeRoundTripsThroughTheRelay)
{
    for (int i = 0; i < kDrawCodeCount; ++i) {
        DrawCommand sent;
        sent.code = static_cast<DrawCode>(i);
        // Values follow (v + 1) * 10 - 25, giving -15, -5, 5, 15, so both signs travel; only the
        // first valueCount slots are filled.
        for (int v = 0; v < sent.valueCount(); ++v)
            sent.values[static_cast<std::size_t>(v)] = (v + 1) * 10 - 25;
        const Frame wire = ParseFrame(EncodeDraw(sent));
        ASSERT_EQ(FindDrawCode(wire.command), sent.code) << wire.command.constData();
        // 100000 is the sender id the relay stamps in front of the data.
        const QByteArray relayed = RelayDrawData(sent.code, 100000, wire.data);
        const auto received = DecodeRelayedDraw(wire.command, relayed);
        ASSERT_TRUE(received.has_value()) << wire.command.constData();
        EXPECT_EQ(received->code, sent.code);
        // CL is relayed without a sender id (its relay output is the bare data), so the decoded
        // senderId stays 0.
        EXPECT_EQ(received->senderId, sent.code == DrawCode::CL ? 0 : 100000);
        for (int v = 0; v < sent.valueCount(); ++v)
            EXPECT_EQ(received->values[static_cast<std::size_t>(v)], sent.values[static_cast<std::size_t>(v)]);
    }
}

TEST(Drawing, WireForms)
{
    DrawCommand fh{DrawCode::FH, {10, 20, 11, 21}};
    // Values are joined by field separators after the command separator, and the terminator ends
    // the frame.
    EXPECT_EQ(EncodeDraw(fh), QByteArray("FH\x02" "10\x03" "20\x03" "11\x03" "21\x01"));
    EXPECT_EQ(RelayDrawData(DrawCode::FH, 100000, "10\x03" "20\x03" "11\x03" "21"),
              QByteArray("100000\x03" "10\x03" "20\x03" "11\x03" "21"));
    EXPECT_EQ(EncodeDraw(DrawCommand{DrawCode::CU}), QByteArray("CU\x02-\x01"));
    // A valueless code sends '-' as data, and the relay emits the sender id plus '-' whatever data
    // came in, as UN with "whatever" shows.
    EXPECT_EQ(RelayDrawData(DrawCode::CU, 7, "-"), QByteArray("7\x03-"));
    EXPECT_EQ(RelayDrawData(DrawCode::UN, 7, "whatever"), QByteArray("7\x03-"));
    EXPECT_EQ(RelayDrawData(DrawCode::CL, 7, "-"), QByteArray("-"));
    DrawCommand dw{DrawCode::DW, {4, 8}};
    // EncodeDrawData yields only the data part, with no command or terminator.
    EXPECT_EQ(EncodeDrawData(dw), QByteArray("4\x03" "8"));
}

TEST(Drawing, ShortOrOddFieldsAreIgnoredOrReadLeniently)
{
    // FH needs four values after the sender id, so three fields or none are rejected, as is PA
    // with only an id and the unknown code ZZ.
    EXPECT_FALSE(DecodeRelayedDraw("FH", "1\x03" "2\x03" "3").has_value());
    EXPECT_FALSE(DecodeRelayedDraw("FH", "").has_value());
    EXPECT_FALSE(DecodeRelayedDraw("PA", "100000").has_value());
    EXPECT_FALSE(DecodeRelayedDraw("ZZ", "1\x03" "2").has_value());
    EXPECT_TRUE(DecodeRelayedDraw("CL", "").has_value());

    // The first field is the sender id. The values are read leniently: 12.5 stays fractional, 7x
    // reads as 7 and the extra field is ignored.
    const auto odd = DecodeRelayedDraw("ER", "1\x03" "12.5\x03" "7x\x03" "extra");
    ASSERT_TRUE(odd.has_value());
    EXPECT_DOUBLE_EQ(odd->values[0], 12.5);
    EXPECT_DOUBLE_EQ(odd->values[1], 7);
    EXPECT_EQ(odd->intValue(0), 12);

    // An empty value field decodes to 0.
    const auto empty = DecodeRelayedDraw("SP", "1\x03\x03");
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(empty->values[0], 0);

    // intValue clamps out-of-range numbers to the int limits instead of wrapping.
    const auto huge = DecodeRelayedDraw("FL", "1\x03" "99999999999999999999\x03-99999999999999");
    ASSERT_TRUE(huge.has_value());
    EXPECT_EQ(huge->intValue(0), INT_MAX);
    EXPECT_EQ(huge->intValue(1), INT_MIN);
}
