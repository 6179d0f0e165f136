/*
 * Buffers one connection's bytes and hands out whole frames. Every run in an arrival is checked
 * against kMaxUnterminated before the arrival is stored. m_offset marks what next or nextView has
 * already handed out, and compact drops those bytes when more arrive or when no whole frame is
 * left.
 */
#include "shared/FrameReader.h"

#include "shared/Frame.h"

namespace dv {

FrameReader::FeedResult FrameReader::feed(QByteArrayView arrival)
{
    compact();
    // Every run of bytes up to a terminator is one frame; the arrival's first
    // run continues the unterminated tail already held.
    qsizetype run = m_tail;
    for (qsizetype from = 0;;) {
        const qsizetype at = arrival.indexOf(kFrameTerminator, from);
        // For example, with a 10-byte tail held, an arrival of "ab", a terminator and then "cde"
        // checks a run of 12 bytes, then a run of 3 bytes, which becomes the new tail.
        run += (at < 0 ? arrival.size() : at) - from;
        if (run > kMaxUnterminated) {
            discardRest();
            return FeedResult::Overflow;
        }
        if (at < 0)
            break;
        from = at + 1;
        run = 0;
    }
    m_tail = run;
    m_buffer.append(arrival);
    return FeedResult::Ok;
}

std::optional<FrameReader::Cut> FrameReader::next()
{
    // This is measured before the cut, so workingLength includes the frame being cut and its
    // terminator.
    const qsizetype working = pending();
    const std::optional<QByteArrayView> frame = nextView();
    if (!frame)
        return std::nullopt;
    Cut cut{frame->toByteArray(), working};
    // A buffer that has been fully handed out is cleared at once instead of waiting to be
    // compacted.
    if (m_offset == m_buffer.size())
        discardRest();
    return cut;
}

std::optional<QByteArrayView> FrameReader::nextView()
{
    const qsizetype at = m_buffer.indexOf(kFrameTerminator, m_offset);
    if (at < 0) {
        // No whole frame is left, so the handed-out bytes are removed now; views from earlier
        // calls stop being valid at this call in any case.
        compact();
        return std::nullopt;
    }
    const QByteArrayView frame = QByteArrayView(m_buffer).sliced(m_offset, at - m_offset);
    m_offset = at + 1;
    return frame;
}

void FrameReader::discardRest()
{
    m_buffer.clear();
    m_offset = 0;
    m_tail = 0;
}

void FrameReader::compact()
{
    if (m_offset > 0) {
        m_buffer.remove(0, m_offset);
        m_offset = 0;
    }
}

} // namespace dv
