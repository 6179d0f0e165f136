#pragma once
// The server's rules without any I/O: connection slots, login, the room's
// relays, keep-alive, the listener states and the operator's actions; the
// game engine (GameEngine) sits inside and is reached through its hooks; it
// reaches back only through the GameRoom the core implements.
//
// How it works
// - Events come in through the entry points below, one at a time, never
//   nested: a connection request, bytes on slot i, the peer closed slot i,
//   a socket error on slot i, and the ticks of the core's own timers (made by
//   the TimerFactory it is handed). Operator actions come in the same way.
// - Effects go out through NetworkEffects (accept, write, close, listener)
//   and ConsoleEffects (rows, logs, panels).
// - Slot lifecycle: free -> 0 (InitSlot) -> 1 greeting -> 2 "USER" ->
//   9999 "PASS" -> free (CloseSlot); 10000 (old client or operator kick) is
//   left only by closing. Every close goes through CloseSlot, which frees the
//   slot before it tells anyone, so a close that happens inside a broadcast,
//   a handler or an arrival never sends to, or dispatches a frame for, the
//   closed connection. After every handler the receive loop checks that the
//   slot still holds the same connection ID before it cuts the next frame.
// - One rule for a failed write, whether to one slot, in a broadcast or when
//   the shell later hands the output to the system (writeFailed): the slot
//   gets nothing more and is closed when the event ends, one slot at a time
//   (each close announces "PART", which may find further stuck slots; they
//   join the same queue). So a broadcast reaches every player after a
//   stalled one, no close nests inside another, and a send never closes a
//   connection under the code that made it.
// - HandleClientMessage is one table from command word to the login state
//   it needs, whether blank data is dropped, and the handler.
// - Beyond the bare protocol: a player who joins gets the picture as it
//   stands after its user list (DrawingHistory), and one whose connection
//   dropped during a game gets its score back on logging in again with the
//   rejoin token it was offered, or, for a client of the original protocol,
//   from the same address with the same nickname (RejoinMemory). The offer
//   ("EXTOFFER") is a word such a client ignores; everything else is in
//   frames a client already knows, in orders it already accepts.

#include "server/core/ConnectionSlot.h"
#include "server/core/DrawingHistory.h"
#include "server/core/RejoinMemory.h"
#include "server/core/FloodControl.h"
#include "server/core/GameRoom.h"
#include "server/core/PeerAddress.h"
#include "server/core/ServerEffects.h"
#include "server/core/ServerSettings.h"
#include "shared/Extensions.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QSet>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace dv {

class GameEngine;
struct Frame;
class WordSource;

class ServerCore final : private GameRoom {
public:
    ServerCore(NetworkEffects& network, ConsoleEffects& console, TimerFactory& timers, RandomSource& random,
               ServerSettings settings = {});
    ~ServerCore() override;
    ServerCore(const ServerCore&) = delete;
    ServerCore& operator=(const ServerCore&) = delete;

    // ---- start-up and settings -------------------------------------------------
    const ServerSettings& settings() const override { return m_settings; }
    // "Reload Settings" hands in the values read again; the word lists stay.
    void setSettings(ServerSettings settings);
    // Records the names of the source's word lists; the source must outlive
    // the core. A failure is reported through ConsoleEffects::fatalError (the
    // program then ends) and returns false.
    bool ScanWordlist(const WordSource& source);
    // Opens the listener and adds its console row.
    void InitialiseMasterSocket();

    // ---- network events ----------------------------------------------------------
    // A connection request from this address waits at the listener (or, for
    // another transport, at the network shell).
    void connectionRequested(const QString& peerAddress, Transport transport = Transport::Tcp);
    void dataArrived(int slot, QByteArrayView bytes);
    void peerClosed(int slot);
    void socketError(int slot, const SocketError& error);
    // Output written to the slot earlier could not be sent.
    void writeFailed(int slot, const SocketError& error);

    // ---- operator actions ------------------------------------------------------------
    // Menu "Accept" / "Deny" / "Offline".
    void selectListenerState(ListenerState state);
    // wDenyMsg's "Accept": false (and nothing changes) when the message is
    // blank, so the dialog shows its warning and stays open.
    bool confirmDenyMessage(const QByteArray& message);
    // wDenyMsg's "Cancel": back to Accept with the listener running.
    void cancelDeny();
    ListenerState listenerState() const { return m_listenerState; }

