#pragma once
// One record per client connection, kept in a table of slots that only grows.
// Slot 0 stands for the listener and is never a client slot; client slots are
// 1..size(). A slot is free when its loginState is kFree; a new connection
// takes the lowest free slot or, when none is free, a new one at the end.

#include "server/core/FloodControl.h"
#include "server/core/RoundTimes.h"
#include "server/core/ServerEffects.h"
#include "server/core/Standing.h"
#include "shared/Extensions.h"
#include "shared/FrameReader.h"
#include "shared/Timer.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>

namespace dv {

// Login states of a connection.
enum LoginState : std::int16_t {
    kFree = -1,
    kConnected = 0,    // no greeting yet
    kGreeted = 1,      // greeting accepted, waiting for "USER"
    kUserReceived = 2, // waiting for "PASS"
    kLoggedIn = 9999,  // receives broadcasts, may use room commands
    kRefused = 10000,  // old client or kicked by the operator; still connected
};

// The connection and how far its login came, with what the console shows
// of it.
struct SlotSession {
    std::int32_t connectionId = 0;
    std::int16_t loginState = kFree;
    std::int64_t clientVersion = 0;
    std::int64_t bytesReceived = 0;
    bool isAdmin = false;
    std::uint8_t pingPending = 0;
    QString ipAddress;  // the peer's address, read at accept
    QString addressKey; // what per-address limits count it by (AddressKey)
    Transport transport = Transport::Tcp; // named in its row's status and log lines
    QByteArray quitReason;      // announced with "PART" at close; empty: "Server closed connection"
    bool leftOnPurpose = false; // "PART" or a kick: no standing is kept for a rejoin
    // The rejoin extension: the token offered to this connection, and whether
    // its client answered the offer naming "rejoin" (its standing then goes
    // back only to the token, never by address and nickname).
    QByteArray rejoinToken;
    bool answeredOffer = false;
    bool tookRejoin = false;
    // What the client named of the offer (Extensions.h); used with it only.
    ext::Set extensions;
    // "GAMETIMES": the round length and hints of the next game it starts.
    std::optional<RoundTimes> gameTimes;
    bool pictureSent = false; // the picture so far went out after its user list
    // Kept beside the design's fields so the core never reads the console back.
    QString rowKey;  // "id" + connectionId
    QString rowName; // what the row's Name cell shows
};

// What the player says of itself ("USER", "USERINFO", "AWAY", "NICKCHG").
struct PlayerProfile {
    QByteArray nickname;
    std::int32_t awayFlag = 0; // 0: takes part; any other value: would rather not draw
    std::int32_t age = 0;
    QByteArray gender;
    QByteArray location;
    QByteArray homepage;
    QByteArray quote;
    QByteArray infoText;
};

// Pacing (see FloodControl.h): chat and game commands by the buckets here,
// drawing by its address's. A frame that found its bucket empty waits here,
// with reading stopped, until the slot's tmrPacing says the bucket has a
// token again.
struct SlotPacing {
    bool paced = false; // false for exempt addresses
    TokenBucket chatBucket;
    TokenBucket gameBucket;
    std::optional<QByteArray> heldFrame;
    bool readingStopped = false;
};

// A slot is its occupant's records, each given up whole when it leaves
// (clear()), and the plumbing of its connection: the bytes not yet a frame
// and the timers, which the core retires itself.
struct ConnectionSlot {
    SlotSession session;
    PlayerProfile profile;
    Standing standing;
    SlotPacing pacing;
    FrameReader receiveBuffer;
    std::unique_ptr<Timer> tmrPingPong;
    std::unique_ptr<Timer> tmrLogin; // the login deadline; gone once logged in
    std::unique_ptr<Timer> tmrPacing;

    bool isFree() const { return session.loginState == kFree; }
    bool isLoggedIn() const { return session.loginState == kLoggedIn; }
    bool uses(ext::Extension extension) const { return session.extensions.has(extension); }
    // Nothing of the occupant stays for the next one; the slot is free.
    void clear();
};

// The console key of a connection's row: "id" followed by its ID.
QString RowKey(std::int32_t connectionId);
// The key of the listener's row.
inline constexpr char kListenerRowKey[] = "id1";

class SlotTable {
public:
    // Number of client slots (n); valid client indices are 1..size().
    int size() const { return static_cast<int>(m_slots.size()) - 1; }
    bool isClientSlot(int slot) const { return slot >= 1 && slot <= size(); }

    ConnectionSlot& operator[](int slot) { return m_slots[static_cast<std::size_t>(slot)]; }
    const ConnectionSlot& operator[](int slot) const { return m_slots[static_cast<std::size_t>(slot)]; }

    // The lowest free client slot, growing the table by one when none is free.
    int takeFreeSlot();
    // The slot, among those not free, whose connectionId matches; 0 when none.
    int findConnection(std::int32_t connectionId) const;

private:
    std::deque<ConnectionSlot> m_slots = std::deque<ConnectionSlot>(1); // index 0: the listener
};

} // namespace dv
