#include "client/core/Album.h"

#include <utility>

namespace dv::client {

AlbumRecorder::AlbumRecorder(const TimerFactory& clock, const DrawingPad& pad) : m_clock(clock), m_pad(pad)
{
}

std::int64_t AlbumRecorder::Elapsed() const
{
    return m_clock.now() - m_startedAt;
}

void AlbumRecorder::NewRound(int number)
{
    CloseRound();
    // Round numbers never fall within a game (a skipped round is dealt again
    // under its number); one that falls means the server began another game
    // without a winner.
    if (number > 0 && !m_current.rounds.empty() && number < m_current.rounds.back().number)
        StartNewGame();
    m_open.emplace();
    m_open->number = number;
}

void AlbumRecorder::ArtistNamed(const QByteArray& artist)
{
    if (!m_open || m_drawing) {
        // An artist without "NEWROUND" first: the first round of a game
        // started from the setup dialog.
        CloseRound();
        if (!m_current.rounds.empty())
            StartNewGame();
        m_open.emplace();
        m_open->number = 1;
    }
    BeginDrawing(artist);
}

void AlbumRecorder::JoinedRunningRound(const QByteArray& artist)
{
    CloseRound();
    m_open.emplace();
    BeginDrawing(artist);
}

void AlbumRecorder::BeginDrawing(const QByteArray& artist)
{
    m_open->artist = artist;
    m_open->startPen = m_pad.pen();
    m_open->startPalette = m_pad.controls().selectedPalette;
    m_startedAt = m_clock.now();
    m_drawing = true;
}

void AlbumRecorder::WordKnown(const QByteArray& word)
{
    if (m_open)
        m_open->word = word;
}

void AlbumRecorder::WordFound(const QByteArray& name)
{
    if (!m_open || !m_drawing || m_open->finds.size() >= std::size_t(kMaxFindsPerRound))
        return;
    m_open->finds.push_back({name, Elapsed()});
}

void AlbumRecorder::Frame(const DrawCommand& command)
{
    if (!m_open || !m_drawing)
        return;  // practice, or between rounds
    if (m_open->frames.size() >= std::size_t(kMaxFramesPerRound)) {
        m_open->cut = true;
        return;
    }
    m_open->frames.push_back({Elapsed(), command});
}

void AlbumRecorder::RoundEnded(const QByteArray& word, bool skipped)
{
    if (!m_open)
        return;
    if (!word.isEmpty())
        m_open->word = word;
    m_open->skipped = skipped;
    CloseRound();
}

void AlbumRecorder::GameEnded()
{
    CloseRound();
    if (!m_current.rounds.empty())
        StartNewGame();
}

void AlbumRecorder::ConnectionEnded()
{
    CloseRound();
}

void AlbumRecorder::CloseRound()
{
    if (!m_open)
        return;
    std::optional<AlbumRound> round = std::exchange(m_open, std::nullopt);
    if (!std::exchange(m_drawing, false))
        return;  // nobody drew in it: nothing to keep
    round->lengthMs = Elapsed();
    round->finalPicture = m_pad.image();
    if (m_current.rounds.size() >= std::size_t(kMaxRoundsPerGame))
        StartNewGame();
    m_current.rounds.push_back(std::move(*round));
    if (changed)
        changed();
}

void AlbumRecorder::StartNewGame()
{
    m_last = std::exchange(m_current, AlbumGame{});
    if (changed)
        changed();
}

} // namespace dv::client
