// Drives the server core with arbitrary input: arrivals of any bytes on up to
// sixteen connections in every login state (some paced and limited, some
// exempt), arrivals past the receive buffer's bound, closes, failing writes and sends,
// time passing, a room password, and the operator's actions (messages,
// kicks, listener states and deny mode, reloads, quit), so the receive path,
// HandleClientMessage, the limits and the game engine all see what a hostile
// client could send. Assertions are on in this build.
//
// The players behave as real clients do unless the input says otherwise:
// they log in up to the user list, answer every "PING" while time passes (so
// keep-alive does not end them before a round does), start games, draw,
// guess (rightly or not) and skip; a crowd of addresses guessing the room
// password fills the failure records. Time passes a second at a time,
// through whole rounds and games.
//
// Input: a sequence of operations, each one byte (what: the low four bits
// the operation, the high four the slot) and one byte (how much), followed
// for arrivals by that many bytes.

#include "shared/Frame.h"
#include "server/core/GameEngine.h"
#include "server/core/ServerCore.h"
#include "server/core/WordSource.h"
#include "shared/Drawing.h"
#include "shared/Messages.h"
#include "shared/Timer.h"
#include "shared/Version.h"

#include <QSet>

#include <cstddef>
#include <cstdint>
#include <utility>

namespace {

class FuzzEffects final : public dv::NetworkEffects, public dv::NullConsole {
public:
    bool acceptConnection(int slot) override
    {
        lastAccepted = slot;
        return true;
    }
    void refuseConnection(QByteArrayView) override {}
    void setReading(int, bool) override {}
    std::optional<dv::SocketError> write(int slot, QByteArrayView bytes) override
    {
        if (failing.contains(slot))
            return dv::SocketError{105, QStringLiteral("No buffer space available")};
        written.insert(slot);
        if (bytes.startsWith(ping()))
            pinged.insert(slot);
        return std::nullopt;
    }
    std::vector<dv::FailedWrite> writeToEach(std::span<const int> receivers, QByteArrayView frame) override
    {
        std::vector<dv::FailedWrite> failed;
        for (const int slot : receivers) {
            if (auto error = write(slot, frame))
                failed.push_back({slot, *error});
        }
        return failed;
    }
    // What the shell does between events: the output written since is sent,
    // and the sends that fail are reported.
    void sendWritten(dv::ServerCore& core)
    {
        for (const int slot : std::exchange(written, {})) {
            if (failingAtFlush.contains(slot))
                core.writeFailed(slot, {32, QStringLiteral("Broken pipe")});
        }
    }
    void closeConnection(int) override {}
    std::optional<dv::SocketError> startListening() override { return std::nullopt; }
    void stopListening() override {}
    bool isListening() const override { return true; }
    QString localAddress() const override { return {}; }
    QString localHostName() const override { return {}; }

    static const QByteArray& ping()
    {
        static const QByteArray frame = dv::msg::Build(dv::msg::s2c::Ping);
        return frame;
    }

