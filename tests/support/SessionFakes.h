#pragma once
// A session without a socket or windows: the transport records what the
// client sends, the view what the client asks of its windows.

#include "client/core/ClientSession.h"

#include "shared/Frame.h"
#include "shared/Messages.h"

#include <QTemporaryDir>

namespace dv::client::testing {

class FakeTransport final : public ClientTransport {
public:
    SocketState state() const override { return socketState; }
    void connectToHost(const QByteArray& host) override
    {
        remote = host;
        socketState = SocketState::Connecting;
    }
    void close() override
    {
        socketState = SocketState::Closed;
        ++closes;
    }
    void write(const QByteArray& frame) override { sent.append(frame); }
    QByteArray remoteHost() const override { return remote; }

    // The frames sent, cut into command word and data.
    QList<Frame> sentFrames() const
    {
        QList<Frame> frames;
        for (const QByteArray& bytes : sent)
            frames.append(Frame::Parse(QByteArrayView(bytes).chopped(1)));
        return frames;
    }
    QList<QByteArray> sentWords() const
    {
        QList<QByteArray> words;
        for (const Frame& frame : sentFrames())
            words.append(frame.command);
        return words;
    }

    SocketState socketState = SocketState::Closed;
    QByteArray remote;
    QList<QByteArray> sent;
    int closes = 0;
};

class FakeView final : public ClientView {
public:
    void controlsChanged() override { ++changes; }
    void focusChatInput() override { ++focusRequests; }
    void showUserInfo(const QList<QByteArray>& fields) override { userInfo = fields; }
    void playSoundEvent(SoundEvent event) override { sounds.append(event); }
    void addWordListNames(const QList<QByteArray>& names) override { wordLists += names; }
    void wordListsComplete() override { ++wordListEnds; }
    void noWordLists() override { ++noWordListAnswers; }

    int changes = 0;
    QList<QByteArray> wordLists;
    int wordListEnds = 0;
    int noWordListAnswers = 0;
    int focusRequests = 0;
    QList<QByteArray> userInfo;
    QList<SoundEvent> sounds;
};

// A session whose settings file lives in a temporary folder.
struct SessionFixture {
    SessionFixture()
    {
        session.state().LoadSettings(dir.filePath(QStringLiteral("Client.ini")));
        session.state().SetNickname("Painter");
    }

    // Connects, greets and logs in up to "PASSOK"; myUserId = id.
    void logIn(std::int32_t id)
    {
        session.ConnectToServer("127.0.0.1");
        transport.socketState = SocketState::Connected;
        session.OnConnect();
        feed(msg::Build(msg::s2c::Greeting, {"099"}));
        feed(msg::Build(msg::s2c::UserOk, {QByteArray::number(id)}));
        feed(msg::Build(msg::s2c::PassOk, {"Welcome!", "Den", "-", "1", "10"}));
        transport.sent.clear();
    }
    // The room of three the game tests play in, as a server lists it after
    // the login: Host (the admin), Painter (this client, logged in as kMe)
    // and Guest.
    static constexpr std::int32_t kHost = 100000;
    static constexpr std::int32_t kMe = 100001;
    static constexpr std::int32_t kGuest = 100002;
    void listRoomOfThree()
    {
        const QList<QList<QByteArray>> players = {{QByteArray::number(kHost), "@Host", "0", "0"},
                                                  {QByteArray::number(kMe), "Painter", "0", "0"},
                                                  {QByteArray::number(kGuest), "Guest", "0", "0"}};
        for (const QByteArray& frame : msg::BuildGroups(msg::s2c::UList, players))
            feed(frame);
        feed(msg::Build(msg::s2c::UListEnd));
        transport.sent.clear();
    }
    void feed(const QByteArray& bytes) { session.OnDataArrival(bytes); }
    QString lastLine()
    {
        return session.chat().transcript().lineText(session.chat().transcript().lineCount() - 1);
    }

    QTemporaryDir dir;
    FakeTransport transport;
    FakeView view;
    VirtualClock clock;
    std::unique_ptr<RandomSource> random = MakeRandomSource(1);
    ClientSession session{transport, view, clock, *random};
};

} // namespace dv::client::testing
