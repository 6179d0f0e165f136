/*
 * Records what a ServerCore asks of its network and console instead of doing it, and drives such a
 * core in tests. Writes pile up per slot until takeFrames cuts them at the frame terminator into
 * readable text, while console rows, logs and listener state are kept in plain fields that tests
 * inspect. CoreTest builds its core on this recorder, a virtual clock and scripted random values,
 * and connect, send and join feed it bytes as a client's socket would.
 */
#include "RecordingEffects.h"

#include "shared/Frame.h"
#include "shared/Messages.h"
#include "shared/Version.h"

#include <cerrno>
#include <utility>

namespace dv::test {

// Parses the frame into command and data, then swaps the two separators in the data for printable
// marks; the command is joined with one space, so a frame with empty data still reads as the
// command followed by a space.
std::string Readable(QByteArrayView frameText)
{
    const Frame frame = Frame::Parse(frameText);
    QByteArray data = frame.data;
    data.replace(kFieldSeparator, '|').replace(kListSeparator, '^');
    return (frame.command + ' ' + data).toStdString();
}

// Every connection is accepted; the slot is kept so connect can report which one the core chose.
bool RecordingEffects::acceptConnection(int slot)
{
    lastAccepted = slot;
    return true;
}

void RecordingEffects::refuseConnection(QByteArrayView farewellFrame)
{
    refused.append(farewellFrame.toByteArray());
}

// readingStops counts only changes from reading to not reading: stopping a slot already stopped
// changes nothing, and turning reading on for a slot never stopped is a no-op.
void RecordingEffects::setReading(int slot, bool on)
{
    if (on)
        notReading.remove(slot);
    else if (!notReading.contains(slot)) {
        notReading.insert(slot);
        ++readingStops;
    }
}

// A slot in failingSlots fails every write with ENOBUFS and records nothing; any other slot has
// the bytes appended to its buffer until takeFrames drains it.
std::optional<SocketError> RecordingEffects::write(int slot, QByteArrayView bytes)
{
    if (failingSlots.contains(slot))
        return SocketError{ENOBUFS, QStringLiteral("No buffer space available")};
    m_written[slot].append(bytes);
    return std::nullopt;
}

// Writes the same frame to each receiver in turn through write, so one failing slot is reported
// without stopping the writes to the others.
std::vector<FailedWrite> RecordingEffects::writeToEach(std::span<const int> receivers, QByteArrayView frame)
{
    std::vector<FailedWrite> failed;
    for (const int slot : receivers) {
        if (auto error = write(slot, frame))
            failed.push_back({slot, *error});
    }
    return failed;
}

void RecordingEffects::closeConnection(int slot)
{
    closed.append(slot);
}

std::optional<SocketError> RecordingEffects::startListening()
{
    if (listenError)
        return listenError;
    listening = true;
    return std::nullopt;
}

// Updates every row with this key; an empty name or status leaves that column as it was.
void RecordingEffects::updateRow(const QString& key, const QString& name, const QString& status)
{
    for (ConsoleRow& r : rows) {
        if (r.key != key)
            continue;
        if (!name.isEmpty())
            r.name = name;
        if (!status.isEmpty())
            r.status = status;
    }
}

void RecordingEffects::setRowBytes(const QString& key, std::int64_t bytes)
{
    for (ConsoleRow& r : rows) {
        if (r.key == key)
            r.bytesReceived = bytes;
    }
}

void RecordingEffects::removeRow(const QString& key)
{
    rows.removeIf([&](const ConsoleRow& r) { return r.key == key; });
}

// Takes the slot's buffer out, so a second call returns only what was written since. Two whole
// frames followed by a few unterminated bytes give two readable entries and a "raw:" entry holding
// the rest.
std::vector<std::string> RecordingEffects::takeFrames(int slot)
{
    std::vector<std::string> result;
    const QByteArray written = m_written.take(slot);
    qsizetype start = 0;
    while (start < written.size()) {
        const qsizetype end = written.indexOf(kFrameTerminator, start);
        if (end < 0) {
            result.push_back("raw:" + written.sliced(start).toStdString());
            break;
        }
        result.push_back(Readable(QByteArrayView(written).sliced(start, end - start)));
        // Steps past the one-byte terminator to the next frame.
        start = end + 1;
    }
    return result;
}

const ConsoleRow* RecordingEffects::row(const QString& key) const
{
    for (const ConsoleRow& r : rows) {
        if (r.key == key)
            return &r;
    }
    return nullptr;
}

QStringList RecordingEffects::logTexts(LogKind kind) const
{
    QStringList texts;
    for (const LogEntry& entry : logs) {
        if (entry.kind == kind)
            texts.append(entry.text);
    }
    return texts;
}

// Returns the next scripted value modulo n, so 7 with n = 5 gives 2; an empty script or n of zero
// or less gives 0 without using up a value.
int ScriptedRandom::below(int n)
{
    if (script.empty() || n <= 0)
        return 0;
    const int value = script.front();
    script.pop_front();
    return value % n;
}

// Zero deadline and connection counts and a default PaceLimit for every pace are what this fixture
// takes as no limits.
ServerSettings CoreTest::Unlimited()
{
    ServerSettings settings;
    settings.loginDeadlineMs = 0;
    settings.maxConnections = 0;
    settings.maxConnectionsPerAddress = 0;
    settings.chatPace = settings.drawingPace = settings.drawingBytesPace = settings.gamePace =
        settings.connectionPace = PaceLimit{};
    return settings;
}

// The old core is destroyed before the new one is built, so the two never share the effects, clock
// and random source at once.
void CoreTest::restart(ServerSettings settings)
{
    core.reset();
    core = std::make_unique<ServerCore>(fx, fx, clock, random, std::move(settings));
}

int CoreTest::connect(const QString& address)
{
    // The slot the connection will take: the lowest free one, or a new one.
    int slot = 1;
    while (slot <= core->slotTable().size() && !core->slotTable()[slot].isFree())
        ++slot;
    // Cleared first, so a refused connection, which never reaches acceptConnection, makes connect
    // return 0.
    fx.lastAccepted = 0;
    QString from = address;
    if (from.isEmpty())
        from = fx.nextAddress ? *std::exchange(fx.nextAddress, std::nullopt) : QStringLiteral("10.0.0.%1").arg(slot);
    core->connectionRequested(from);
    return fx.lastAccepted;
}

// Wraps command and data into one whole frame and delivers it as a single read.
void CoreTest::send(int slot, QByteArrayView command, QByteArrayView data)
{
    core->dataArrived(slot, BuildFrame(command, data));
}

void CoreTest::sendFields(int slot, QByteArrayView command, const QList<QByteArray>& fields)
{
    send(slot, command, JoinFields(fields));
}

// Sends the four login frames in order; the USER fields after the away flag are fixed profile
// values.
int CoreTest::join(const QByteArray& nickname, int away)
{
    const int slot = connect();
    send(slot, kClientGreeting, VersionText());
    sendFields(slot, "USER", {nickname, QByteArray::number(away), "25", "Male", "Here", "http://x", "Hi"});
    send(slot, "PASS", msg::c2s::kNoPassword);
    send(slot, "ULISTREQ", "-");
    fx.clearFrames();
    return slot;
}

} // namespace dv::test
