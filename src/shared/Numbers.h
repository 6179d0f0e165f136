#pragma once
// The two ways numbers are read from wire text.

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>

namespace dv {

// Longest leading numeric prefix: optional sign, then digits. No prefix reads
// as 0; values beyond 64 bits saturate instead of overflowing.
std::int64_t ReadInteger(QByteArrayView text);

// ReadInteger clamped into the 32-bit range, for IDs, scores and counts.
std::int32_t ReadInt32(QByteArrayView text);

// Drawing fields: leading spaces, optional sign, digits, optional "." and
// fraction; reading stops at the first other character. "" reads 0.
double ReadDrawNumber(QByteArrayView text);

QByteArray NumberText(std::int64_t value);

// The same decimal text held in place, for writing a number into a frame
// without a string of its own.
class NumberChars {
public:
    explicit NumberChars(std::int64_t value);
    QByteArrayView view() const { return {m_text, m_size}; }

private:
    char m_text[20]; // "-9223372036854775808"
    qsizetype m_size;
};

} // namespace dv
