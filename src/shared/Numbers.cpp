/*
 * Reads decimal numbers leniently, stopping at the first byte that is not part of one and clamping
 * instead of failing. Writes 64-bit integers as decimal text through a fixed character buffer.
 */
#include "shared/Numbers.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace dv {

namespace {
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}

std::int64_t ReadInteger(QByteArrayView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    std::int64_t value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        const int digit = text[i] - '0';
        // The test keeps value * 10 + digit within int64; past that the value stays at the
        // maximum, and a minus sign gives its negation, not the minimum.
        if (value > (kMax - digit) / 10) {
            value = kMax;  // saturate; later digits change nothing
            continue;
        }
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

std::int32_t ReadInt32(QByteArrayView text)
{
    const std::int64_t value = ReadInteger(text);
    // Clamps rather than wraps, so "99999999999" gives 2147483647 and "-99999999999" gives the
    // int32 minimum.
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

double ReadDrawNumber(QByteArrayView text)
{
    qsizetype i = 0;
    // Leading spaces are skipped here but not in ReadInteger. There is no exponent, so "12.5e3"
    // reads as 12.5, built as 12 + 5 * 0.1.
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    double value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i)
        value = value * 10 + (text[i] - '0');
    if (i < text.size() && text[i] == '.') {
        double scale = 0.1;
        for (++i; i < text.size() && IsDigit(text[i]); ++i, scale /= 10)
            value += (text[i] - '0') * scale;
    }
    // Enough digits overflow the double to infinity, and the largest finite value is returned in
    // its place, keeping the sign.
    if (!std::isfinite(value))
        value = std::numeric_limits<double>::max();
    return negative ? -value : value;
}

QByteArray NumberText(std::int64_t value)
{
    return NumberChars(value).view().toByteArray();
}

NumberChars::NumberChars(std::int64_t value)
{
    // std::to_chars writes no terminator, so the end pointer it returns is the only record of the
    // text's length.
    m_size = std::to_chars(m_text, m_text + sizeof m_text, value).ptr - m_text;
}

} // namespace dv
