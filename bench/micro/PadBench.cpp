// The client's pad, each against a yardstick in the same run:
//   Replay/StrokeStream      freehand frames as the server relays them, fed in
//                            4 KiB reads through the session's receive path,
//                            the dispatcher and the replay into the pad;
//   Reference/BareSegments   the same segments drawn with one QPainter on an
//                            image of the same size (no parsing, no pen state).
//   Draw/FreehandStroke      the same segments drawn by the player: pointer
//                            moves with the left button held through the
//                            pad's freehand tool, each sent as a command;
//   FloodFill/EmptyPad, /Maze        the pad's flood fill;
//   Reference/ScanlineFill/...       a plain scanline fill written here.
//   Replay/Memory100k        100 000 frames; the counter rss_growth_kib is the
//                            resident size after them minus after the first
//                            10 000 (flat memory: about 0).
//   Replay/OnWidget          freehand frames one at a time through the session,
//                            the pad and a shown PadWidget, each followed by
//                            the repaint it asked for;
//   Reference/BareWidget     the same segments drawn with one QPainter on an
//                            image, each followed by one update() of the same
//                            rectangle on a widget that paints that image.

#include "NullClientView.h"
#include "client/core/ClientSession.h"
#include "client/core/PadOperations.h"
#include "client/ui/PadWidget.h"

#include "shared/Drawing.h"
#include "shared/Frame.h"
#include "shared/Messages.h"
#include "shared/Timer.h"

#include <QFile>
#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace dv;
using namespace dv::client;

class NullTransport final : public ClientTransport {
public:
    SocketState state() const override { return SocketState::Connected; }
    void connectToHost(const QByteArray&) override {}
    void close() override {}
    void write(const QByteArray&) override {}
    QByteArray remoteHost() const override { return "127.0.0.1"; }
};

using bench::NullView;

struct Segment {
    QPointF from, to;
};

// A scribble over the pad: short steps that turn slowly, like a hand.
std::vector<Segment> Scribble(int count)
{
    std::vector<Segment> segments;
    auto random = MakeRandomSource(7);
    QPointF at(250, 150);
    int dx = 3, dy = 2;
    for (int i = 0; i < count; ++i) {
        if (random->below(8) == 0) {
            dx = random->below(9) - 4;
            dy = random->below(9) - 4;
        }
        if (at.x() + dx < 0 || at.x() + dx >= kPadWidth)
            dx = -dx;  // turn back at the edge
        if (at.y() + dy < 0 || at.y() + dy >= kPadHeight)
            dy = -dy;
        const QPointF next(at.x() + dx, at.y() + dy);
        segments.push_back({at, next});
        at = next;
    }
    return segments;
}

QByteArray RelayedStream(const std::vector<Segment>& segments)
{
    QByteArray stream;
    for (const Segment& s : segments) {
        DrawCommand command;
        command.code = DrawCode::FH;
        command.values = {s.from.x(), s.from.y(), s.to.x(), s.to.y()};
        stream += BuildFrame("FH", RelayDrawData(DrawCode::FH, 100000, EncodeDrawData(command)));
    }
    return stream;
}

// A receiving client in a room of two.
struct Receiver {
    Receiver()
    {
        session.OnDataArrival(msg::Build(msg::s2c::UList, {"100000", "@Artist", "0", "0", "100001", "Me", "0", "0"}) +
                              msg::Build(msg::s2c::UListEnd));
    }
    void feed(const QByteArray& stream)
    {
        constexpr qsizetype kRead = 4096;
        for (qsizetype at = 0; at < stream.size(); at += kRead)
            session.OnDataArrival(QByteArrayView(stream).sliced(at, std::min(kRead, stream.size() - at)));
    }
    NullTransport transport;
    NullView view;
    VirtualClock clock;
    std::unique_ptr<RandomSource> random = MakeRandomSource(1);
    ClientSession session{transport, view, clock, *random};
};

constexpr int kStroke = 10000;

