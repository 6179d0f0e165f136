// Drives the server core with arbitrary input: arrivals of any bytes on
// connections in every login state, closes, failing writes and sends, time passing and
// operator actions, so the receive path, HandleClientMessage and the game
// engine all see what a hostile client could send.
//
// Input: a sequence of operations, each one byte (what) and one byte (how
// much), followed for arrivals by that many bytes.

#include "Frame.h"
#include "ServerCore.h"
#include "Timer.h"
#include "Version.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

class FuzzEffects final : public dv::NetworkEffects, public dv::NullConsole {
public:
    QString acceptConnection(int slot) override
    {
        lastAccepted = slot;
        return QStringLiteral("127.0.0.1");
    }
    QString refuseConnection(QByteArrayView) override { return {}; }
    std::optional<dv::SocketError> write(int slot, QByteArrayView) override
    {
        if (failing.contains(slot))
            return dv::SocketError{105, QStringLiteral("No buffer space available")};
        written.insert(slot);
        return std::nullopt;
    }
    std::vector<dv::FailedWrite> flush() override
    {
        std::vector<dv::FailedWrite> failed;
        for (const int slot : std::as_const(written)) {
            if (failingAtFlush.contains(slot))
                failed.push_back({slot, {32, QStringLiteral("Broken pipe")}});
        }
        written.clear();
        return failed;
    }
    void closeConnection(int) override {}
    std::optional<dv::SocketError> startListening() override { return std::nullopt; }
    void stopListening() override {}
    bool isListening() const override { return true; }
    QString localAddress() const override { return {}; }
    QString localHostName() const override { return {}; }

    int lastAccepted = 0;
    QSet<int> failing;        // writes fail at once
    QSet<int> failingAtFlush; // the send at the event's end fails
    QSet<int> written;
};

class FuzzRandom final : public dv::RandomSource {
public:
    int below(int n) override { return n > 0 ? int(m_next++ % unsigned(n)) : 0; }

private:
    unsigned m_next = 0;
};

const QString& WordListFolder()
{
    static QTemporaryDir dir;
    static const bool written = [] {
        QFile list(dir.filePath(QStringLiteral("Animals.txt")));
        if (list.open(QIODevice::WriteOnly))
            list.write("cat\r\nDog\r\n\r\n#\r\nbig fish\r\n");
        return true;
    }();
    (void)written;
    static const QString path = dir.path();
    return path;
}

void LogIn(dv::ServerCore& core, int slot, const QByteArray& nickname)
{
    core.dataArrived(slot, dv::BuildFrame(dv::kClientGreeting, dv::VersionText()) +
                               dv::BuildFrame("USER", nickname + "\x03"
                                                                 "0\x03"
                                                                 "1\x03\x03\x03\x03") +
                               dv::BuildFrame("PASS", "-"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    dv::VirtualClock clock;
    FuzzRandom random;
    FuzzEffects effects;
    dv::ServerCore core(effects, effects, clock, random);
    core.InitialiseMasterSocket();
    core.ScanWordlist(WordListFolder());
    // Slot 1 stays in state 0; slots 2 and 3 log in, 3 as the admin.
    for (int i = 0; i < 3; ++i)
        core.connectionRequested();
    LogIn(core, 2, "two");
    LogIn(core, 3, "three");

    std::size_t at = 0;
    while (at + 2 <= size) {
        const std::uint8_t what = data[at];
        const std::uint8_t amount = data[at + 1];
        at += 2;
        const int slot = 1 + (what >> 4) % 4;
        switch (what & 0x0f) {
        case 0:
        case 1:
        case 2:
        case 3: {
            const std::size_t n = std::min<std::size_t>(amount, size - at);
            core.dataArrived(slot, QByteArrayView(reinterpret_cast<const char*>(data + at), qsizetype(n)));
            at += n;
            break;
        }
        case 4:
            core.connectionRequested();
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
            clock.advance(std::int64_t(amount) * 500);
            break;
        case 9:
            core.kickUser(core.slotTable().isClientSlot(slot) ? core.slotTable()[slot].connectionId : 0,
                          "out");
            break;
        case 10:
            core.messageAll("hello");
            break;
        case 11:
            core.selectListenerState(dv::ListenerState(amount % 3));
            break;
        case 12:
            core.confirmDenyMessage("deny");
            break;
        default:
            LogIn(core, slot, "again");
            break;
        }
    }
    return 0;
}