    // Operator actions name the connection by ID, so a slot that was closed and
    // taken by somebody else while an input box was open is never hit. Blank
    // text (after trimming) does nothing; texts are cut to 512.
    void messageUser(std::int32_t connectionId, const QByteArray& text);
    void messageAll(const QByteArray& text);
    void kickUser(std::int32_t connectionId, const QByteArray& reason);
    // "Quit": tells every player; the caller then closes the window.
    void quit();

    // ---- lookups -------------------------------------------------------------------
    const SlotTable& slotTable() const { return m_slots; }
    // The slot of an open connection; 0 when there is none.
    int slotOf(std::int32_t connectionId) const { return m_slots.findConnection(connectionId); }
    int connectionCount() const override { return m_connectionCount; }
    std::int64_t totalBytesReceived() const { return m_totalBytesReceived; }
    const GameEngine& game() const { return *m_game; }

    // Keep-alive timings.
    static constexpr int kPingIntervalMs = 20000;
    static constexpr int kPingGraceMs = 5000;

private:
    struct Command;
    using Fields = QList<QByteArray>;
    // A handler gets the fields of its message, each cut as the catalogue says.
    using Handler = void (ServerCore::*)(int slot, const Fields& fields);
    // The bucket a command's frames are paced by; None: not paced.
    enum class Pace { None = -1, Chat = 0, Drawing = 1, Game = 2 };

    // Marks one event from the outside; events never nest. Timers retired by
    // the previous event are destroyed here, when none of them can be running.
    // Its end closes the slots whose writes failed.
    class EventScope {
    public:
        explicit EventScope(ServerCore& core);
        ~EventScope();
        EventScope(const EventScope&) = delete;
        EventScope& operator=(const EventScope&) = delete;

    private:
        ServerCore& m_core;
    };

    static const Command* FindCommand(QByteArrayView word);

    std::int32_t NextConnectionId();
    void InitSlot(std::int32_t connectionId, const QString& address, Transport transport);
    // The text a new connection from this address is refused with; null when
    // it may come in.
    const char* admissionRefusal(const QString& address);
    // What the per-address limits count this peer by.
    QString addressKey(const QString& address) const;
    void refuseConnection(const QString& address, const char* text);
    bool isExempt(const QString& address) const;
    void readExemptAddresses();
    void LoginDeadlineTick(int slot);
    // Cuts and handles the slot's frames in order until none is left, the
    // slot closes, or a frame has to wait for its bucket.
    void dispatchFrames(int slot);
    // 0 when the frame may be handled now (its token is taken), else how long
    // it has to wait.
    std::int64_t paceDelay(ConnectionSlot& s, QByteArrayView frameText);
    // The address's record, made (with full drawing buckets) when it has none.
    AddressPacing& addressPacing(const QString& addressKey);
    // Logs how much drawing from players other than the artist was held back
    // since the last report; called once per round.
    void reportOffTurnDrawing();
    void retireTimer(std::unique_ptr<Timer>& timer);
    // False when the slot is free or its output failed (it then closes when
    // the event ends).
    bool SendDATA(int slot, QByteArrayView frame);
    // To every logged-in slot but the excepted one (-1: nobody excepted). A
    // slot whose write fails is closed when the event ends.
    void BroadcastFrame(QByteArrayView frame, int exceptedSlot);
    void CloseSlot(int slot);
    // What the server offers after "PASSOK" (see Extensions.h).
    ext::Entries extensionOffer(const ConnectionSlot& s) const;
    void restoreStanding(int slot, const Standing& standing);
    static QByteArray NewRejoinToken();
    bool isFailing(int slot) const;
    // The slot's output failed: it is closed when the event ends.
    void markFailing(int slot);
    // Closes the slots whose writes failed, one after the other.
    void closeFailedSlots();
    void RestartPingTimer(int slot, int ms);
    void PingTick(int slot);
    void Sockets_Error(int slot, const SocketError& error);
    void HandleClientMessage(const QByteArray& frameText, int slot);
    bool isOpen(int slot, std::int32_t connectionId) const;

