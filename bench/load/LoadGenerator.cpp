// The load generator: many client connections to one server, driven from one
// thread with non-blocking sockets and epoll. Each scenario logs its clients
// in the way the real client does, answers "PING" throughout, and ends with
// one JSON summary line on stdout. Every loop is bounded by a deadline.
//
//   dv_loadgen --scenario fanout|latency|storm|idle --port PORT [options]
//
// fanout   1 artist and --receivers K; the artist sends --frames "FH" frames
//          as fast as its socket takes them; every receiver must get each
//          one, in order, with the artist's id in front.
// latency  the same room; the artist sends --rate frames a second for
//          --seconds, each frame carrying its send time; percentiles of the
//          relay latency over every delivery. With --flooders F, F more
//          players (from --flood-from, 127.0.0.2 by default, which the
//          server does not exempt from pacing) keep their sockets full of
//          drawing frames the whole time; only the artist's frames are timed.
// storm    --connections opened at once, all logging in; the time until the
//          last one has "ULISTEND".
// idle     --connections logged in, answering "PING" for --seconds; the
//          resident memory of --server-pid per connection.

#include "shared/Constants.h"
#include "LoadClients.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {

using namespace dv::bench;

// Command-line settings. Every option takes a value, and numbers parse with atoi/atof, so
// unparseable text reads as zero and fails the range checks where those exist.
struct Options {
    std::string scenario;
    std::string label = "server";
    int port = dv::kGamePort;
    int receivers = 40;
    long long frames = 100000;
    int rate = 500;
    double seconds = -1; // scenario default
    int connections = 200;
    long serverPid = 0;
    double timeout = 120;
    int flooders = 0;                     // latency: connections that draw as fast as they can
    std::string floodFrom = "127.0.0.2"; // ... from this address
};

// Exits with status 2, apart from the summary's 0 or 1.
[[noreturn]] void Usage(const char* message)
{
    std::fprintf(stderr,
                 "dv_loadgen: %s\n"
                 "usage: dv_loadgen --scenario fanout|latency|storm|idle --port PORT [--label NAME]\n"
                 "       [--receivers K] [--frames N] [--rate R] [--seconds S] [--connections C]\n"
                 "       [--server-pid PID] [--timeout S] [--flooders F] [--flood-from ADDRESS]\n",
                 message);
    std::exit(2);
}

Options Parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        // Options come strictly as name/value pairs; a trailing name without a value stops the
        // run.
        if (i + 1 >= argc)
            Usage(("missing value for " + name).c_str());
        const char* value = argv[++i];
        if (name == "--scenario")
            o.scenario = value;
        else if (name == "--label")
            o.label = value;
        else if (name == "--port")
            o.port = std::atoi(value);
        else if (name == "--receivers")
            o.receivers = std::atoi(value);
        else if (name == "--frames")
            o.frames = std::atoll(value);
        else if (name == "--rate")
            o.rate = std::atoi(value);
        else if (name == "--seconds")
            o.seconds = std::atof(value);
        else if (name == "--connections")
            o.connections = std::atoi(value);
        else if (name == "--server-pid")
            o.serverPid = std::atol(value);
        else if (name == "--flooders")
            o.flooders = std::atoi(value);
        else if (name == "--flood-from")
            o.floodFrom = value;
        else if (name == "--timeout")
            o.timeout = std::atof(value);
        else
            Usage(("unknown option " + name).c_str());
    }
    if (o.port <= 0 || o.port > 65535)
        Usage("a port is needed");
    // Rejects counts outside these fixed bounds before any connection opens; --seconds, --flooders
    // and --server-pid are not checked here.
    if (o.receivers < 1 || o.receivers > 1000 || o.connections < 1 || o.connections > 5000 || o.frames < 1 ||
        o.frames > 100000000 || o.rate < 1 || o.rate > 100000 || o.timeout <= 0)
        Usage("a value is out of range");
    return o;
}

