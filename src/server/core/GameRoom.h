#pragma once
// What the game engine needs of the room it runs in, and no more: the
// players, their standings and what their clients asked for (not the slots
// they sit in), sending to one of them or to all, a status in
// a player's console row, a log line, the settings it reads, what a new game
// or artist means for the room's memory, and timers whose ticks are events of
// the room. ServerCore is the room.

#include "server/core/RoundTimes.h"
#include "server/core/ServerEffects.h"
#include "server/core/ServerSettings.h"
#include "server/core/Standing.h"
#include "shared/Extensions.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace dv {

class Timer;

class GameRoom {
public:
    virtual ~GameRoom() = default;
    GameRoom(const GameRoom&) = delete;
    GameRoom& operator=(const GameRoom&) = delete;

    // A player as the game sees it: where it sits, who it is, whether it
    // would rather not draw, and its standing, which the game changes.
    struct Player {
        int slot;
        std::int32_t id;
        QByteArray nickname;
        bool away;
        Standing& standing;
        // What its client named of the extension offer, and the round times
        // it set up for the next game it starts.
        ext::Set extensions;
        std::optional<RoundTimes>& gameTimes;

        bool uses(ext::Extension extension) const { return extensions.has(extension); }
    };
    // The logged-in players, in slot order.
    virtual std::vector<Player> players() = 0;
    // The player in this slot.
    virtual Player player(int slot) = 0;
    // Open connections, whatever their login state.
    virtual int connectionCount() const = 0;
    virtual const ServerSettings& settings() const = 0;
    // To one slot; false when it is free or its output failed. Sending never
    // closes a connection: one whose write failed closes when the event ends.
    virtual bool send(int slot, QByteArrayView frame) = 0;
    // To every logged-in slot but the excepted one (-1: nobody excepted).
    virtual void broadcast(QByteArrayView frame, int exceptedSlot) = 0;
    // The Status cell of the slot's console row.
    virtual void setStatus(int slot, const QString& status) = 0;
    virtual void log(LogKind kind, LogIcon icon, const QString& text) = 0;
    // A new game: the scores of players who left are not given back.
    virtual void forgetLeftScores() = 0;
    // A new artist: every pad clears itself; with a new round its colour and
    // brush are reset too. Late joiners are replayed only what follows.
    virtual void padsCleared(bool newRound) = 0;
    // A timer whose ticks run as events of the room, one at a time with its
    // other events.
    virtual std::unique_ptr<Timer> createTimer(int intervalMs, std::function<void()> onTick) = 0;

protected:
    GameRoom() = default;
};

} // namespace dv
