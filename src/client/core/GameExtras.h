#pragma once
// The game beyond the original protocol, as this player follows it: the
// extensions "choose", "close" and "times" (Extensions.h, docs/
// PROTOCOL-EXTENSIONS.md), each in use only when the server offered it and
// this client named it in its answer. On a server that offers none of them
// nothing here sends a frame or shows anything.
//   choose  the words this player, as the artist, picks from (the bar above
//           the pad), and "NAME is choosing a word..." for the others
//   close   "'GUESS' is close!" for a near miss of this player's
//   times   the setup's round length and hints, sent before "STARTGAME",
//           and the seconds left in the round, counted down from the
//           server's figure
// The original game's messages that end a choice or a round (a new word,
// round or artist, the round's end, the winner, the artist leaving) are
// followed here after the room has handled them.

#include "client/core/GameSetup.h"
#include "client/core/MessageRoutes.h"

#include "shared/Extensions.h"
#include "shared/Timer.h"

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace dv::client {

class Chat;
class ControlPanel;
class PlayerList;
class ServerLink;

// The setup's round length and hints: the ranges the server holds them to,
// and today's round when the server names no figures of its own.
inline constexpr NumberRange kRoundSecondsRange{30, 240};
inline constexpr NumberRange kHintsRange{0, 3};
struct GameTimes {
    int seconds = 80;
    int hints = 3;
    bool operator==(const GameTimes&) const = default;
};
// The offer's "times=SECONDS,HINTS", each held to its range; what is
// missing or unreadable is today's.
GameTimes OfferedTimes(QByteArrayView value);

// Whole seconds left until a moment the server named, counted down by a tick
// on each whole second; never a guess of its own.
class Countdown {
public:
    Countdown(TimerFactory& timers, std::function<void()> changed);

    // Runs for `ms` from now; nothing runs for ms <= 0.
    void Start(std::int64_t ms);
    void Stop();
    // Rounded up; -1 when it does not run (it stops at 0).
    int secondsLeft() const;

private:
    void Tick();
    // Until the left time next drops to a whole second.
    static int ToNextSecond(std::int64_t left) { return int(left % 1000 == 0 ? 1000 : left % 1000); }

    TimerFactory& m_timers;
    std::unique_ptr<Timer> m_timer;
    std::function<void()> m_changed;
    std::int64_t m_deadline = 0;
};

class GameExtras {
public:
    GameExtras(ServerLink& link, ControlPanel& panel, Chat& chat, const PlayerList& players, TimerFactory& timers);

    void AddRoutes(MessageRoutes& routes);
    // Adds to the answer to the server's offer what this client supports of
    // it; from then on those are in use on this connection.
    void AnswerOffer(const ext::Entries& offer, ext::Entries& answer);
    // The connection ended: nothing is in use, no choice or countdown is left.
    void Reset();
    bool uses(ext::Extension extension) const { return m_inUse.has(extension); }

    // ---- choose ----
    // The words this player, as the artist, is to pick from; empty otherwise
    // and once the word is set.
    const QList<QByteArray>& wordChoices() const { return m_choices; }
    // Seconds left to choose in (-1 when not choosing); then the server
    // takes the first word.
    int choiceSecondsLeft() const { return m_choiceClock.secondsLeft(); }
    // Takes the word at this index (0 for the first); the choice holds until
    // the server sets the word, and a second pick is not sent.
    void ChooseWord(int index);
    bool choiceSent() const { return m_choiceSent; }

    // ---- times ----
    // The server's round length and hints for the setup dialog to start
    // from; nothing when "times" is not in use.
    std::optional<GameTimes> offeredTimes() const;
    // Before "STARTGAME": the game's round length and hints, each held to
    // its range; sent only while "times" is in use.
    void SendGameTimes(GameTimes times);
    // Whole seconds left in the round (-1: no countdown runs).
    int secondsLeft() const { return m_roundClock.secondsLeft(); }

private:
    void HandleWordChoice(const Fields&);
    void HandleChoosing(const Fields&);
    void HandleCloseGuess(const Fields&);
    void HandleTimeLeft(const Fields&);
    // The original game's messages that end a choice, a round or both.
    void EndChoice();
    void EndRound();
    void ArtistNamed(std::int32_t id);
    void PlayerLeft(std::int32_t id);

    ServerLink& m_link;
    ControlPanel& m_panel;
    Chat& m_chat;
    const PlayerList& m_players;
    ext::Set m_inUse;
    GameTimes m_offeredTimes;
    std::int32_t m_artistId = 0;
    QList<QByteArray> m_choices;
    bool m_choiceSent = false;
    Countdown m_choiceClock;
    Countdown m_roundClock;
};

} // namespace dv::client