// Summary line: {"scenario":..,"label":..,"ok":..,...}
class Summary {
public:
    Summary(const Options& o)
    {
        m_text = "{\"scenario\":\"" + o.scenario + "\",\"label\":\"" + o.label + "\"";
    }
    Summary& add(const char* key, double value)
    {
        char number[64];
        // Whole numbers below 1e15 print with no decimals, e.g. 40; others get six significant
        // digits, e.g. 1234.5678 prints as 1234.57.
        std::snprintf(number, sizeof number,
                      std::floor(value) == value && std::fabs(value) < 1e15 ? "%.0f" : "%.6g", value);
        m_text += std::string(",\"") + key + "\":" + number;
        return *this;
    }
    Summary& add(const char* key, const std::string& value)
    {
        m_text += std::string(",\"") + key + "\":\"" + value + "\"";
        return *this;
    }
    int finish(bool ok, const std::string& failure)
    {
        // ok always comes last, followed by failure only when the run failed; the return value
        // becomes the exit status.
        m_text += std::string(",\"ok\":") + (ok ? "true" : "false");
        if (!ok)
            m_text += ",\"failure\":\"" + failure + "\"";
        std::printf("%s}\n", m_text.c_str());
        return ok ? 0 : 1;
    }

private:
    std::string m_text;
};

// The artist's "FH": x1 carries the frame's sequence number and y1, for the
// latency run, its send time; receivers check both after the sender id.
std::string DrawingFrame(long long sequence, long long stamp)
{
    std::string frame;
    // Data is sequence, stamp, then two fixed fields; e.g. sequence 5 with stamp 0 gives 5, 0, 17
    // and 23 joined by the field separator.
    AppendFrame(frame, "FH", JoinFields({std::to_string(sequence), std::to_string(stamp), "17", "23"}));
    return frame;
}

struct Relayed {
    bool isDrawing = false;
    bool fromArtist = false;
    long long sequence = 0;
    long long stamp = 0;
};

// Relayed data has the sender id before the artist's fields, so the first Head is the sender, the
// next the sequence and the one after the stamp; frames other than FH return with isDrawing false.
Relayed ReadRelayed(const RawFrame& frame, long long artistId)
{
    Relayed r;
    if (frame.command != "FH")
        return r;
    r.isDrawing = true;
    const std::string_view sequenceAndRest = Tail(frame.data);
    r.fromArtist = ReadNumber(Head(frame.data)) == artistId;
    r.sequence = ReadNumber(Head(sequenceAndRest));
    r.stamp = ReadNumber(Head(Tail(sequenceAndRest)));
    return r;
}

int Fanout(const Options& o)
{
    Summary summary(o);
    summary.add("receivers", o.receivers).add("frames", double(o.frames));
    // Client 0 is the artist and clients 1..K are the receivers; all must log in within 30 seconds
    // before timing starts.
    LoadClients clients(o.port, o.receivers + 1);
    if (!clients.loginAll(Seconds(30)))
        return summary.finish(false, clients.failure());
    Client& artist = clients.at(0);
    // next[i] is the sequence receiver i+1 expects. It jumps to one past whatever arrived, so one
    // gap counts one error, not an error for every later frame.
    std::vector<long long> next(std::size_t(o.receivers), 0);
    long long errors = 0;
    long long complete = 0;
    clients.onFrame = [&](int index, const RawFrame& frame) {
        // Frames reaching the artist are not checked.
        if (index == 0)
            return;
        const Relayed r = ReadRelayed(frame, artist.id);
        if (!r.isDrawing)
            return;
        long long& expected = next[std::size_t(index - 1)];
        if (!r.fromArtist || r.sequence != expected)
            ++errors;
        expected = r.sequence + 1;
        // A receiver is complete when it sees the last sequence, frames-1; e.g. with 100000 frames
        // it finishes on sequence 99999.
        if (expected == o.frames)
            ++complete;
    };

    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = start + Seconds(o.timeout);
    long long written = 0;
    while (complete < o.receivers && Clock::now() < deadline && clients.failure().empty()) {
        // Keep the artist's socket full, no more: the kernel decides the pace.
        while (written < o.frames && artist.unsent() < 64 * 1024)
            clients.append(0, DrawingFrame(written++, 0));
        // Flushes even when nothing new was appended, retrying what the previous send left over.
        clients.flush(0);
        // Waits up to 100 ms, so completion and the deadline are checked again at least that
        // often.
        clients.pump(100);
    }
    const double seconds = Elapsed(start);
    // Rates divide by the whole elapsed time, including the drain to the slowest receiver, and are
    // reported even when the run fails.
    summary.add("seconds", seconds)
        .add("frames_per_s", double(o.frames) / seconds)
        .add("deliveries_per_s", double(o.frames) * o.receivers / seconds)
        .add("order_errors", double(errors));
    if (!clients.failure().empty())
        return summary.finish(false, clients.failure());
    if (complete < o.receivers)
        return summary.finish(false, "not every receiver got every frame before the deadline");
    return summary.finish(errors == 0, "frames out of order or from the wrong sender");
}