void ReplayStrokeStream(benchmark::State& state)
{
    const QByteArray stream = RelayedStream(Scribble(kStroke));
    Receiver receiver;
    for ([[maybe_unused]] auto _ : state)
        receiver.feed(stream);
    benchmark::DoNotOptimize(receiver.session.pad().image().constBits());
    state.SetItemsProcessed(state.iterations() * kStroke);
}
BENCHMARK(ReplayStrokeStream)->Name("Replay/StrokeStream")->Unit(benchmark::kMillisecond);

void BareSegments(benchmark::State& state)
{
    const std::vector<Segment> segments = Scribble(kStroke);
    QImage image = BlankPadImage();
    for ([[maybe_unused]] auto _ : state) {
        QPainter painter(&image);
        painter.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        for (const Segment& s : segments)
            painter.drawLine(QLineF(s.from, s.to));
    }
    benchmark::DoNotOptimize(image.constBits());
    state.SetItemsProcessed(state.iterations() * kStroke);
}
BENCHMARK(BareSegments)->Name("Reference/BareSegments")->Unit(benchmark::kMillisecond);

void FreehandStroke(benchmark::State& state)
{
    const std::vector<Segment> segments = Scribble(kStroke);
    VirtualClock clock;
    auto random = MakeRandomSource(1);
    std::int64_t sent = 0;
    DrawingPad pad(clock, *random, [&sent](const DrawCommand& command) { sent += command.values[0] > 0; });
    for ([[maybe_unused]] auto _ : state) {
        const QPointF start = segments.front().from;
        pad.PointerMove(NoButton, start.x(), start.y());
        pad.PointerPress(LeftButton, start.x(), start.y());
        for (const Segment& s : segments)
            pad.PointerMove(LeftButton, s.to.x(), s.to.y());
        pad.PointerRelease(LeftButton, start.x(), start.y());
    }
    benchmark::DoNotOptimize(pad.image().constBits());
    benchmark::DoNotOptimize(sent);
    state.SetItemsProcessed(state.iterations() * kStroke);
}
BENCHMARK(FreehandStroke)->Name("Draw/FreehandStroke")->Unit(benchmark::kMillisecond);

// ---- flood fill ----------------------------------------------------------------------

// A maze-like picture: one corridor three pixels high that winds from the
// top to the bottom of the pad, with posts in it that leave a one-pixel pass,
// so the fill meets many short spans and turns back at every row.
QImage Maze()
{
    QImage image = BlankPadImage();
    QPainter painter(&image);
    painter.setPen(QPen(Qt::black, 1));
    for (int y = 4, row = 0; y < kPadHeight; y += 4, ++row) {
        if (row % 2)
            painter.drawLine(3, y, kPadWidth - 1, y);  // open at the left end
        else
            painter.drawLine(0, y, kPadWidth - 4, y);  // open at the right end
        for (int x = 10 + (row % 3) * 3; x < kPadWidth - 10; x += 9)
            painter.drawLine(x, y + 1, x, y + 2);
    }
    return image;
}

// The yardstick: a plain scanline fill with an explicit stack of seeds.
void ReferenceFill(QImage& image, QPoint seed, QRgb fill)
{
    const QRgb target = image.pixel(seed);
    if (target == fill)
        return;
    std::vector<QPoint> stack{seed};
    const int w = image.width(), h = image.height();
    while (!stack.empty()) {
        const QPoint p = stack.back();
        stack.pop_back();
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(p.y()));
        int x = p.x();
        while (x > 0 && line[x - 1] == target)
            --x;
        bool up = false, down = false;
        for (; x < w && line[x] == target; ++x) {
            line[x] = fill;
            if (p.y() > 0) {
                const bool match = reinterpret_cast<const QRgb*>(image.constScanLine(p.y() - 1))[x] == target;
                if (match && !up)
                    stack.push_back({x, p.y() - 1});
                up = match;
            }
            if (p.y() + 1 < h) {
                const bool match = reinterpret_cast<const QRgb*>(image.constScanLine(p.y() + 1))[x] == target;
                if (match && !down)
                    stack.push_back({x, p.y() + 1});
                down = match;
            }
        }
    }
}

