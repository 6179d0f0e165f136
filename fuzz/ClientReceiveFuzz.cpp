// Drives the client session with what a hostile server could send: arrivals
// of any bytes while logging in and in a room, the connection closing or
// failing and being made again, and the player's own commands that answer
// the room (user information, kick, disconnect), so the receive path,
// HandleServerMessage and every login, room and game handler see it; and
// the player's pointer events, tool, brush and palette clicks on the pad and
// time passing, interleaved with the replay of relayed drawing commands.
//
// Input: the server target's format, a sequence of operations, each one byte
// (what) and one byte (how much), followed for arrivals by that many bytes.

#include "client/core/ClientSession.h"

#include "shared/Frame.h"
#include "shared/Messages.h"
#include "shared/Timer.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

class FuzzTransport final : public dv::client::ClientTransport {
public:
    dv::client::SocketState state() const override { return socketState; }
    void connectToHost(const QByteArray&) override { socketState = dv::client::SocketState::Connecting; }
    void close() override { socketState = dv::client::SocketState::Closed; }
    void write(const QByteArray& frame) override { written += frame.size(); }
    QByteArray remoteHost() const override { return "127.0.0.1"; }

    dv::client::SocketState socketState = dv::client::SocketState::Closed;
    qsizetype written = 0;
};

class FuzzView final : public dv::client::ClientView {
public:
    void controlsChanged() override {}
    void focusChatInput() override {}
    void showUserInfo(const QList<QByteArray>& fields) override { userInfo = fields; }
    void addWordListNames(const QList<QByteArray>& names) override { wordLists += names; }
    void wordListsComplete() override {}
    void noWordLists() override {}
    void playSoundEvent(dv::client::SoundEvent /*event*/) override {}

    QList<QByteArray> userInfo;
    QList<QByteArray> wordLists;
};

class FuzzRandom final : public dv::RandomSource {
public:
    int below(int n) override { return n > 0 ? int(m_next++ % unsigned(n)) : 0; }

private:
    unsigned m_next = 0;
};

const QString& SettingsPath()
{
    static QTemporaryDir dir;
    static const QString path = dir.filePath(QStringLiteral("Client.ini"));
    return path;
}

// The socket connects and the greeting goes out: the session is logging in.
void Connect(dv::client::ClientSession& session, FuzzTransport& transport)
{
    session.ConnectToServer("127.0.0.1");
    transport.socketState = dv::client::SocketState::Connected;
    session.OnConnect();
}

// A whole login into a room of three, the local player 100001.
void LogIn(dv::client::ClientSession& session, FuzzTransport& transport)
{
    namespace s2c = dv::msg::s2c;
    if (transport.socketState != dv::client::SocketState::Connected)
        Connect(session, transport);
    QByteArray bytes = dv::msg::Build(s2c::Greeting, {"099"}) + dv::msg::Build(s2c::UserOk, {"100001"}) +
                       dv::msg::Build(s2c::PassOk, {"motd", "Den", "-", "1", "10"});
    for (const QByteArray& frame : dv::msg::BuildGroups(
             s2c::UList, {{"100000", "@host", "0", "5"}, {"100001", "me", "0", "0"}, {"100002", "guest", "1", ""}}))
        bytes += frame;
    session.OnDataArrival(bytes + dv::msg::Build(s2c::UListEnd));
}

std::int32_t SomePlayer(dv::client::ClientSession& session, std::uint8_t amount)
{
    const int count = session.players().Count();
    return count > 0 ? session.players().IdAt(amount % count) : 100000 + amount;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // The transcript is a text document, which wants a GUI application.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzTransport transport;
    FuzzView view;
    dv::VirtualClock clock;
    FuzzRandom random;
    dv::client::ClientSession session(transport, view, clock, random);
    dv::client::DrawingPad& pad = session.pad();
    session.state().LoadSettings(SettingsPath());
    session.state().SetNickname("me");
    Connect(session, transport);

    std::size_t at = 0;
    while (at + 2 <= size) {
        const std::uint8_t what = data[at];
        const std::uint8_t amount = data[at + 1];
        at += 2;
        switch (what & 0x0f) {
        case 0:
        case 1:
        case 2:
        case 3: {
            const std::size_t n = std::min<std::size_t>(amount, size - at);
            if (transport.socketState != dv::client::SocketState::Connected)
                Connect(session, transport);  // bytes only ever arrive on an open connection
            session.OnDataArrival(QByteArrayView(reinterpret_cast<const char*>(data + at), qsizetype(n)));
            at += n;
            break;
        }
        case 4:
            LogIn(session, transport);
            break;
        case 5:
            if (transport.socketState == dv::client::SocketState::Connected)
                session.OnClose();
            break;
        case 6:
            session.OnError(amount % 2 ? 10061 : 10000 + amount, QStringLiteral("error"));
            break;
        case 7:
            session.room().RequestUserInfo(SomePlayer(session, amount));
            break;
        case 8:
            session.room().KickUser(SomePlayer(session, amount), "out");
            break;
        case 9:
            session.Disconnect();
            break;
        case 10:
            Connect(session, transport);
            break;
        // The pad: positions reach a little beyond it on every side.
        case 11:
            pad.PointerPress(dv::client::PointerButton(1 << (what >> 4) % 3), amount * 2.0 - 20, (what >> 4) * 22.0 - 10);
            break;
        case 12:
            pad.PointerMove(dv::client::PointerButtons((what >> 4) % 8), amount * 2.0 - 20, amount * 1.3 - 10);
            break;
        case 13:
            pad.PointerRelease(dv::client::PointerButton(1 << (what >> 4) % 3), amount * 2.0 - 20, amount * 1.3 - 10);
            break;
        case 14:
            if (amount < 40)
                pad.ToolClick(dv::client::ToolKey(amount % dv::client::kToolButtonCount));
            else if (amount < 80)
                pad.BrushClick(amount % 6);
            else if (amount < 120)
                pad.PalettePress(int(amount % 26) - 1);
            else if (amount < 130)
                session.padLink().ResetDrawingTools();
            else
                session.padLink().CustomColourChosen(QColor::fromRgb(amount * 0x10101u));
            break;
        default:
            clock.advance(std::int64_t(amount) * 50);
            break;
        }
    }
    return 0;
}