long long Micros(Clock::time_point origin)
{
    // Microseconds since origin. The artist stamps with it and receivers subtract it, both on this
    // process's steady clock, so no clock synchronisation is involved.
    return (Clock::now() - origin) / std::chrono::microseconds(1);
}

int Latency(const Options& o)
{
    const double seconds = o.seconds > 0 ? o.seconds : 10;
    // E.g. 10 s at 500 per second gives 5000 frames, and with 40 receivers 200000 expected
    // deliveries.
    const long long frames = static_cast<long long>(seconds * o.rate);
    Summary summary(o);
    summary.add("receivers", o.receivers).add("rate", o.rate).add("frames", double(frames));
    const int firstFlooder = o.receivers + 1;
    // Entries for the artist and receivers stay empty, so only the flooders bind to --flood-from.
    std::vector<std::string> sources(static_cast<std::size_t>(firstFlooder + o.flooders));
    std::fill(sources.begin() + firstFlooder, sources.end(), o.floodFrom);
    LoadClients clients(o.port, firstFlooder + o.flooders, sources);
    if (!clients.loginAll(Seconds(30)))
        return summary.finish(false, clients.failure());
    const long long artistId = clients.at(0).id;
    std::vector<long long> flooderIds;
    for (int i = firstFlooder; i < clients.size(); ++i)
        flooderIds.push_back(clients.at(i).id);
    const Clock::time_point origin = Clock::now();
    std::vector<std::uint32_t> latencies;
    // Reserving every expected delivery up front keeps reallocation out of the timed receive path.
    latencies.reserve(std::size_t(frames * o.receivers));
    long long errors = 0;
    long long floodReceived = 0;
    clients.onFrame = [&](int index, const RawFrame& frame) {
        const Relayed r = ReadRelayed(frame, artistId);
        // Only frames reaching receivers 1..K are examined; what the artist and flooders receive
        // is dropped.
        if (index == 0 || index >= firstFlooder || !r.isDrawing)
            return;
        // A drawing from a flooder counts as flood traffic; one from any other id is an error.
        if (!r.fromArtist) {
            if (std::find(flooderIds.begin(), flooderIds.end(), ReadNumber(Head(frame.data))) != flooderIds.end())
                ++floodReceived;
            else
                ++errors;
            return;
        }
        // Latency is receive time minus the stamp carried in y1, clamped at zero and stored as
        // 32-bit microseconds.
        latencies.push_back(std::uint32_t(std::max(0LL, Micros(origin) - r.stamp)));
    };
    long long floodSent = 0;
    // Tops each flooder's output up to at least 64 KiB on every loop pass; all flooders draw their
    // frame numbers from one shared counter.
    auto feedFlooders = [&] {
        for (int i = firstFlooder; i < clients.size(); ++i) {
            while (clients.at(i).unsent() < 64 * 1024)
                clients.append(i, DrawingFrame(floodSent++, 0));
            clients.flush(i);
        }
    };

    const int timer = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    // One timer tick per frame; e.g. rate 500 gives 2000000 ns, so 0 s and 2000000 ns, and the
    // first expiry equals the interval.
    const long long periodNs = 1000000000LL / o.rate;
    itimerspec spec{};
    spec.it_interval.tv_sec = spec.it_value.tv_sec = periodNs / 1000000000LL;
    spec.it_interval.tv_nsec = spec.it_value.tv_nsec = periodNs % 1000000000LL;
    timerfd_settime(timer, 0, &spec, nullptr);
    long long sent = 0;
    clients.watchExtra(timer, [&] {
        std::uint64_t due = 0;
        // The read yields the number of expirations since the last read, so ticks missed while the
        // loop was busy go out as a catch-up burst, never beyond frames.
        if (read(timer, &due, sizeof due) != sizeof due)
            return;
        for (std::uint64_t i = 0; i < due && sent < frames; ++i)
            clients.queue(0, DrawingFrame(sent++, Micros(origin)));
    });
    const std::size_t expected = std::size_t(frames * o.receivers);
    // Allows ten seconds beyond the sending time for the last deliveries to arrive.
    const Clock::time_point deadline = origin + Seconds(seconds + 10);
    while (latencies.size() < expected && Clock::now() < deadline && clients.failure().empty()) {
        feedFlooders();
        // With flooders the wait drops to 2 ms so their sockets are refilled often; otherwise it
        // is 50 ms.
        clients.pump(o.flooders > 0 ? 2 : 50);
    }
    close(timer);

    std::sort(latencies.begin(), latencies.end());
    auto percentile = [&](double p) {
        if (latencies.empty())
            return 0.0;
        // Nearest-rank percentile: index ceil(p·n)−1, capped at n−1; e.g. n 200000 and p 0.99 give
        // index 197999.
        const std::size_t at =
            std::min(latencies.size() - 1, std::size_t(std::ceil(p * double(latencies.size())) - 1));
        return double(latencies[at]);
    };
    summary.add("deliveries", double(latencies.size()))
        .add("p50_us", percentile(0.50))
        .add("p99_us", percentile(0.99))
        .add("p999_us", percentile(0.999))
        .add("max_us", latencies.empty() ? 0.0 : double(latencies.back()));
    if (o.flooders > 0)
        summary.add("flooders", o.flooders)
            .add("flood_frames_queued", double(floodSent))
            .add("flood_deliveries", double(floodReceived));
    // A connection failure outranks missing deliveries, which outrank frames from the wrong
    // sender.
    if (!clients.failure().empty())
        return summary.finish(false, clients.failure());
    if (latencies.size() < expected)
        return summary.finish(false, "deliveries missing at the deadline");
    return summary.finish(errors == 0, "frames from the wrong sender");
}

