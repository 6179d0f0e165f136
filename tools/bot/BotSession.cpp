/*
 * Plays a client without doing any I/O itself: bytes are cut into frames, and each frame is
 * dispatched by its command word through a static route table. Login handlers step a state machine
 * and check the current step themselves. Room handlers run only once logged in and keep the player
 * list, the round and the word. onFrame sees every frame, handled or not. After any change to
 * login, round, artist or settings, updateActivity decides whether the draw and guess timers run,
 * and all output goes through the send callback.
 */
#include "bot/BotSession.h"

#include "shared/Messages.h"
#include "shared/Numbers.h"
#include "shared/Version.h"

#include <algorithm>
#include <utility>

namespace dv::bot {

namespace {
namespace c2s = msg::c2s;
namespace s2c = msg::s2c;
namespace in = s2c::field;

// A flag field counts as set when it reads as a nonzero integer.
bool IsSet(const QByteArray& flag)
{
    return ReadInteger(flag) != 0;
}
} // namespace

// Both timers start at 1000 ms; setDrawing and setGuessing set the real intervals. The stroke
// generator draws on the same random source.
BotSession::BotSession(Profile profile, TimerFactory& timers, RandomSource& random, Send send)
    : m_profile(std::move(profile)), m_random(random), m_send(std::move(send)), m_strokes(random),
      m_drawTimer(timers.createTimer(1000)), m_guessTimer(timers.createTimer(1000))
{
    m_drawTimer->onTimeout = [this] { drawTick(); };
    m_guessTimer->onTimeout = [this] { guessTick(); };
}

BotSession::~BotSession() = default;

void BotSession::connected()
{
    m_state = State::Greeting;
    // Each new connection starts with an empty reader, so nothing held from an earlier connection
    // is read as part of a frame.
    m_reader.discardRest();
    m_send(msg::Build(c2s::Greeting, {VersionText()}));
}

bool BotSession::received(QByteArrayView bytes)
{
    // On overflow nothing is handled and the caller drops the connection.
    if (m_reader.feed(bytes) == FrameReader::FeedResult::Overflow)
        return false;
    // Frames are handled in arrival order until none is complete. The loop stops early if handling
    // a frame leaves the session Disconnected.
    while (m_state != State::Disconnected) {
        const auto cut = m_reader.next();
        if (!cut)
            break;
        handle(Frame::Parse(cut->frame));
    }
    return true;
}

void BotSession::disconnected()
{
    // Room state is cleared, and updateActivity stops both timers because the session is no longer
    // logged in.
    m_state = State::Disconnected;
    m_reader.discardRest();
    m_players.Clear();
    m_roundOpen = false;
    updateActivity();
}

void BotSession::say(const QByteArray& text)
{
    if (isLoggedIn())
        m_send(msg::Build(c2s::Say, {text}));
}

void BotSession::startGame(int rounds, const QList<QByteArray>& wordLists)
{
    if (!isLoggedIn())
        return;
    // For nickname "Robo1" the room is named "Robo1's room"; the round count is sent as decimal
    // text.
    m_send(msg::Build(c2s::StartGame, {m_profile.nickname + "'s room", "Bots at play", "0",
                                       QByteArray::number(rounds), msg::EncodeNameList(wordLists)}));
}

void BotSession::draw(const DrawCommand& command)
{
    if (isLoggedIn())
        m_send(EncodeDraw(command));
}

void BotSession::part(const QByteArray& reason)
{
    if (isLoggedIn())
        m_send(msg::Build(c2s::Part, {reason}));
}

void BotSession::sendFrame(const QByteArray& frame)
{
    // Unlike the room actions, this sends during any login step, unchecked.
    if (m_state != State::Disconnected)
        m_send(frame);
}

void BotSession::setDrawing(int framesPerSecond, DrawWhen when)
{
    // Negative rates become 0, which stops drawing.
    m_drawRate = std::max(0, framesPerSecond);
    m_drawWhen = when;
    // The credit is reset so a remainder left from the old rate is not drawn at the new one.
    m_drawCredit = 0;
    // Ticks of at least a millisecond; fast rates draw several frames a tick.
    if (m_drawRate > 0)
        m_drawTimer->setInterval(std::clamp(1000 / m_drawRate, 1, 1000));
    updateActivity();
}

void BotSession::setGuessing(QList<QByteArray> words, int intervalMs)
{
    m_guesses = std::move(words);
    // The interval is at least 1 ms; an empty word list keeps the guess timer off through
    // updateActivity.
    m_guessTimer->setInterval(std::max(1, intervalMs));
    updateActivity();
}

const QHash<QByteArrayView, BotSession::Route>& BotSession::Routes()
{
    // The table is built once, on the first call.
    static const QHash<QByteArrayView, Route> routes = [] {
        using B = BotSession;
        // Entries marked false are login words that may run in any state; the others keep the
        // default, in-room only.
        const std::pair<const msg::MessageSpec*, Route> words[] = {
            {&s2c::Ping, {&B::onPing, false}},
            {&s2c::OldVersion, {&B::onOldVersion, false}},
            {&s2c::Greeting, {&B::onGreeting, false}},
            {&s2c::UserOk, {&B::onUserOk, false}},
            {&s2c::PassOk, {&B::onPassOk, false}},
            {&s2c::UList, {&B::onUserList, false}},
            {&s2c::UListEnd, {&B::onUserListEnd, false}},
            {&s2c::Join, {&B::onJoin}},
            {&s2c::Part, {&B::onPart}},
            {&s2c::NickChg, {&B::onNickChange}},
            {&s2c::PointsChg, {&B::onPoints}},
            {&s2c::ResetScores, {&B::onResetScores}},
            {&s2c::NewArtist, {&B::onNewArtist}},
            {&s2c::GameRunning, {&B::onGameRunning}},
            {&s2c::NewWord, {&B::onNewWord}},
            {&s2c::EndOfRound, {&B::onRoundOver}},
            {&s2c::WordSkipped, {&B::onRoundOver}},
            {&s2c::Say, {&B::onSay}},
        };
        QHash<QByteArrayView, Route> byWord;
        for (const auto& [spec, route] : words)
            byWord.insert(spec->wordView(), route);
        // Every drawing code's word is routed to onDrawing.
        for (int i = 0; i < kDrawCodeCount; ++i)
            byWord.insert(DrawSpec(static_cast<DrawCode>(i)).wordView(), Route{&B::onDrawing});
        return byWord;
    }();
    return routes;
}

bool BotSession::Reads(QByteArrayView word)
{
    return Routes().contains(word);
}

void BotSession::handle(const Frame& frame)
{
    // An unknown word skips the handler but still reaches onFrame.
    const auto route = Routes().constFind(frame.command);
    // For example, a "JOIN" arriving during the user-list step is not applied, because that route
    // is in-room only.
    if (route != Routes().cend() && (isLoggedIn() || !route->inRoomOnly))
        (this->*route->handler)(frame);
    if (onFrame)
        onFrame(frame);
}

// ---- login -------------------------------------------------------------------

void BotSession::onPing(const Frame&)
{
    // The ping route is not in-room only, so pings are answered in every state unless
    // setAnswersPing(false) was called.
    if (m_answersPing)
        m_send(msg::Build(c2s::Pong));
}

void BotSession::onOldVersion(const Frame& frame)
{
    if (isLoggedIn())
        return;
    // Refused matches none of the login steps, so any later login word is ignored.
    m_state = State::Refused;
    if (onRefused)
        onRefused(frame.data);
}

void BotSession::onGreeting(const Frame&)
{
    // Each login handler returns unless the state is exactly its step, so repeated or out-of-order
    // words change nothing.
    if (m_state != State::Greeting)
        return;
    m_state = State::User;
    const Profile& p = m_profile;
    m_send(msg::Build(c2s::User, {p.nickname, p.away, p.age, p.gender, p.location, p.homepage, p.quote}));
}

void BotSession::onUserOk(const Frame& frame)
{
    if (m_state != State::User)
        return;
    // The server-assigned id is what updateActivity compares with the artist id.
    m_id = ReadInteger(frame.data);
    m_state = State::Password;
    m_send(msg::Build(c2s::Pass, {c2s::kNoPassword}));
}

void BotSession::onPassOk(const Frame&)
{
    if (m_state != State::Password)
        return;
    m_state = State::UserList;
    // The list is emptied before the listing that follows "ULISTREQ".
    m_players.Clear();
    m_send(msg::Build(c2s::UListReq));
}

void BotSession::onUserList(const Frame& frame)
{
    // Lists are taken during the user-list step or at any time after login.
    if (m_state != State::UserList && !isLoggedIn())
        return;
    const auto f = msg::Parse(s2c::UList, frame.data);
    if (!f)
        return;
    // A list asked for again replaces the one held.
    if (isLoggedIn() && m_listComplete)
        m_players.Clear();
    // The flag stays false until "ULISTEND", so several list frames in one listing add up.
    m_listComplete = false;
    using Group = in::UList;
    // Fields come in whole groups; with a group size of 4, ten fields give two players and the
    // last two fields are dropped.
    for (qsizetype at = 0; at + Group::count <= f->size(); at += Group::count)
        m_players.Add(ReadInt32(f->at(at + Group::id)), f->at(at + Group::nickname),
                      ReadInteger(f->at(at + Group::score)), IsSet(f->at(at + Group::away)));
}

void BotSession::onUserListEnd(const Frame&)
{
    // After login, "ULISTEND" only closes a listing that was asked for again.
    if (isLoggedIn()) {
        m_listComplete = true;
        return;
    }
    if (m_state != State::UserList)
        return;
    m_listComplete = true;
    m_state = State::LoggedIn;
    // Logging in can start the draw timer at once when drawing is set to Always.
    updateActivity();
    if (onLoggedIn)
        onLoggedIn();
}

// ---- room --------------------------------------------------------------------

void BotSession::onJoin(const Frame& frame)
{
    if (const auto f = msg::Parse(s2c::Join, frame.data)) {
        // A join for an id already listed is ignored, and a new player starts at score 0.
        if (const std::int32_t id = ReadInt32(f->at(in::Join::id)); !m_players.Contains(id))
            m_players.Add(id, f->at(in::Join::nickname), 0, IsSet(f->at(in::Join::away)));
    }
}

void BotSession::onPart(const Frame& frame)
{
    if (const auto f = msg::Parse(s2c::Part, frame.data))
        m_players.Remove(ReadInt32(f->at(in::Part::id)));
}

void BotSession::onNickChange(const Frame& frame)
{
    if (const auto f = msg::Parse(s2c::NickChg, frame.data))
        m_players.SetText(ReadInt32(f->at(in::NickChg::id)), f->at(in::NickChg::nickname));
}

void BotSession::onPoints(const Frame& frame)
{
    if (const auto f = msg::Parse(s2c::PointsChg, frame.data))
        m_players.SetScore(ReadInt32(f->at(in::PointsChg::id)), ReadInteger(f->at(in::PointsChg::score)));
}

void BotSession::onResetScores(const Frame&)
{
    m_players.ResetScores();
}

void BotSession::onNewArtist(const Frame& frame)
{
    if (const auto f = msg::Parse(s2c::NewArtist, frame.data))
        newRound(ReadInteger(f->at(in::NewArtist::id)));
}

void BotSession::onGameRunning(const Frame& frame)
{
    if (const auto f = msg::Parse(s2c::GameRunning, frame.data))
        newRound(ReadInteger(f->at(in::GameRunning::artist)));
}

void BotSession::onNewWord(const Frame& frame)
{
    if (const auto f = msg::Parse(s2c::NewWord, frame.data))
        m_word = f->at(in::NewWord::word);
}

void BotSession::onRoundOver(const Frame&)
{
    // Closing the round stops guessing; drawing stops only when it is set to WhenArtist.
    m_roundOpen = false;
    updateActivity();
}

void BotSession::onSay(const Frame& frame)
{
    // Chat is reported only when the frame parses and an observer is set.
    if (const auto f = msg::Parse(s2c::Say, frame.data); f && onChat)
        onChat(ReadInteger(f->at(in::Say::id)), f->at(in::Say::text));
}

void BotSession::onDrawing(const Frame& frame)
{
    if (const auto command = DecodeRelayedDraw(frame.command, frame.data); command && onDraw)
        onDraw(*command);
}

void BotSession::newRound(std::int64_t artistId)
{
    // The previous round's word is cleared, because only the artist receives the new one.
    m_roundOpen = true;
    m_artistId = artistId;
    m_word.clear();
    updateActivity();
}

void BotSession::updateActivity()
{
    // For example, with id 7 and artist 7 in an open round, the bot counts as the artist, so it
    // draws if the rate is above 0 and does not guess.
    const bool artist = m_roundOpen && m_artistId == m_id;
    const bool drawing = isLoggedIn() && m_drawRate > 0 && (m_drawWhen == DrawWhen::Always || artist);
    const bool guessing = isLoggedIn() && !m_guesses.isEmpty() && m_roundOpen && !artist;
    // A timer is touched only when its wanted state differs from its current one.
    if (drawing != m_drawTimer->isActive())
        m_drawTimer->setEnabled(drawing);
    if (guessing != m_guessTimer->isActive())
        m_guessTimer->setEnabled(guessing);
}

void BotSession::drawTick()
{
    // At 30 fps with a 33 ms tick, each tick adds 990. The first tick draws nothing; the second
    // reaches 1980, draws one frame and keeps 980. At 2000 fps with a 1 ms tick, each tick adds
    // 2000 and draws two frames.
    m_drawCredit += m_drawRate * m_drawTimer->interval();
    // The loop also stops if drawing logs the session out; the unspent credit is kept.
    for (; m_drawCredit >= 1000 && isLoggedIn(); m_drawCredit -= 1000) {
        draw(m_strokes.next());
        ++m_framesDrawn;
    }
}

void BotSession::guessTick()
{
    if (!m_guesses.isEmpty())
        say(m_guesses[m_random.below(int(m_guesses.size()))]);
}

} // namespace dv::bot