    int lastAccepted = 0;
    QSet<int> failing;        // writes fail at once
    QSet<int> failingAtFlush; // the send after the event fails
    QSet<int> written;
    QSet<int> pinged;         // sent a "PING" not answered yet
};

class FuzzRandom final : public dv::RandomSource {
public:
    int below(int n) override { return n > 0 ? int(m_next++ % unsigned(n)) : 0; }

private:
    unsigned m_next = 0;
};

// The whole login of a client: greeting, user record, password, user list.
void LogIn(dv::ServerCore& core, int slot, const QByteArray& nickname, const QByteArray& password)
{
    namespace c2s = dv::msg::c2s;
    core.dataArrived(slot, dv::msg::Build(c2s::Greeting, {dv::VersionText()}) +
                               dv::msg::Build(c2s::User, {nickname, "0", "1", "", "", "", ""}) +
                               dv::msg::Build(c2s::Pass, {password}) + dv::msg::Build(c2s::UListReq));
}

// Time passes a second at a time; the players answer each "PING" as a client
// does, unless they are silent.
void Advance(dv::ServerCore& core, dv::VirtualClock& clock, FuzzEffects& effects, std::int64_t ms, bool silent)
{
    static const QByteArray pong = dv::msg::Build(dv::msg::c2s::Pong);
    for (std::int64_t left = ms; left > 0; left -= 1000) {
        clock.advance(std::min<std::int64_t>(left, 1000));
        if (silent)
            continue;
        const QSet<int> pinged = std::exchange(effects.pinged, {});
        for (const int slot : pinged)
            core.dataArrived(slot, pong);
    }
}

// A game command from the slot: start a game, guess the word (rightly or
// not), skip it, ask for the word lists.
void GameCommand(dv::ServerCore& core, int slot, std::uint8_t how)
{
    namespace c2s = dv::msg::c2s;
    QByteArray frame;
    switch (how % 6) {
    case 0: {
        const QByteArray rounds = QByteArray::number(how / 6 % 4 + 1);
        const QByteArray lists = how & 0x40 ? dv::msg::EncodeNameList({"Animals", "Missing"})
                                            : dv::msg::EncodeNameList({"Animals"});
        frame = dv::msg::Build(c2s::StartGame, {"Den", "fun", "10", rounds, lists});
        break;
    }
    case 1:
        frame = dv::msg::Build(c2s::Say, {core.game().CurrentWord()});
        break;
    case 2:
        frame = dv::msg::Build(c2s::Say, {how & 0x40 ? QByteArray("CAT") : QByteArray("big fis")});
        break;
    case 3:
        frame = dv::msg::Build(c2s::SkipWord);
        break;
    case 4:
        frame = dv::msg::Build(c2s::GetWordLists);
        break;
    default:
        frame = dv::msg::Build(c2s::UListReq);
        break;
    }
    core.dataArrived(slot, frame);
}

// One drawing command of any of the codes, with values from the input.
void Draw(dv::ServerCore& core, int slot, std::uint8_t how)
{
    dv::DrawCommand command;
    command.code = dv::DrawCode(how % dv::kDrawCodeCount);
    command.values = {double(how), how / 3.0, double(how * 2), double(how % 7)};
    core.dataArrived(slot, dv::EncodeDraw(command));
}

// More addresses than the password-failure records hold, each guessing
// wrongly once, so the stale records are forgotten to make room.
void PasswordCrowd(dv::ServerCore& core, FuzzEffects& effects)
{
    for (int i = 0; i <= dv::PasswordGuard::kMaxAddresses; ++i) {
        const QString address = QStringLiteral("10.1.%1.%2").arg(i / 250).arg(i % 250);
        effects.lastAccepted = 0;
        core.connectionRequested(address);
        if (effects.lastAccepted == 0)
            return; // refused: the listener is not accepting
        LogIn(core, effects.lastAccepted, "crowd", "wrong");
    }
}

// Slots 1 to 16 come from two addresses: odd slots from an exempt one, even
// slots from one that is paced and limited.
QString AddressOf(int slot)
{
    return slot % 2 ? QStringLiteral("127.0.0.1") : QStringLiteral("10.0.0.2");
}

std::int32_t IdOf(const dv::ServerCore& core, int slot)
{
    return core.slotTable().isClientSlot(slot) ? core.slotTable()[slot].session.connectionId : 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    dv::VirtualClock clock;
    FuzzRandom random;
    FuzzEffects effects;
    dv::ServerSettings settings;
    settings.roomPassword = "secret";
    settings.maxConnections = 24;
    settings.maxConnectionsPerAddress = 10;
    dv::ServerCore core(effects, effects, clock, random, settings);
    core.InitialiseMasterSocket();
    static const dv::MemoryWordSource words({{"Animals", {"cat", "Dog", "big fish"}}});
    core.ScanWordlist(words);
    // Slot 1 stays in state 0; slots 2 to 6 log in, 3 claims the admin role.
    for (int slot = 1; slot <= 6; ++slot)
        core.connectionRequested(AddressOf(slot));
    for (int slot = 2; slot <= 6; ++slot)
        LogIn(core, slot, "p" + QByteArray::number(slot), "secret");

    bool crowded = false; // the crowd is slow: once per input
    std::size_t at = 0;
    while (at + 2 <= size) {
        const std::uint8_t what = data[at];
        const std::uint8_t amount = data[at + 1];
        at += 2;
        const int slot = 1 + (what >> 4);
        switch (what & 0x0f) {
        case 0: {
            const std::size_t n = std::min<std::size_t>(amount, size - at);
            core.dataArrived(slot, QByteArrayView(reinterpret_cast<const char*>(data + at), qsizetype(n)));
            at += n;
            break;
        }
        case 1:
            GameCommand(core, slot, amount);
            break;
        case 2:
            Draw(core, slot, amount);
            break;
        case 3: {
            // A long arrival without a terminator from a short input: up to
            // 255 x 512 bytes, past the receive buffer's 64 KiB bound.
            const char fill = at < size ? char(data[at++]) : 'x';
            core.dataArrived(slot, QByteArray(qsizetype(amount) * 512, fill == '\x01' ? 'x' : fill));
            break;
        }
        case 4:
            core.connectionRequested(AddressOf(amount % 16 + 1));
            break;
        case 5:
            core.peerClosed(slot);
            break;
        case 6:
            core.socketError(slot, {amount, QStringLiteral("error")});
            break;
        case 7: {
            QSet<int>& set = amount & 1 ? effects.failingAtFlush : effects.failing;
            if (set.contains(slot))
                set.remove(slot);
            else
                set.insert(slot);
            break;
        }
        case 8:
            // Up to 254 s: through a whole round and the pauses after it.
            // With the high bit the players stay silent and keep-alive ends them.
            Advance(core, clock, effects, std::int64_t(amount & 0x7f) * 2000, amount & 0x80);
            break;
        case 9:
            core.kickUser(IdOf(core, slot), amount % 2 ? QByteArray("out") : QByteArray(" "));
            break;
        case 10:
            if (amount % 2)
                core.messageAll("hello");
            else
                core.messageUser(IdOf(core, slot), QByteArray(amount, 'm'));
            break;
        case 11:
            core.selectListenerState(dv::ListenerState(amount % 3));
            break;
        case 12:
            if (amount % 2)
                core.confirmDenyMessage("deny");
            else
                core.cancelDeny();
            break;
        case 13:
            // "Reload Settings": with or without the password and the limits.
            settings.roomPassword = amount % 2 ? QByteArray("secret") : QByteArray();
            settings.chatPace.rate = amount % 4 < 2 ? 5 : 0;
            core.setSettings(settings);
            break;
        case 14:
            if (amount != 0xff) {
                core.quit();
            } else if (!crowded) {
                crowded = true;
                PasswordCrowd(core, effects);
            }
            break;
        default:
            LogIn(core, slot, "again", amount % 2 ? QByteArray("secret") : QByteArray("guess"));
            break;
        }
        effects.sendWritten(core);
    }
    return 0;
}