int Storm(const Options& o)
{
    Summary summary(o);
    summary.add("connections", o.connections);
    const Clock::time_point start = Clock::now();
    // Timing starts before the constructor, so it includes creating sockets and issuing every
    // connect.
    LoadClients clients(o.port, o.connections);
    const bool ok = clients.loginAll(Seconds(o.timeout));
    summary.add("seconds", Elapsed(start));
    return summary.finish(ok, clients.failure());
}

long ResidentKiB(long pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // The line reads VmRSS: and then the value in kB; atol skips the spaces and stops at the
        // unit.
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    }
    // -1 means the file could not be read or had no VmRSS line, e.g. no such process.
    return -1;
}

int Idle(const Options& o)
{
    const double seconds = o.seconds > 0 ? o.seconds : 25;
    Summary summary(o);
    summary.add("connections", o.connections).add("idle_s", seconds);
    if (o.serverPid <= 0)
        return summary.finish(false, "--server-pid is needed");
    // Measured before any connection opens, so the difference covers login and idle upkeep.
    const long before = ResidentKiB(o.serverPid);
    LoadClients clients(o.port, o.connections);
    if (before < 0 || !clients.loginAll(Seconds(o.timeout)))
        return summary.finish(false, before < 0 ? "server process not found" : clients.failure());
    const Clock::time_point deadline = Clock::now() + Seconds(seconds);
    while (Clock::now() < deadline && clients.failure().empty())
        clients.pump(200);
    const long after = ResidentKiB(o.serverPid);
    summary.add("rss_before_kib", double(before))
        .add("rss_after_kib", double(after))
        .add("kib_per_connection", double(after - before) / o.connections)
        .add("pings_answered", double(clients.pingsAnswered()));
    // A final reading of -1 or 0 also fails the run, with an empty failure text if no connection
    // failed.
    return summary.finish(clients.failure().empty() && after > 0, clients.failure());
}

} // namespace

int main(int argc, char** argv)
{
    const Options o = Parse(argc, argv);
    if (o.scenario == "fanout")
        return Fanout(o);
    if (o.scenario == "latency")
        return Latency(o);
    if (o.scenario == "storm")
        return Storm(o);
    if (o.scenario == "idle")
        return Idle(o);
    // Usage never returns, so main needs no final return.
    Usage("unknown scenario");
}
