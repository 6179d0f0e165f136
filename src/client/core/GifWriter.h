#pragma once
// An animated GIF built in memory, one whole frame at a time, through giflib.
// Each frame gets its own colour table: exact when the frame has at most 256
// colours (the pad's drawings do), reduced by Qt otherwise. The animation
// loops for ever.

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <memory>

namespace dv::client {

class GifWriter {
public:
    explicit GifWriter(QSize size);
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    // Adds a frame shown for `delayCs` hundredths of a second; a picture of
    // another size is scaled to the animation's. False once writing failed.
    bool AddFrame(const QImage& picture, int delayCs);
    // The whole file; empty when writing failed. Nothing can be added after.
    QByteArray Finish();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace dv::client
