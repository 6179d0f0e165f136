/*
 * Tests the number helpers. ReadInteger reads a leading decimal prefix and saturates, NumberText
 * and NumberChars print any 64-bit value, and ReadDrawNumber reads a lenient decimal. The version
 * text and greetings have fixed forms.
 */
#include "shared/Constants.h"
#include "shared/Numbers.h"
#include "shared/Version.h"

#include <gtest/gtest.h>

using namespace dv;

TEST(Numbers, IntegerPrefixTable)
{
    // Parsing stops at the first non-digit, allows one leading sign, gives 0 for a leading space
    // and clamps overflow to INT64_MAX.
    const std::pair<QByteArray, std::int64_t> cases[] = {
        {"", 0},          {"abc", 0},     {"42", 42},     {"42abc", 42}, {"-17", -17},
        {"+5", 5},        {"-", 0},       {"007", 7},     {"12.9", 12},  {" 3", 0},
        {"099305", 99305}, {"99999999999999999999999", INT64_MAX},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(ReadInteger(text), value) << text.constData();
    // ReadInt32 clamps to the 32-bit limits instead.
    EXPECT_EQ(ReadInt32("99999999999"), INT32_MAX);
    EXPECT_EQ(ReadInt32("-99999999999"), INT32_MIN);
}

TEST(Numbers, DecimalTextTable)
{
    // The held text must fit the widest 64-bit value, sign included.
    const std::pair<std::int64_t, QByteArray> cases[] = {
        {0, "0"}, {7, "7"}, {-1, "-1"}, {100000, "100000"}, {INT32_MIN, "-2147483648"},
        {INT64_MAX, "9223372036854775807"}, {INT64_MIN, "-9223372036854775808"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(NumberText(value), text);
        EXPECT_EQ(NumberChars(value).view(), text);
    }
}

TEST(Numbers, DrawingFieldTable)
{
    // Unlike ReadInteger, leading spaces are skipped and a bare fraction such as .5 is read;
    // exponents are not, so 1e5 gives 1.
    const std::pair<QByteArray, double> cases[] = {
        {"12.5", 12.5}, {"7x", 7},  {"", 0},     {"  -4", -4}, {"-0.25", -0.25},
        {"abc", 0},     {"3.", 3},  {".5", 0.5}, {"1e5", 1},   {"+8", 8},
    };
    for (const auto& [text, value] : cases)
        EXPECT_DOUBLE_EQ(ReadDrawNumber(text), value) << text.constData();
}

TEST(Version, RunTogetherAndReadAsANumber)
{
    EXPECT_EQ(VersionText(), "099305");
    EXPECT_EQ(ShortVersionText(), "099");
    // VersionNumber reads the run-together text as an integer, so 099305 loses its leading zero
    // and becomes 99305.
    EXPECT_EQ(VersionNumber(), 99305);
    EXPECT_LT(kMinClientVersion, VersionNumber());
    EXPECT_EQ(std::string_view(kClientGreeting).size(), 16u);
    EXPECT_EQ(std::string_view(kServerGreeting).size(), 16u);
}
