#include "FrameReader.h"

#include "Frame.h"

namespace dv {

FrameReader::FeedResult FrameReader::feed(QByteArrayView arrival)
{
    compact();
    // Only the text after the last terminator can keep growing; whole frames
    // in front of it are handed out next.
    const qsizetype lastTerminator = arrival.lastIndexOf(kFrameTerminator);
    const qsizetype unterminated = lastTerminator < 0 ? m_buffer.size() + arrival.size()
                                                      : arrival.size() - lastTerminator - 1;
    if (unterminated > kMaxUnterminated) {
        discardRest();
        return FeedResult::Overflow;
    }
    m_buffer.append(arrival);
    return FeedResult::Ok;
}

std::optional<FrameReader::Cut> FrameReader::next()
{
    const qsizetype at = m_buffer.indexOf(kFrameTerminator, m_offset);
    if (at < 0) {
        compact();
        return std::nullopt;
    }
    Cut cut{m_buffer.sliced(m_offset, at - m_offset), m_buffer.size() - m_offset};
    m_offset = at + 1;
    if (m_offset == m_buffer.size())
        discardRest();
    return cut;
}

void FrameReader::discardRest()
{
    m_buffer.clear();
    m_offset = 0;
}

void FrameReader::compact()
{
    if (m_offset > 0) {
        m_buffer.remove(0, m_offset);
        m_offset = 0;
    }
}

} // namespace dv
