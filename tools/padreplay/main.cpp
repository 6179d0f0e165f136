// Replays a stream of relayed drawing frames on the desktop client's pad and
// writes the picture: the yardstick the browser's pad is measured against.
//
//   doodlevox_pad_replay [CODE] < frames > pictures
//
// A picture is the pad's pixels row by row, each as a 32-bit little-endian
// 0x00RRGGBB word. The last picture is the pad after every frame; with a
// drawing code (e.g. FL), the pictures before and after each frame of that
// code come first. Frames other than drawing codes are skipped.

#include "client/core/DrawingPad.h"

#include "shared/Drawing.h"
#include "shared/Frame.h"
#include "shared/FrameReader.h"
#include "shared/Timer.h"

#include <QFile>

#include <cstdio>

namespace {
void WritePicture(QFile& output, const QImage& image)
{
    QByteArray bytes;
    bytes.reserve(qsizetype(image.width()) * image.height() * 4);
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const quint32 rgb = row[x] & 0xffffffu;
            bytes.append(char(rgb & 0xff)).append(char((rgb >> 8) & 0xff)).append(char((rgb >> 16) & 0xff)).append('\0');
        }
    }
    output.write(bytes);
}
} // namespace

int main(int argc, char** argv)
{
    const QByteArray watched = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    QFile output;
    if (!output.open(stdout, QIODevice::WriteOnly))
        return 1;
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return 1;
    const QByteArray stream = input.readAll();

    dv::VirtualClock clock;
    const auto random = dv::MakeRandomSource(1);
    dv::client::DrawingPad pad(clock, *random, [](const dv::DrawCommand&) {});
    dv::FrameReader reader;
    for (qsizetype at = 0; at < stream.size(); at += dv::FrameReader::kMaxUnterminated / 2) {
        if (reader.feed(QByteArrayView(stream).sliced(at).first(
                std::min(stream.size() - at, dv::FrameReader::kMaxUnterminated / 2))) != dv::FrameReader::FeedResult::Ok)
            return 2;
        while (const auto cut = reader.next()) {
            const dv::Frame frame = dv::Frame::Parse(cut->frame);
            const auto command = dv::DecodeRelayedDraw(frame.command, frame.data);
            if (!command)
                continue;
            const bool checkpoint = frame.command == watched;
            if (checkpoint)
                WritePicture(output, pad.image());
            pad.Replay(*command);
            if (checkpoint)
                WritePicture(output, pad.image());
        }
    }

    WritePicture(output, pad.image());
    return 0;
}
