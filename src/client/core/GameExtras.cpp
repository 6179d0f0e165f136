/*
 * Implements the optional "choose", "close" and "times" game extensions on top of the room's
 * handling of the base game. AnswerOffer records the accepted extensions in m_inUse, and each of
 * the four extension handlers returns early unless its extension is in that set, so they do
 * nothing before an offer is answered or after Reset. Countdown stores an absolute deadline
 * measured against the timer factory's clock. It re-arms its single timer so that it fires each
 * time the remaining time crosses a whole second, and every tick calls its changed callback, which
 * here redraws the panel. Follow routes on the base messages end the word choice, the round
 * countdown, or both.
 */
#include "client/core/GameExtras.h"

#include "client/core/Chat.h"
#include "client/core/ClientTexts.h"
#include "client/core/ControlPanel.h"
#include "client/core/LineText.h"
#include "client/core/PlayerList.h"
#include "client/core/ServerLink.h"

#include "shared/Frame.h"
#include "shared/Messages.h"
#include "shared/Numbers.h"

#include <algorithm>

namespace dv::client {

using namespace msg;
namespace t = text;
namespace in = s2c::field;
using namespace linetext;
using ext::Extension;

namespace {

// Keeps value within the range's inclusive ends; for example, 300 against kRoundSecondsRange {30,
// 240} gives 240.
int Clamped(int value, NumberRange range)
{
    return std::clamp(value, range.low, range.high);
}

} // namespace

// A value such as "120,2" gives 120 seconds and 2 hints, and "500,9" gives 240 and 3. A value with
// one figure, three figures or an empty figure, such as "120" or ",2", keeps the defaults of 80
// and 3.
GameTimes OfferedTimes(QByteArrayView value)
{
    GameTimes times;
    const QList<QByteArray> figures = value.toByteArray().split(',');
    if (figures.size() == 2 && !figures[0].isEmpty() && !figures[1].isEmpty()) {
        times.seconds = Clamped(ReadInt32(figures[0]), kRoundSecondsRange);
        times.hints = Clamped(ReadInt32(figures[1]), kHintsRange);
    }
    return times;
}

// ---- Countdown ---------------------------------------------------------------------------

Countdown::Countdown(TimerFactory& timers, std::function<void()> changed)
    : m_timers(timers), m_timer(timers.createTimer(1000)), m_changed(std::move(changed))
{
    // Each timeout runs Tick, which re-arms the timer for the next whole-second boundary or stops
    // it at the deadline.
    m_timer->onTimeout = [this] { Tick(); };
}

// Start(2500) sets the deadline 2500 ms ahead and first fires after ToNextSecond(2500) = 500 ms,
// so the shown count drops from 3 to 2 exactly when 2000 ms remain. Calling Start while the
// countdown is running replaces the deadline.
void Countdown::Start(std::int64_t ms)
{
    // A zero or negative length goes through Stop, so it only notifies when a countdown was
    // actually running.
    if (ms <= 0) {
        Stop();
        return;
    }
    m_deadline = m_timers.now() + ms;
    m_timer->setInterval(ToNextSecond(ms));
    m_timer->start();
    m_changed();
}

// Returns quietly when already stopped, so the repeated EndChoice and EndRound calls from the
// follow routes do not trigger redundant panel changes.
void Countdown::Stop()
{
    if (!m_timer->isActive())
        return;
    m_timer->stop();
    m_changed();
}

int Countdown::secondsLeft() const
{
    if (!m_timer->isActive())
        return -1;
    // Clamped at 0 so that a late query after the deadline does not go negative, then rounded up
    // to whole seconds: 1001 ms gives 2, 1000 gives 1, and 0 gives 0.
    const std::int64_t left = std::max<std::int64_t>(0, m_deadline - m_timers.now());
    return int((left + 999) / 1000);
}

void Countdown::Tick()
{
    // A timer that fires a little late is re-aimed at the next boundary; for example, firing with
    // 1998 ms left sets an interval of 998. A tick at or past the deadline stops the timer, after
    // which secondsLeft reports -1.
    const std::int64_t left = m_deadline - m_timers.now();
    if (left <= 0)
        m_timer->stop();
    else
        m_timer->setInterval(ToNextSecond(left));
    // Runs on the final, stopping tick as well, so the panel drops the count.
    m_changed();
}

// ---- GameExtras ----------------------------------------------------------------------------

GameExtras::GameExtras(ServerLink& link, ControlPanel& panel, Chat& chat, const PlayerList& players,
                       TimerFactory& timers)
    : m_link(link), m_panel(panel), m_chat(chat), m_players(players),
      m_choiceClock(timers, [this] { m_panel.Changed(); }), m_roundClock(timers, [this] { m_panel.Changed(); })
{
}

// WordChoice, Choosing, CloseGuess and TimeLeft are handled here. The base messages are only
// followed. NewWord ends only the choice and keeps the round countdown, while the others end both.
// NewArtist and GameRunning record the artist id, which lets a later Part for that id end the
// round.
void GameExtras::AddRoutes(MessageRoutes& routes)
{
    routes.Add(s2c::WordChoice, this, &GameExtras::HandleWordChoice);
    routes.Add(s2c::Choosing, this, &GameExtras::HandleChoosing);
    routes.Add(s2c::CloseGuess, this, &GameExtras::HandleCloseGuess);
    routes.Add(s2c::TimeLeft, this, &GameExtras::HandleTimeLeft);
    // After the room has handled them.
    routes.Follow(s2c::NewWord, [this](const Fields&) { EndChoice(); });
    routes.Follow(s2c::NewRound, [this](const Fields&) { EndRound(); });
    routes.Follow(s2c::NewArtist, [this](const Fields& f) { ArtistNamed(ReadInt32(f[in::NewArtist::id])); });
    routes.Follow(s2c::GameRunning, [this](const Fields& f) { ArtistNamed(ReadInt32(f[in::GameRunning::artist])); });
    routes.Follow(s2c::WordSkipped, [this](const Fields&) { EndRound(); });
    routes.Follow(s2c::EndOfRound, [this](const Fields&) { EndRound(); });
    routes.Follow(s2c::Winner, [this](const Fields&) { EndRound(); });
    routes.Follow(s2c::Part, [this](const Fields& f) { PlayerLeft(ReadInt32(f[in::Part::id])); });
}

void GameExtras::AnswerOffer(const ext::Entries& offer, ext::Entries& answer)
{
    // Only these three extensions are considered. Each one found in the offer is marked in use and
    // echoed in the answer with an empty value, and only the RoundTimes entry's value is read. The
    // set is not cleared here, so a second offer only adds to it.
    for (const Extension extension : {Extension::WordChoice, Extension::CloseGuess, Extension::RoundTimes}) {
        const ext::Entry* entry = ext::FindEntry(offer, extension);
        if (!entry)
            continue;
        m_inUse.add(extension);
        answer.append({extension, {}});
        if (extension == Extension::RoundTimes)
            m_offeredTimes = OfferedTimes(entry->value);
    }
}

void GameExtras::Reset()
{
    m_inUse.clear();
    m_offeredTimes = {};
    m_artistId = 0;
    // Stops both clocks and drops any pending word choice.
    EndRound();
}

// ---- choose ------------------------------------------------------------------------------

void GameExtras::HandleWordChoice(const Fields& fields)
{
    if (!uses(Extension::WordChoice))
        return;
    QList<QByteArray> words;
    // Empty entries are skipped, at most s2c::kMaxWordChoices words are kept, and each is cut to
    // s2c::kWord bytes. A list with nothing left leaves the earlier choice state untouched.
    for (const QByteArray& word : fields[in::WordChoice::words].split(kListSeparator)) {
        if (!word.isEmpty() && words.size() < s2c::kMaxWordChoices)
            words.append(word.left(s2c::kWord));
    }
    if (words.isEmpty())
        return;
    m_choices = words;
    // A new list reopens the choice even when a pick for an earlier list was sent.
    m_choiceSent = false;
    // Seconds are widened to 64 bits before being turned into milliseconds; a value of 0 or less
    // leaves the choice clock stopped.
    m_choiceClock.Start(std::int64_t(ReadInt32(fields[in::WordChoice::seconds])) * 1000);
    m_panel.Changed();
}

void GameExtras::HandleChoosing(const Fields& fields)
{
    if (!uses(Extension::WordChoice))
        return;
    const auto name = m_players.Text(ReadInt32(fields[in::Choosing::artist]));
    // An id missing from the player list shows nothing.
    if (!name)
        return;
    m_chat.AddChatLine(S(t::kSystem), W(*name) + S(t::kChoosingAWord), colour::kBlue);
}

void GameExtras::ChooseWord(int index)
{
    // Allows one pick per list. The index is 0-based locally and 1-based on the wire, so index 0
    // sends "1". m_choiceSent stays set until EndChoice or the next WordChoice.
    if (m_choiceSent || index < 0 || index >= m_choices.size())
        return;
    m_choiceSent = true;
    m_link.Send(Build(c2s::ChooseWord, {NumberText(index + 1)}));
    m_panel.Changed();
}

void GameExtras::EndChoice()
{
    // The clock is always stopped, but the panel is told only if a choice was showing.
    m_choiceClock.Stop();
    if (m_choices.isEmpty())
        return;
    m_choices.clear();
    m_choiceSent = false;
    m_panel.Changed();
}

// ---- close -------------------------------------------------------------------------------

void GameExtras::HandleCloseGuess(const Fields& fields)
{
    if (!uses(Extension::CloseGuess))
        return;
    m_chat.AddChatLine(S(t::kSystem), S(t::kCloseGuessStart) + W(fields[in::kText]) + S(t::kCloseGuessEnd),
                       colour::kRed);
}

// ---- times -------------------------------------------------------------------------------

std::optional<GameTimes> GameExtras::offeredTimes() const
{
    if (!uses(Extension::RoundTimes))
        return std::nullopt;
    return m_offeredTimes;
}

void GameExtras::SendGameTimes(GameTimes times)
{
    if (!uses(Extension::RoundTimes))
        return;
    // Clamped again in case the dialog passed values out of range; for example, 10 seconds is sent
    // as 30.
    m_link.Send(Build(c2s::GameTimes, {NumberText(Clamped(times.seconds, kRoundSecondsRange)),
                                        NumberText(Clamped(times.hints, kHintsRange))}));
}

void GameExtras::HandleTimeLeft(const Fields& fields)
{
    // Milliseconds are passed straight through, so each TimeLeft restarts the round clock, and a
    // value of 0 or less stops it.
    if (uses(Extension::RoundTimes))
        m_roundClock.Start(ReadInt32(fields[in::TimeLeft::ms]));
}

// ---- the original game's messages ---------------------------------------------------------

void GameExtras::EndRound()
{
    EndChoice();
    m_roundClock.Stop();
}

void GameExtras::ArtistNamed(std::int32_t id)
{
    // A new artist also ends any choice or countdown left over from the previous one.
    m_artistId = id;
    EndRound();
}

// An m_artistId of 0 means no artist has been named, so a Part for id 0 never matches.
void GameExtras::PlayerLeft(std::int32_t id)
{
    // An artist who leaves ends the round; the next one comes with "NEWROUND".
    if (id != 0 && id == m_artistId)
        EndRound();
}

} // namespace dv::client