void Fill(benchmark::State& state, const QImage& picture, bool reference)
{
    for ([[maybe_unused]] auto _ : state) {
        state.PauseTiming();
        QImage image = picture.copy();
        PenState pen;
        pen.penColour = Qt::red;
        state.ResumeTiming();
        if (reference)
            ReferenceFill(image, {1, 1}, qRgb(255, 0, 0));
        else
            FloodFill(image, pen, {1, 1});
        benchmark::DoNotOptimize(image.constBits());
    }
}
void PadFill(benchmark::State& state, const QImage& picture)
{
    Fill(state, picture, false);
}
void ReferenceScanlineFill(benchmark::State& state, const QImage& picture)
{
    Fill(state, picture, true);
}
BENCHMARK_CAPTURE(PadFill, EmptyPad, BlankPadImage())->Name("FloodFill/EmptyPad")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ReferenceScanlineFill, EmptyPad, BlankPadImage())
    ->Name("Reference/ScanlineFill/EmptyPad")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PadFill, Maze, Maze())->Name("FloodFill/Maze")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ReferenceScanlineFill, Maze, Maze())
    ->Name("Reference/ScanlineFill/Maze")
    ->Unit(benchmark::kMicrosecond);

// ---- memory ----------------------------------------------------------------------------

long ResidentKib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

void Memory100k(benchmark::State& state)
{
    const QByteArray stream = RelayedStream(Scribble(10000));
    for ([[maybe_unused]] auto _ : state) {
        Receiver receiver;
        receiver.feed(stream);
        const long after10k = ResidentKib();
        for (int i = 1; i < 10; ++i)
            receiver.feed(stream);
        state.counters["rss_growth_kib"] = double(ResidentKib() - after10k);
    }
}
BENCHMARK(Memory100k)->Name("Replay/Memory100k")->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- the widget ------------------------------------------------------------------------

constexpr int kWidgetStroke = 2000;

// Shows the widget and waits until its first paint is over.
void ShowSettled(QWidget& widget)
{
    widget.show();
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
}

void ReplayOnWidget(benchmark::State& state)
{
    std::vector<QByteArray> frames;
    for (const Segment& s : Scribble(kWidgetStroke))
        frames.push_back(RelayedStream({s}));
    Receiver receiver;
    PadWidget widget;
    widget.attach(receiver.session.pad());
    receiver.session.pad().setView(&widget);
    ShowSettled(widget);
    for ([[maybe_unused]] auto _ : state) {
        for (const QByteArray& frame : frames) {
            receiver.session.OnDataArrival(frame);
            QCoreApplication::processEvents();
        }
    }
    receiver.session.pad().setView(nullptr);
    state.SetItemsProcessed(state.iterations() * kWidgetStroke);
}
BENCHMARK(ReplayOnWidget)->Name("Replay/OnWidget")->Unit(benchmark::kMillisecond);

// An image in a widget that paints the part asked for.
class BarePad final : public QWidget {
public:
    BarePad() { setFixedSize(PadWidget::kOuterWidth, PadWidget::kOuterHeight); }
    QImage image = BlankPadImage();

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.drawImage(event->rect().topLeft(), image, event->rect());
    }
};

void BareWidget(benchmark::State& state)
{
    const std::vector<Segment> segments = Scribble(kWidgetStroke);
    BarePad pad;
    ShowSettled(pad);
    for ([[maybe_unused]] auto _ : state) {
        QPainter painter(&pad.image);
        painter.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        for (const Segment& s : segments) {
            painter.drawLine(QLineF(s.from, s.to));
            pad.update(QRectF(s.from, s.to).normalized().adjusted(-4, -4, 4, 4).toAlignedRect());
            QCoreApplication::processEvents();
        }
    }
    state.SetItemsProcessed(state.iterations() * kWidgetStroke);
}
BENCHMARK(BareWidget)->Name("Reference/BareWidget")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The session's transcript is a text document, the pad a widget.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
