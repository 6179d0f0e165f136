/*
 * Keeps the frames that rebuild the current picture for a newcomer. relayed() appends each frame
 * to m_current and folds pen frames into m_pen, while a CL or a new artist starts a fresh Picture
 * that records the pen as it stood then. A CL also moves the old picture into m_beforeClear, where
 * it stays until a CU or a new artist discards it, so an undo right after the clear can join the
 * two again. forNewcomer() reads only m_current, and returns nothing while that picture is
 * overflowed.
 */
#include "server/core/DrawingHistory.h"

namespace dv {

void DrawingHistory::PenState::apply(DrawCode code, const QByteArray& frame)
{
    switch (code) {
    case DrawCode::FT:
        fillStyle = frame;
        break;
    case DrawCode::DW:
        width = frame;
        break;
    case DrawCode::PA:
        colour = frame;
        // A colour ends any eraser, so a replay never puts back an eraser that a later colour had
        // replaced.
        eraser.reset();
        break;
    case DrawCode::ER:
        eraser = frame;
        break;
    default:
        break;
    }
}

QList<QByteArray> DrawingHistory::PenState::frames() const
{
    QList<QByteArray> out;
    // Fixed order, eraser after colour: the eraser only counts when it follows the last colour,
    // and the replay must keep that order.
    for (const auto* frame : {&fillStyle, &width, &colour, &eraser}) {
        if (*frame)
            out.append(**frame);
    }
    return out;
}

void DrawingHistory::Picture::append(const QByteArray& frame)
{
    append(QList<QByteArray>{frame}, frame.size());
}

void DrawingHistory::Picture::append(const QList<QByteArray>& more, qsizetype moreBytes)
{
    if (overflowed)
        return;
    // All or nothing: e.g. 19,999 frames kept plus a batch of 2 passes kMaxFrames, and the whole
    // picture is dropped rather than cut short.
    if (frames.size() + more.size() > kMaxFrames || bytes + moreBytes > kMaxBytes) {
        drop();
        return;
    }
    frames.append(more);
    bytes += moreBytes;
}

void DrawingHistory::Picture::drop()
{
    overflowed = true;
    frames = {};
    bytes = 0;
}

void DrawingHistory::startPicture()
{
    m_current = Picture{};
    // The pen as it is before the picture's first frame, so a replay can set it up ahead of the
    // frames.
    m_current.penAtStart = m_pen;
}

void DrawingHistory::relayed(DrawCode code, const QByteArray& frame)
{
    switch (code) {
    case DrawCode::CL:
        m_beforeClear = std::move(m_current);
        m_clearFrame = frame;
        startPicture();
        return;
    case DrawCode::CU:
        // Undo can no longer reach past this snapshot.
        m_beforeClear.reset();
        break;
    case DrawCode::UN:
        if (m_beforeClear) {
            // The pads' snapshot is the picture from before the clear: the
            // picture is now that one, the clear and what followed.
            Picture joined = std::move(*m_beforeClear);
            m_beforeClear.reset();
            // CL sets m_clearFrame together with m_beforeClear, so it holds a value here.
            joined.append(*m_clearFrame);
            if (m_current.overflowed)
                joined.drop();
            // A dropped picture ignores this append, so an overflow on either side leaves the
            // joined picture overflowed.
            joined.append(m_current.frames, m_current.bytes);
            m_current = std::move(joined);
        }
        break;
    default:
        break;
    }
    // CU and UN frames are kept as well; CL is not, since forNewcomer sends a CL of its own.
    m_current.append(frame);
    m_pen.apply(code, frame);
}

void DrawingHistory::newArtist(bool newRound)
{
    if (newRound) {
        // The tool reset: black, the medium brush; the fill style stays.
        m_pen.width.reset();
        m_pen.colour.reset();
        m_pen.eraser.reset();
    }
    m_beforeClear.reset();
    startPicture();
}

QList<QByteArray> DrawingHistory::forNewcomer() const
{
    if (m_current.overflowed)
        return {};
    QList<QByteArray> out;
    if (!m_current.frames.isEmpty())
        out.append(msg::Build(msg::draw::CL));
    out.append(m_current.penAtStart.frames());
    out.append(m_current.frames);
    return out;
}

} // namespace dv
