/*
 * Encodes a looping animated GIF in memory with giflib. The constructor opens an encoder whose
 * write callback appends to a QByteArray in State, then writes the screen descriptor and the loop
 * extension. AddFrame scales each picture to the fixed size, reduces it to an 8-bit palette, and
 * writes a graphics control block, an image descriptor with its own colour map, and the pixel
 * rows. Any failure sets failed, after which AddFrame returns false and Finish returns an empty
 * array. Calls go constructor, AddFrame repeatedly, then Finish once, and the destructor closes an
 * encoder that was never finished.
 */
#include "client/core/GifWriter.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

namespace dv::client {

namespace {
int Append(GifFileType* gif, const GifByteType* bytes, int length)
{
    // UserData is the QByteArray given to EGifOpen; returning the full length reports every byte
    // as written.
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), length);
    return length;
}

// giflib wants a colour table of a power of two entries.
ColorMapObject* ColourMap(const QList<QRgb>& table)
{
    // The table has at least 2 entries and is rounded up to a power of two, with the extra entries
    // left black; for example, 5 colours give 8 entries and 1 colour gives 2.
    const int size = 1 << GifBitSize(int(std::max<qsizetype>(table.size(), 2)));
    std::vector<GifColorType> colours(std::size_t(size), GifColorType{0, 0, 0});
    for (qsizetype i = 0; i < table.size(); ++i)
        colours[std::size_t(i)] = {GifByteType(qRed(table[i])), GifByteType(qGreen(table[i])),
                                   GifByteType(qBlue(table[i]))};
    return GifMakeMapObject(size, colours.data());
}
} // namespace

struct GifWriter::State {
    QSize size;
    QByteArray bytes;
    GifFileType* gif = nullptr;
    bool failed = false;
};

// State lives on the heap, so the bytes address handed to EGifOpen stays valid even if the
// GifWriter object itself is moved.
GifWriter::GifWriter(QSize size) : m_state(std::make_unique<State>())
{
    m_state->size = size;
    int error = 0;
    m_state->gif = EGifOpen(&m_state->bytes, &Append, &error);
    if (!m_state->gif) {
        m_state->failed = true;
        return;
    }
    EGifSetGifVersion(m_state->gif, true);
    // Loop for ever: the application extension browsers and viewers read.
    static constexpr std::array<GifByteType, 11> kLoopApplication = {'N', 'E', 'T', 'S', 'C', 'A',
                                                                      'P', 'E', '2', '.', '0'};
    static constexpr std::array<GifByteType, 3> kLoopForever = {1, 0, 0};
    // The chain stops at the first error. There is no global colour map, so each frame carries its
    // own.
    m_state->failed =
        EGifPutScreenDesc(m_state->gif, size.width(), size.height(), 8, 0, nullptr) == GIF_ERROR ||
        EGifPutExtensionLeader(m_state->gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(m_state->gif, int(kLoopApplication.size()), kLoopApplication.data()) == GIF_ERROR ||
        EGifPutExtensionBlock(m_state->gif, int(kLoopForever.size()), kLoopForever.data()) == GIF_ERROR ||
        EGifPutExtensionTrailer(m_state->gif) == GIF_ERROR;
}

GifWriter::~GifWriter()
{
    if (m_state->gif)
        EGifCloseFile(m_state->gif, nullptr);
}

bool GifWriter::AddFrame(const QImage& picture, int delayCs)
{
    if (m_state->failed || !m_state->gif)
        return false;
    // Frames of another size are stretched to the fixed size, ignoring aspect ratio, so every
    // image descriptor covers the whole screen.
    QImage frame = picture.size() == m_state->size
                       ? picture
                       : picture.scaled(m_state->size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Qt keeps every colour of a picture of at most 256 colours.
    frame = frame.convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);

    GraphicsControlBlock control{};
    // Every frame fills the screen at 0,0, so leaving each one in place is enough for the next to
    // cover it; the delay is in hundredths of a second.
    control.DisposalMode = DISPOSE_DO_NOT;
    control.DelayTime = delayCs;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    std::array<GifByteType, 4> controlBytes{};
    EGifGCBToExtension(&control, controlBytes.data());

    ColorMapObject* map = ColourMap(frame.colorTable());
    bool ok = map && EGifPutExtension(m_state->gif, GRAPHICS_EXT_FUNC_CODE, int(controlBytes.size()),
                                      controlBytes.data()) != GIF_ERROR &&
              EGifPutImageDesc(m_state->gif, 0, 0, frame.width(), frame.height(), false, map) != GIF_ERROR;
    // Indexed8 has one byte per pixel, but scan lines may be padded, so exactly width bytes are
    // copied per row.
    std::vector<GifPixelType> line(std::size_t(frame.width()));
    for (int y = 0; ok && y < frame.height(); ++y) {
        std::memcpy(line.data(), frame.constScanLine(y), line.size());
        ok = EGifPutLine(m_state->gif, line.data(), frame.width()) != GIF_ERROR;
    }
    GifFreeMapObject(map);
    m_state->failed = !ok;
    return ok;
}

QByteArray GifWriter::Finish()
{
    if (!m_state->gif)
        return {};
    // Closing writes the trailer. The handle is cleared so that the destructor and a second Finish
    // do not close it again, and exchange hands over the bytes while leaving State empty.
    const bool closed = EGifCloseFile(m_state->gif, nullptr) != GIF_ERROR;
    m_state->gif = nullptr;
    if (m_state->failed || !closed)
        return {};
    return std::exchange(m_state->bytes, {});
}

} // namespace dv::client