    // GameRoom, for the game engine.
    std::vector<Player> players() override;
    Player player(int slot) override;
    bool send(int slot, QByteArrayView frame) override { return SendDATA(slot, frame); }
    void broadcast(QByteArrayView frame, int exceptedSlot) override { BroadcastFrame(frame, exceptedSlot); }
    void setStatus(int slot, const QString& status) override { setRow(slot, QString(), status); }
    void log(LogKind kind, LogIcon icon, const QString& text) override { m_console.log(kind, icon, text); }
    void forgetLeftScores() override { m_rejoin.forgetAll(); }
    void padsCleared(bool newRound) override
    {
        reportOffTurnDrawing();
        m_drawing.newArtist(newRound);
    }
    std::unique_ptr<Timer> createTimer(int intervalMs, std::function<void()> onTick) override;
    // Mirrors the row's Name cell; an empty name or status leaves that cell.
    void setRow(int slot, const QString& name, const QString& status);
    bool startListening();
    void announceListener(const char* message);

    // Handlers, one per command (see the table in ServerCore.cpp).
    void onGreeting(int slot, const Fields& fields);
    void onUser(int slot, const Fields& fields);
    void onPass(int slot, const Fields& fields);
    void onUserListRequest(int slot, const Fields& fields);
    void onPong(int slot, const Fields& fields);
    void onNop(int slot, const Fields& fields);
    void onSay(int slot, const Fields& fields);
    void onUserAction(int slot, const Fields& fields);
    void onAway(int slot, const Fields& fields);
    void onNickChange(int slot, const Fields& fields);
    void onNewInfo(int slot, const Fields& fields);
    void onPart(int slot, const Fields& fields);
    void onAdmin(int slot, const Fields& fields);
    void onUserInfo(int slot, const Fields& fields);
    void onKick(int slot, const Fields& fields);
    void onDraw(int slot, const Frame& frame);
    void onGetWordLists(int slot, const Fields& fields);
    void onStartGame(int slot, const Fields& fields);
    void onSkipWord(int slot, const Fields& fields);
    void onExtAccept(int slot, const Fields& fields);
    void onChooseWord(int slot, const Fields& fields);
    void onGameTimes(int slot, const Fields& fields);
    void onUnknown(int slot, const QByteArray& frameText);

    NetworkEffects& m_network;
    ConsoleEffects& m_console;
    TimerFactory& m_timers;
    ServerSettings m_settings;
    SlotTable m_slots;
    std::unique_ptr<GameEngine> m_game;
    // What a late joiner is shown, and what a returning player gets back.
    DrawingHistory m_drawing;
    RejoinMemory m_rejoin;

    int m_connectionCount = 0;
    std::int64_t m_totalBytesReceived = 0;
    std::int32_t m_lastConnectionId = 0;
    ListenerState m_listenerState = ListenerState::Accept;
    bool m_denying = false; // Deny chosen and its message confirmed
    bool m_inEvent = false;
    // Keep-alive timers of closed slots; a timer may be closing its own slot,
    // so it is destroyed at the start of the next event instead.
    std::vector<std::unique_ptr<Timer>> m_retiredTimers;
    // Slots (with the connection they held) whose writes failed during this
    // event, in the order they failed.
    std::vector<std::pair<int, std::int32_t>> m_failedSlots;
    std::vector<int> m_receivers; // of the broadcast being sent, kept for its capacity
    PasswordGuard m_passwords;
    std::vector<AddressRange> m_exempt; // the settings' exempt addresses, parsed
    QHash<QString, AddressPacing> m_addressPacing; // by AddressKey
    // Drawing frames from players other than the artist during a game, and
    // how many players sent them, since the last report.
    int m_offTurnFrames = 0;
    QSet<std::int32_t> m_offTurnSenders;
    // Refused connections are logged at most once a second; the next line
    // says how many went unlogged.
    std::int64_t m_lastRefusalLogMs = -1;
    int m_unloggedRefusals = 0;
};

} // namespace dv
