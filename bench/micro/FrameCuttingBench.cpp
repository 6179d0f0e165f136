// The receive path: one arrival of many drawing frames cut by dv::FrameReader,
// and the same arrival fed in pieces the size a socket read tends to return.

#include "shared/FrameReader.h"
#include "shared/Frame.h"

#include <benchmark/benchmark.h>

namespace {

// Builds one arrival of `frames` "FH" frames, each with four numbers split by the \x03 byte; for
// example, i = 301 gives 101, 200, 102, 207, since 301 % 300 = 1 and 301 % 7 = 0.
QByteArray Arrival(int frames)
{
    QByteArray bytes;
    for (int i = 0; i < frames; ++i)
        bytes += dv::BuildFrame(
            "FH", QByteArray::number(100 + i % 300) + "\x03" + QByteArray::number(200 + i % 7) + "\x03" +
                      QByteArray::number(101 + i % 300) + "\x03" + QByteArray::number(207));
    return bytes;
}

// Feeds the arrival to one reader in slices of `pieceSize` bytes, cutting frames after each slice,
// and repeats this every iteration.
void CutArrival(benchmark::State& state, qsizetype pieceSize)
{
    const QByteArray arrival = Arrival(int(state.range(0)));
    dv::FrameReader reader;
    for (auto _ : state) {
        for (qsizetype at = 0; at < arrival.size(); at += pieceSize) {
            // The last slice is shortened to what remains, so a 4000-byte arrival in 1500-byte
            // pieces goes in as 1500, 1500 and 1000.
            reader.feed(QByteArrayView(arrival).sliced(at, std::min(pieceSize, arrival.size() - at)));
            // Takes every frame the reader can cut before the next slice is fed.
            while (auto cut = reader.next())
                benchmark::DoNotOptimize(cut->frame.data());
        }
    }
    // One item is one frame, so each iteration counts range(0) frames and the arrival's full size.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * arrival.size());
}

void BM_FrameReaderOneArrival(benchmark::State& state)
{
    // A piece size above any arrival's size, so each arrival is fed as a single slice.
    CutArrival(state, 1 << 30);
}
void BM_FrameReaderReadSizedPieces(benchmark::State& state)
{
    CutArrival(state, 1500);
}
void BM_FrameParse(benchmark::State& state)
{
    const QByteArray frame = "FH\x02"
                             "123\x03"
                             "45\x03"
                             "124\x03"
                             "46";
    for (auto _ : state) {
        const dv::Frame parsed = dv::Frame::Parse(frame);
        benchmark::DoNotOptimize(parsed.data.data());
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

// Each argument is the number of frames in one arrival.
BENCHMARK(BM_FrameReaderOneArrival)->Arg(1)->Arg(64)->Arg(4096);
BENCHMARK(BM_FrameReaderReadSizedPieces)->Arg(4096);
BENCHMARK(BM_FrameParse);
