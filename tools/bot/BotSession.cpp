#include "bot/BotSession.h"

#include "shared/Messages.h"
#include "shared/Numbers.h"
#include "shared/Version.h"

#include <algorithm>

namespace dv::bot {

namespace {
namespace c2s = msg::c2s;
namespace s2c = msg::s2c;

bool Is(const Frame& frame, const msg::MessageSpec& spec)
{
    return frame.command == spec.wordView();
}

// The frame's fields when it is this message and holds every field read.
std::optional<QList<QByteArray>> Received(const Frame& frame, const msg::MessageSpec& spec)
{
    return Is(frame, spec) ? msg::Parse(spec, frame.data) : std::nullopt;
}
} // namespace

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
    m_reader.discardRest();
    m_send(msg::Build(c2s::Greeting, {VersionText()}));
}

bool BotSession::received(QByteArrayView bytes)
{
    if (m_reader.feed(bytes) == FrameReader::FeedResult::Overflow)
        return false;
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
    if (m_state != State::Disconnected)
        m_send(frame);
}

void BotSession::setDrawing(int framesPerSecond, DrawWhen when)
{
    m_drawRate = std::max(0, framesPerSecond);
    m_drawWhen = when;
    m_drawCredit = 0;
    // Ticks of at least a millisecond; fast rates draw several frames a tick.
    if (m_drawRate > 0)
        m_drawTimer->setInterval(std::clamp(1000 / m_drawRate, 1, 1000));
    updateActivity();
}

void BotSession::setGuessing(QList<QByteArray> words, int intervalMs)
{
    m_guesses = std::move(words);
    m_guessTimer->setInterval(std::max(1, intervalMs));
    updateActivity();
}

void BotSession::handle(const Frame& frame)
{
    if (Is(frame, s2c::Ping)) {
        if (m_answersPing)
            m_send(msg::Build(c2s::Pong));
    } else if (m_state == State::LoggedIn) {
        handleRoom(frame);
    } else {
        handleLogin(frame);
    }
    if (onFrame)
        onFrame(frame);
}

void BotSession::handleLogin(const Frame& frame)
{
    if (Is(frame, s2c::OldVersion)) {
        m_state = State::Refused;
        if (onRefused)
            onRefused(frame.data);
        return;
    }
    switch (m_state) {
    case State::Greeting:
        if (Is(frame, s2c::Greeting)) {
            m_state = State::User;
            const Profile& p = m_profile;
            m_send(msg::Build(c2s::User,
                              {p.nickname, p.away, p.age, p.gender, p.location, p.homepage, p.quote}));
        }
        return;
    case State::User:
        if (Is(frame, s2c::UserOk)) {
            m_id = ReadInteger(frame.data);
            m_state = State::Password;
            m_send(msg::Build(c2s::Pass, {c2s::kNoPassword}));
        }
        return;
    case State::Password:
        if (Is(frame, s2c::PassOk)) {
            m_state = State::UserList;
            m_players.Clear();
            m_send(msg::Build(c2s::UListReq));
        }
        return;
    case State::UserList:
        if (Is(frame, s2c::UList)) {
            handleRoom(frame);
        } else if (Is(frame, s2c::UListEnd)) {
            m_listComplete = true;
            m_state = State::LoggedIn;
            updateActivity();
            if (onLoggedIn)
                onLoggedIn();
        }
        return;
    default:
        return;
    }
}

void BotSession::handleRoom(const Frame& frame)
{
    namespace in = s2c::field;
    const auto away = [](const QByteArray& flag) { return ReadInteger(flag) != 0; };
    if (const auto f = Received(frame, s2c::UList)) {
        // A list asked for again replaces the one held.
        if (m_state == State::LoggedIn && m_listComplete)
            m_players.Clear();
        m_listComplete = false;
        using Group = in::UList;
        for (qsizetype at = 0; at + Group::count <= f->size(); at += Group::count)
            m_players.Add(ReadInt32(f->at(at + Group::id)), f->at(at + Group::nickname),
                          ReadInteger(f->at(at + Group::score)), away(f->at(at + Group::away)));
        return;
    }
    if (Is(frame, s2c::UListEnd)) {
        m_listComplete = true;
        return;
    }
    if (const auto f = Received(frame, s2c::Join)) {
        if (const std::int32_t id = ReadInt32(f->at(in::Join::id)); !m_players.Contains(id))
            m_players.Add(id, f->at(in::Join::nickname), 0, away(f->at(in::Join::away)));
        return;
    }
    if (const auto f = Received(frame, s2c::Part)) {
        m_players.Remove(ReadInt32(f->at(in::Part::id)));
        return;
    }
    if (const auto f = Received(frame, s2c::NickChg)) {
        m_players.SetText(ReadInt32(f->at(in::NickChg::id)), f->at(in::NickChg::nickname));
        return;
    }
    if (const auto f = Received(frame, s2c::PointsChg)) {
        m_players.SetScore(ReadInt32(f->at(in::PointsChg::id)), ReadInteger(f->at(in::PointsChg::score)));
        return;
    }
    if (Is(frame, s2c::ResetScores)) {
        m_players.ResetScores();
        return;
    }
    if (const auto f = Received(frame, s2c::NewArtist))
        return newRound(ReadInteger(f->at(in::NewArtist::id)));
    if (const auto f = Received(frame, s2c::GameRunning))
        return newRound(ReadInteger(f->at(in::GameRunning::artist)));
    if (const auto f = Received(frame, s2c::NewWord)) {
        m_word = f->at(in::NewWord::word);
        return;
    }
    if (Is(frame, s2c::EndOfRound) || Is(frame, s2c::WordSkipped)) {
        m_roundOpen = false;
        updateActivity();
        return;
    }
    if (const auto f = Received(frame, s2c::Say)) {
        if (onChat)
            onChat(ReadInteger(f->at(in::Say::id)), f->at(in::Say::text));
        return;
    }
    if (const auto command = DecodeRelayedDraw(frame.command, frame.data)) {
        if (onDraw)
            onDraw(*command);
    }
}

void BotSession::newRound(std::int64_t artistId)
{
    m_roundOpen = true;
    m_artistId = artistId;
    m_word.clear();
    updateActivity();
}

void BotSession::updateActivity()
{
    const bool artist = m_roundOpen && m_artistId == m_id;
    const bool drawing = isLoggedIn() && m_drawRate > 0 && (m_drawWhen == DrawWhen::Always || artist);
    const bool guessing = isLoggedIn() && !m_guesses.isEmpty() && m_roundOpen && !artist;
    if (drawing != m_drawTimer->isActive())
        m_drawTimer->setEnabled(drawing);
    if (guessing != m_guessTimer->isActive())
        m_guessTimer->setEnabled(guessing);
}

void BotSession::drawTick()
{
    m_drawCredit += m_drawRate * m_drawTimer->interval();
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
