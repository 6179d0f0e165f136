#pragma once
// A headless player, without I/O: bytes from the server go in through
// received(), frames for the server come out through the send callback it is
// handed, and its timers come from a TimerFactory, so a test can run it in
// virtual time. The Qt shell (Bot) gives it a socket.
//
// Login: on connected() it greets; the server greeting is answered with
// "USER", "USEROK" with "PASS", "PASSOK" with "ULISTREQ", and "ULISTEND"
// completes it. "PING" is answered with "PONG" in every state (unless a test
// turns that off). Once logged in it can chat, guess and draw random strokes
// at a set rate, always or only while it is the artist.

#include "client/core/PlayerList.h"
#include "shared/Drawing.h"
#include "shared/FrameReader.h"
#include "bot/StrokeGenerator.h"
#include "shared/Timer.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <cstdint>
#include <functional>
#include <memory>

namespace dv::bot {

struct Profile {
    QByteArray nickname = "Bot";
    QByteArray away = "0";
    QByteArray age = "25";
    QByteArray gender = "Male";
    QByteArray location = "Loopback";
    QByteArray homepage;
    QByteArray quote;
};

class BotSession {
public:
    enum class State { Disconnected, Greeting, User, Password, UserList, LoggedIn, Refused };
    enum class DrawWhen { Always, WhenArtist };

    using Send = std::function<void(const QByteArray& frame)>;

    BotSession(Profile profile, TimerFactory& timers, RandomSource& random, Send send);
    // Whether the bot reads a server word at all (drawing codes included).
    static bool Reads(QByteArrayView word);
    ~BotSession();
    BotSession(const BotSession&) = delete;
    BotSession& operator=(const BotSession&) = delete;

    // Events from the transport.
    void connected();
    // False when the server overflowed the receive buffer; the transport
    // then drops the connection.
    bool received(QByteArrayView bytes);
    void disconnected();

    // Actions. Room actions are sent only while logged in.
    void say(const QByteArray& text);
    void draw(const DrawCommand& command);
    void part(const QByteArray& reason);
    // Starts a game of `rounds` rounds with the named word lists.
    void startGame(int rounds, const QList<QByteArray>& wordLists);
    void sendFrame(const QByteArray& frame); // anything, as it is

    // Random strokes at framesPerSecond (0 stops).
    void setDrawing(int framesPerSecond, DrawWhen when = DrawWhen::Always);
    // One random word of the list every intervalMs while a round is open and
    // somebody else draws (an empty list stops).
    void setGuessing(QList<QByteArray> words, int intervalMs);
    void setAnswersPing(bool on) { m_answersPing = on; }

    State state() const { return m_state; }
    bool isLoggedIn() const { return m_state == State::LoggedIn; }
    std::int64_t connectionId() const { return m_id; }
    // The room as the desktop client keeps it; nicknames as listed, "@" in
    // front for the room admin.
    const client::PlayerList& players() const { return m_players; }
    bool roundOpen() const { return m_roundOpen; }
    std::int64_t artistId() const { return m_artistId; }
    const QByteArray& secretWord() const { return m_word; }
    long long framesDrawn() const { return m_framesDrawn; }

    // Observers, called after the session has handled the frame.
    std::function<void(const Frame& frame)> onFrame;
    std::function<void()> onLoggedIn;
    std::function<void(const QByteArray& reason)> onRefused;
    std::function<void(std::int64_t speakerId, const QByteArray& text)> onChat;
    std::function<void(const DrawCommand& command)> onDraw;

private:
    // A word's handler; a room handler runs only once logged in, a login
    // handler checks the step itself.
    struct Route {
        void (BotSession::*handler)(const Frame& frame);
        bool inRoomOnly = true;
    };
    static const QHash<QByteArrayView, Route>& Routes();

    void handle(const Frame& frame);
    // login
    void onPing(const Frame& frame);
    void onOldVersion(const Frame& frame);
    void onGreeting(const Frame& frame);
    void onUserOk(const Frame& frame);
    void onPassOk(const Frame& frame);
    void onUserList(const Frame& frame);
    void onUserListEnd(const Frame& frame);
    // room
    void onJoin(const Frame& frame);
    void onPart(const Frame& frame);
    void onNickChange(const Frame& frame);
    void onPoints(const Frame& frame);
    void onResetScores(const Frame& frame);
    void onNewArtist(const Frame& frame);
    void onGameRunning(const Frame& frame);
    void onNewWord(const Frame& frame);
    void onRoundOver(const Frame& frame);
    void onSay(const Frame& frame);
    void onDrawing(const Frame& frame);
    // A round is open with this artist ("NEWARTIST", or "GAMERUNNING" on joining).
    void newRound(std::int64_t artistId);
    void updateActivity();
    void drawTick();
    void guessTick();

    Profile m_profile;
    RandomSource& m_random;
    Send m_send;
    FrameReader m_reader;
    StrokeGenerator m_strokes;
    std::unique_ptr<Timer> m_drawTimer;
    std::unique_ptr<Timer> m_guessTimer;

    State m_state = State::Disconnected;
    std::int64_t m_id = 0;
    client::PlayerList m_players;
    bool m_roundOpen = false;
    std::int64_t m_artistId = 0;
    QByteArray m_word;
    bool m_answersPing = true;
    bool m_listComplete = false;

    int m_drawRate = 0;
    DrawWhen m_drawWhen = DrawWhen::Always;
    int m_drawCredit = 0; // thousandths of a frame owed, so any rate comes out right over time
    long long m_framesDrawn = 0;
    QList<QByteArray> m_guesses;
};

// Server words the bot reads nothing of: it plays as a client of the original
// game, and keeps only the players, the round, the chat and the drawing.
inline constexpr const msg::MessageSpec* kIgnoredWords[] = {
    &msg::s2c::UserAction,
    &msg::s2c::Away,
    &msg::s2c::InfoChg,
    &msg::s2c::UserInfo,
    &msg::s2c::Admin,
    &msg::s2c::KickInfo,
    &msg::s2c::NoWordLists,
    &msg::s2c::WordList,
    &msg::s2c::WordListEnd,
    &msg::s2c::GameIsBeingSetUp,
    &msg::s2c::NewRound,
    &msg::s2c::Hint,
    &msg::s2c::WordFound,
    &msg::s2c::Winner,
    &msg::s2c::ServerMsg,
    &msg::s2c::Notice,
    &msg::s2c::KickOp,
    // The server closes the connection after it.
    &msg::s2c::ServerQuit,
    // Extensions are offered after "PASSOK"; the bot never answers, so it is
    // served as a client of the original game and gets none of the rest.
    &msg::s2c::ExtOffer,
    &msg::s2c::WordChoice,
    &msg::s2c::Choosing,
    &msg::s2c::CloseGuess,
    &msg::s2c::TimeLeft,
};

} // namespace dv::bot
