#pragma once
// Per-connection receive buffer. Arrivals are appended with feed(); whole
// frames are then taken one at a time with next(), so the caller handles one
// frame completely before the next one is cut. The caller may drop the rest of
// an arrival at any point (discardRest), as the server does when a handler
// fails or its slot is closed.

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

namespace dv {

class FrameReader {
public:
    // The largest legitimate frame is about 4 KB; a peer that sends more than
    // this without a terminator is misbehaving. The bound holds for every
    // frame, whether its terminator has arrived or not: a held tail would let
    // one connection grow our memory without bound, and a huge whole frame
    // would be handed to the dispatcher.
    static constexpr qsizetype kMaxUnterminated = 64 * 1024;

    enum class FeedResult { Ok, Overflow };

    // Appends one arrival. On Overflow (a frame, or the unterminated tail,
    // longer than kMaxUnterminated) everything held is dropped, the frames in
    // front of the long one included, and the caller is expected to end the
    // connection.
    FeedResult feed(QByteArrayView arrival);

    struct Cut {
        QByteArray frame;          // the frame's text, terminator removed
        qsizetype workingLength;   // length of the whole working text at the cut
    };
    // Cuts the next whole frame, or nothing when no terminator is held.
    std::optional<Cut> next();
    // The same frame as a view into the buffer, copying nothing; it stays
    // good until the next call of feed, next, nextView or discardRest.
    std::optional<QByteArrayView> nextView();

    // Drops everything held, whole frames and unterminated tail alike.
    void discardRest();

    // Bytes held that have not been handed out yet.
    qsizetype pending() const { return m_buffer.size() - m_offset; }

private:
    void compact();

    QByteArray m_buffer;
    qsizetype m_offset = 0;
    qsizetype m_tail = 0;  // bytes held after the last terminator
};

} // namespace dv
