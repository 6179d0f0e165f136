/*
 * Runs the chat and drawing server's connection side: it admits or refuses peers, gives each a
 * slot, cuts its input into frames, paces them per connection and per address, and sends each
 * frame through a command table that checks the sender's login state before calling a handler. The
 * login runs greeting, user record, password, then an extension offer, and the keep-alive closes
 * peers that stop answering pings. Every entry point and timer callback runs inside an EventScope,
 * so write failures only mark slots and the closes happen once the event ends. Game rules go to
 * GameEngine, which reaches players and broadcasts back through this class as its GameRoom.
 */
#include "server/core/ServerCore.h"

#include "shared/Drawing.h"
#include "shared/Extensions.h"
#include "shared/Frame.h"
#include "server/core/GameEngine.h"
#include "shared/Messages.h"
#include "shared/Numbers.h"
#include "server/core/ServerTexts.h"
#include "shared/Text.h"

#include <QRandomGenerator>

#include <algorithm>
#include <array>
#include <limits>

namespace dv {

namespace s2c = msg::s2c;
namespace c2s = msg::c2s;
namespace in = msg::c2s::field;
using texts::Text;

namespace {
// Pseudo login states of the dispatch table.
constexpr std::int16_t kAnyState = std::numeric_limits<std::int16_t>::min();
// A row in kNoState can never match a sender, so that command always closes its connection; a row
// in kAnyState is taken in every state.
constexpr std::int16_t kNoState = std::numeric_limits<std::int16_t>::min() + 1;

// Compares without an early exit, so the time taken says nothing about the password.
bool SamePassword(QByteArrayView given, QByteArrayView expected)
{
    // A length mismatch sets a difference up front, so unequal lengths always fail, while the loop
    // still runs over every byte given.
    unsigned char difference = given.size() == expected.size() ? 0 : 1;
    for (qsizetype i = 0; i < given.size(); ++i)
        difference |=
            static_cast<unsigned char>(given[i] ^ expected[i % qMax<qsizetype>(expected.size(), 1)]);
    return difference == 0;
}
} // namespace

// One row of the dispatcher: a command word, the login state its sender must
// be in, whether blank data is dropped, its handler, and the bucket that paces
// it (the login steps and the keep-alive are not paced).
// A drawing code has no catalogue entry here: its data is relayed as received.
struct ServerCore::Command {
    // Null only for the shared drawing row, which tells HandleClientMessage to relay the frame
    // rather than parse fields.
    const msg::MessageSpec* spec;
    std::int16_t state;
    // When set, a frame whose data is blank is dropped before its handler runs.
    bool dropBlank;
    Handler handler;
    // Rows that do not name a pace are charged to the per-connection chat bucket.
    Pace pace = Pace::Chat;
    QByteArrayView word() const { return spec ? spec->wordView() : QByteArrayView(); }
};

ServerCore::EventScope::EventScope(ServerCore& core) : m_core(core)
{
    // Scopes must not nest: a handler that reached another entry point would close failing slots
    // halfway through its own work.
    Q_ASSERT(!core.m_inEvent);
    core.m_inEvent = true;
    // Timers retired during the last event are destroyed only now, since one of them may have been
    // the timer whose callback was running then.
    core.m_retiredTimers.clear();
}

ServerCore::EventScope::~EventScope()
{
    // Slots marked failing by a write during the event are closed here, after every handler has
    // finished with them.
    m_core.closeFailedSlots();
    m_core.m_inEvent = false;
}

// Drawing codes are checked before the table, and then the table is searched in order; null means
// an unknown command word.
const ServerCore::Command* ServerCore::FindCommand(QByteArrayView word)
{
    static const Command table[] = {
        {&c2s::Greeting, kAnyState, false, &ServerCore::onGreeting, Pace::None},
        {&c2s::User, kGreeted, false, &ServerCore::onUser, Pace::None},
        {&c2s::Pass, kUserReceived, false, &ServerCore::onPass, Pace::None},
        {&c2s::Nick, kNoState, false, nullptr, Pace::None},
        {&c2s::Pong, kAnyState, false, &ServerCore::onPong, Pace::None},
        {&c2s::Say, kLoggedIn, true, &ServerCore::onSay},
        {&c2s::NewInfo, kLoggedIn, false, &ServerCore::onNewInfo},
        {&c2s::NickChg, kLoggedIn, false, &ServerCore::onNickChange},
        {&c2s::UserAction, kLoggedIn, true, &ServerCore::onUserAction},
        {&c2s::Away, kLoggedIn, true, &ServerCore::onAway},
        {&c2s::Part, kLoggedIn, true, &ServerCore::onPart},
        {&c2s::UListReq, kLoggedIn, false, &ServerCore::onUserListRequest},
        {&c2s::Admin, kLoggedIn, true, &ServerCore::onAdmin},
        {&c2s::UserInfo, kLoggedIn, false, &ServerCore::onUserInfo},
        {&c2s::Kick, kLoggedIn, false, &ServerCore::onKick},
        {&c2s::GetWordLists, kLoggedIn, false, &ServerCore::onGetWordLists},
        {&c2s::Nop, kAnyState, false, &ServerCore::onNop, Pace::None},
        {&c2s::StartGame, kLoggedIn, true, &ServerCore::onStartGame, Pace::Game},
        {&c2s::SkipWord, kLoggedIn, false, &ServerCore::onSkipWord},
        {&c2s::ExtAccept, kLoggedIn, false, &ServerCore::onExtAccept},
        {&c2s::ChooseWord, kLoggedIn, false, &ServerCore::onChooseWord},
        {&c2s::GameTimes, kLoggedIn, false, &ServerCore::onGameTimes},
    };
    // One shared row for every drawing code: logged in only, blank data dropped, paced by the
    // per-address drawing buckets.
    static const Command drawing{nullptr, kLoggedIn, true, nullptr, Pace::Drawing};
    if (FindDrawCode(word))
        return &drawing;
    for (const Command& command : table) {
        if (command.word() == word)
            return &command;
    }
    return nullptr;
}

ServerCore::ServerCore(NetworkEffects& network, ConsoleEffects& console, TimerFactory& timers,
                       RandomSource& random, ServerSettings settings)
    : m_network(network), m_console(console), m_timers(timers), m_settings(std::move(settings)),
      m_game(std::make_unique<GameEngine>(static_cast<GameRoom&>(*this), random)), m_rejoin(timers)
{
    readExemptAddresses();
}

ServerCore::~ServerCore() = default;

// Wraps the callback in an EventScope so game timers get the same deferred closing of failed slots
// as network events.
std::unique_ptr<Timer> ServerCore::createTimer(int intervalMs, std::function<void()> onTick)
{
    std::unique_ptr<Timer> timer = m_timers.createTimer(intervalMs);
    timer->onTimeout = [this, onTick = std::move(onTick)] {
        EventScope scope(*this);
        onTick();
    };
    return timer;
}

void ServerCore::setSettings(ServerSettings settings)
{
    m_settings = std::move(settings);
    readExemptAddresses();
}

// Entries that do not parse as an address range are skipped, so they exempt nobody.
void ServerCore::readExemptAddresses()
{
    // The settings file warns about entries that are not addresses.
    m_exempt.clear();
    for (const QByteArray& text : m_settings.exemptAddresses) {
        if (const std::optional<AddressRange> range = AddressRange::Parse(QString::fromLatin1(text)))
            m_exempt.push_back(*range);
    }
}

bool ServerCore::ScanWordlist(const WordSource& source)
{
    // A failed scan shows a fatal error with its number and text, and false tells the caller the
    // word lists cannot be used.
    if (const auto error = m_game->wordLists().scan(source)) {
        m_console.fatalError(Text(texts::kScanTitle), texts::ScanFailed(error->number, error->description));
        return false;
    }
    return true;
}

// ---- listener -----------------------------------------------------------------

bool ServerCore::startListening()
{
    m_console.setListenerPanel(ListenerPanel::Starting);
    // An existing listener is kept, so calling this again while already listening only sets the
    // panel to Accepting.
    if (!m_network.isListening()) {
        if (const auto error = m_network.startListening()) {
            m_console.setListenerPanel(ListenerPanel::Error);
            m_console.log(LogKind::Connections, LogIcon::Error, texts::MasterSocketError(*error));
            return false;
        }
    }
    m_console.setListenerPanel(ListenerPanel::Accepting);
    return true;
}

void ServerCore::announceListener(const char* message)
{
    m_console.setGeneralStatus(Text(message));
    m_console.log(LogKind::Connections, LogIcon::ListenerState, Text(message));
}

void ServerCore::InitialiseMasterSocket()
{
    EventScope scope(*this);
    if (!startListening())
        return;
    // The listener gets a console row of its own at slot 0, which later carries the server's total
    // received bytes.
    m_console.addRow({Text(kListenerRowKey), 0, texts::SlotText(0), m_network.localAddress(),
                      Text(texts::kMasterSocketName) + m_network.localHostName(), Text(texts::kListening),
                      m_totalBytesReceived, true});
    m_console.setGeneralStatus(Text(texts::kMasterSocketReady));
    m_console.log(LogKind::Connections, LogIcon::Information, Text(texts::kMasterSocketReady));
    m_console.setConnectionCount(m_connectionCount);
}

void ServerCore::selectListenerState(ListenerState state)
{
    EventScope scope(*this);
    // Selecting the state already shown does nothing, so the deny dialog and the announcements are
    // not repeated.
    if (state == m_listenerState)
        return;
    m_listenerState = state;
    // Choosing Deny only opens the dialog: connections are refused once confirmDenyMessage sets
    // m_denying, and the listener keeps running in between.
    m_denying = false;
    m_console.showListenerState(state);
    switch (state) {
    case ListenerState::Accept:
        if (startListening())
            announceListener(texts::kNowOnline);
        break;
    case ListenerState::Deny:
        m_console.showDenyDialog(m_settings.denyMessage);
        m_console.setGeneralStatus(Text(texts::kSetDenyMessage));
        break;
    case ListenerState::Offline:
        m_network.stopListening();
        m_console.setListenerPanel(ListenerPanel::Offline);
        announceListener(texts::kTakenOffline);
        break;
    }
}

bool ServerCore::confirmDenyMessage(const QByteArray& message)
{
    EventScope scope(*this);
    // A blank message is rejected and the state is left as it was, so the caller can ask again.
    if (message.trimmed().isEmpty())
        return false;
    m_settings.denyMessage = message;
    m_listenerState = ListenerState::Deny;
    m_denying = true;
    m_console.setListenerPanel(ListenerPanel::Denying);
    m_console.setGeneralStatus(Text(texts::kDenyMode));
    return true;
}

void ServerCore::cancelDeny()
{
    EventScope scope(*this);
    // Cancelling restores Accept whatever was selected before, and restarts the listener if it had
    // been stopped.
    m_listenerState = ListenerState::Accept;
    m_denying = false;
    m_console.showListenerState(ListenerState::Accept);
    if (startListening())
        m_console.setGeneralStatus(Text(texts::kDenyCancelled));
}

// ---- connections -----------------------------------------------------------------

std::int32_t ServerCore::NextConnectionId()
{
    // From 100000 upward; after the last 32-bit ID the count starts over,
    // passing IDs still in use.
    do {
        // Zero is the unset start and the 32-bit maximum wraps, so IDs run from 100000 upward:
        // after 2147483647 the next one tried is 100000.
        if (m_lastConnectionId == 0 || m_lastConnectionId == std::numeric_limits<std::int32_t>::max())
            m_lastConnectionId = 99999;
        ++m_lastConnectionId;
    } while (m_slots.findConnection(m_lastConnectionId) != 0);
    return m_lastConnectionId;
}

void ServerCore::connectionRequested(const QString& peerAddress, Transport transport)
{
    EventScope scope(*this);
    // Deny mode refuses everyone with the operator's message before any admission check or slot is
    // used.
    if (m_denying) {
        m_network.refuseConnection(msg::Build(s2c::ServerMsg, {m_settings.denyMessage}));
        m_console.log(LogKind::Connections, LogIcon::Information, texts::ConnectionDenied(peerAddress));
        return;
    }
    if (const char* refusal = admissionRefusal(peerAddress)) {
        refuseConnection(peerAddress, refusal);
        return;
    }
    InitSlot(NextConnectionId(), peerAddress, transport);
}

bool ServerCore::isExempt(const QString& address) const
{
    // An address that does not parse is never exempt.
    const std::optional<PeerAddress> peer = PeerAddress::Parse(address);
    return peer && std::any_of(m_exempt.begin(), m_exempt.end(),
                               [&](const AddressRange& range) { return range.contains(*peer); });
}

const char* ServerCore::admissionRefusal(const QString& address)
{
    // The connection limit applies to exempt addresses too; a limit of 0 means no limit.
    if (m_settings.maxConnections > 0 && m_connectionCount >= m_settings.maxConnections)
        return texts::kServerFull;
    // Exempt addresses skip the per-address limit and the new-connection bucket.
    if (isExempt(address))
        return nullptr;
    const QString key = addressKey(address);
    if (m_settings.maxConnectionsPerAddress > 0) {
        int fromAddress = 0;
        // Open slots are counted by address key, so with a limit of 2 and two open from one key
        // the third is refused.
        for (int slot = 1; slot <= m_slots.size(); ++slot) {
            if (!m_slots[slot].isFree() && m_slots[slot].session.addressKey == key)
                ++fromAddress;
        }
        if (fromAddress >= m_settings.maxConnectionsPerAddress)
            return texts::kTooManyFromAddress;
    }
    // Connecting over and over costs every player a "PART" and the log lines:
    // past its burst an address waits, told what a full server tells.
    if (!addressPacing(key).newConnections.take(m_timers.now()))
        return texts::kServerFull;
    // The bucket token was taken only after every other check passed, so a refusal for a full
    // server costs no token.
    return nullptr;
}

QString ServerCore::addressKey(const QString& address) const
{
    // Addresses that share a key are counted, paced and locked out together.
    return AddressKey(address, m_settings.ipv6PrefixBits);
}

void ServerCore::refuseConnection(const QString& address, const char* text)
{
    m_network.refuseConnection(msg::Build(s2c::ServerMsg, {text}));
    // A flood of connections must not become a flood of log lines.
    const std::int64_t now = m_timers.now();
    // A negative time means no refusal has been logged yet; within a second of the last logged one
    // refusals are only counted.
    if (m_lastRefusalLogMs >= 0 && now - m_lastRefusalLogMs < 1000) {
        ++m_unloggedRefusals;
        return;
    }
    m_console.log(LogKind::Connections, LogIcon::Error,
                  texts::ConnectionRefused(address, text, m_unloggedRefusals));
    m_lastRefusalLogMs = now;
    m_unloggedRefusals = 0;
}

void ServerCore::InitSlot(std::int32_t connectionId, const QString& address, Transport transport)
{
    const int slot = m_slots.takeFreeSlot();
    ConnectionSlot& s = m_slots[slot];
    // Timer callbacks hold the slot number, not the connection, so each tick first checks the slot
    // is still taken.
    s.tmrPingPong = m_timers.createTimer(kPingIntervalMs);
    s.tmrPingPong->onTimeout = [this, slot] {
        EventScope scope(*this);
        PingTick(slot);
    };
    RestartPingTimer(slot, kPingIntervalMs);
    // A deadline of 0 or less sets no login timer at all.
    if (m_settings.loginDeadlineMs > 0) {
        s.tmrLogin = m_timers.createTimer(m_settings.loginDeadlineMs);
        s.tmrLogin->onTimeout = [this, slot] {
            EventScope scope(*this);
            LoginDeadlineTick(slot);
        };
        s.tmrLogin->start();
    }
    // The slot's records are as new: the last occupant's went at its close.
    s.session.addressKey = addressKey(address);
    // Exempt addresses get no pacing at all, whatever they send.
    s.pacing.paced = !isExempt(address);
    AddressPacing& pacing = addressPacing(s.session.addressKey);
    ++pacing.connections;
    // A peer that reconnects from the same key gets the buckets its last connection left with, so
    // reconnecting does not refill them.
    s.pacing.chatBucket = pacing.hasLeft ? pacing.leftChat : TokenBucket(m_settings.chatPace);
    s.pacing.gameBucket = pacing.hasLeft ? pacing.leftGame : TokenBucket(m_settings.gamePace);
    // The network side takes the connection into this slot before the session fields below are
    // filled in.
    m_network.acceptConnection(slot);
    s.session.loginState = kConnected;
    s.session.connectionId = connectionId;
    s.session.rowKey = RowKey(connectionId);
    s.session.ipAddress = address;
    s.session.transport = transport;
    s.session.rowName = Text(texts::kUnknownUser);
    ++m_connectionCount;
    m_console.addRow({s.session.rowKey, slot, texts::SlotText(slot), address, s.session.rowName,
                      texts::ViaTransport(Text(texts::kConnecting), transport), 0, false});
    m_console.setConnectionCount(m_connectionCount);
}

bool ServerCore::isOpen(int slot, std::int32_t connectionId) const
{
    // Comparing the connection ID makes a slot that was freed and taken by someone else read as
    // closed.
    return m_slots.isClientSlot(slot) && !m_slots[slot].isFree() &&
           m_slots[slot].session.connectionId == connectionId;
}

void ServerCore::dataArrived(int slot, QByteArrayView bytes)
{
    EventScope scope(*this);
    if (!m_slots.isClientSlot(slot) || m_slots[slot].isFree())
        return;
    ConnectionSlot& s = m_slots[slot];
    // Input that grows past the limit without a frame end closes the connection rather than keep
    // buffering.
    if (s.receiveBuffer.feed(bytes) == FrameReader::FeedResult::Overflow) {
        m_console.log(LogKind::Connections, LogIcon::Error,
                      texts::ReceiveOverflow(s.profile.nickname, FrameReader::kMaxUnterminated));
        CloseSlot(slot);
        return;
    }
    // While a frame waits for its bucket, later ones wait behind it.
    if (!s.pacing.heldFrame)
        dispatchFrames(slot);
}

void ServerCore::dispatchFrames(int slot)
{
    ConnectionSlot& s = m_slots[slot];
    const std::int32_t connectionId = s.session.connectionId;
    // A handler may close this slot (or, in principle, see it taken again):
    // the loop goes on only while it still holds the same connection.
    while (isOpen(slot, connectionId) && !isFailing(slot)) {
        QByteArray frame;
        // A frame held by pacing goes first, keeping frames in the order they arrived.
        if (s.pacing.heldFrame) {
            frame = std::move(*s.pacing.heldFrame);
            s.pacing.heldFrame.reset();
        } else {
            std::optional<FrameReader::Cut> cut = s.receiveBuffer.next();
            if (!cut)
                break;
            // Received bytes are counted when a frame is cut, whether or not pacing then holds it.
            s.session.bytesReceived += cut->workingLength;
            m_totalBytesReceived += cut->workingLength;
            m_console.setRowBytes(s.session.rowKey, s.session.bytesReceived);
            static const QString listenerKey = Text(kListenerRowKey);
            // The listener row shows the server's total across all connections.
            if (m_totalBytesReceived != 0)
                m_console.setRowBytes(listenerKey, m_totalBytesReceived);
            frame = std::move(cut->frame);
        }
        // A nonzero wait holds the frame, stops reading from the socket so input backs up there,
        // and arms the pacing timer.
        if (const std::int64_t wait = paceDelay(s, frame)) {
            s.pacing.heldFrame = std::move(frame);
            if (!s.pacing.readingStopped) {
                s.pacing.readingStopped = true;
                m_network.setReading(slot, false);
            }
            if (!s.tmrPacing) {
                // One pacing timer per slot is created on first need and reused; each wait resets
                // its interval.
                s.tmrPacing = m_timers.createTimer(int(wait)); // within TokenBucket::kMaxWaitMs
                s.tmrPacing->onTimeout = [this, slot] {
                    EventScope scope(*this);
                    // Stopped in its own callback so it fires once per wait; dispatchFrames arms
                    // it again if a bucket is still empty.
                    m_slots[slot].tmrPacing->stop();
                    dispatchFrames(slot);
                };
            }
            s.tmrPacing->setInterval(int(wait));
            s.tmrPacing->start();
            return;
        }
        HandleClientMessage(frame, slot);
    }
    // Reading resumes only once the buffer is drained with nothing held, so a slow peer's backlog
    // stays in the socket.
    if (isOpen(slot, connectionId) && s.pacing.readingStopped) {
        s.pacing.readingStopped = false;
        m_network.setReading(slot, true);
    }
}

std::int64_t ServerCore::paceDelay(ConnectionSlot& s, QByteArrayView frameText)
{
    // Unpaced (exempt) connections are never delayed.
    if (!s.pacing.paced)
        return 0;
    const Command* command = FindCommand(SplitHead(frameText, kCommandSeparator));
    const Pace pace = command ? command->pace : Pace::Chat; // unknown data is logged: paced like chat
    const std::int64_t now = m_timers.now();
    switch (pace) {
    case Pace::None:
        return 0;
    case Pace::Chat:
        // Taking a token returns 0; an empty bucket returns how long until its next token, and the
        // frame is retried then.
        return s.pacing.chatBucket.take(now) ? 0 : s.pacing.chatBucket.msUntilToken(now);
    case Pace::Game:
        return s.pacing.gameBucket.take(now) ? 0 : s.pacing.gameBucket.msUntilToken(now);
    case Pace::Drawing:
        break;
    }
    // The bytes the relay will carry: what came, plus the sender's ID, and
    // never more than the longest relayed frame.
    const double bytes = double(std::min<qsizetype>(frameText.size() + 12, kLongestRelayedDrawData + 4));
    AddressPacing& pacing = addressPacing(s.session.addressKey);
    const std::int64_t wait = std::max(pacing.drawingFrames.msUntilToken(now),
                                       pacing.drawingBytes.msUntilToken(now, bytes));
    // Drawing tokens come from the address record, so several connections from one key share one
    // drawing allowance.
    if (wait == 0) {
        pacing.drawingFrames.take(now);
        pacing.drawingBytes.take(now, bytes);
    }
    return wait;
}

AddressPacing& ServerCore::addressPacing(const QString& addressKey)
{
    // Records are keyed by address key; an existing record keeps its buckets and counts.
    auto found = m_addressPacing.find(addressKey);
    if (found != m_addressPacing.end())
        return *found;
    // Idle records whose buckets have refilled say nothing any more.
    if (m_addressPacing.size() >= AddressPacing::kMaxIdle) {
        const std::int64_t now = m_timers.now();
        m_addressPacing.removeIf([now](const auto& entry) {
            return entry.value().connections == 0 && now - entry.value().idleSinceMs >= AddressPacing::kForgetMs;
        });
    }
    // If the map is still full, every record with no open connection goes; records of open
    // connections are never dropped.
    if (m_addressPacing.size() >= AddressPacing::kMaxIdle)
        m_addressPacing.removeIf([](const auto& entry) { return entry.value().connections == 0; });
    AddressPacing& pacing = m_addressPacing[addressKey];
    // A new record starts with fresh buckets taken from the current settings.
    pacing.newConnections = TokenBucket(m_settings.connectionPace);
    pacing.drawingFrames = TokenBucket(m_settings.drawingPace);
    pacing.drawingBytes = TokenBucket(m_settings.drawingBytesPace);
    return pacing;
}

void ServerCore::peerClosed(int slot)
{
    EventScope scope(*this);
    CloseSlot(slot);
}

void ServerCore::socketError(int slot, const SocketError& error)
{
    EventScope scope(*this);
    // A socket error is only logged and may stop the game; it does not close the slot itself.
    Sockets_Error(slot, error);
}

void ServerCore::Sockets_Error(int slot, const SocketError& error)
{
    m_console.log(LogKind::Connections, LogIcon::Error, texts::SocketErrorLine(slot, error));
    // With one connection or none left, a socket error also stops the game.
    if (m_connectionCount <= 1)
        m_game->StopGame();
}

void ServerCore::writeFailed(int slot, const SocketError& error)
{
    EventScope scope(*this);
    // Each connection is marked failing at most once, so a second failed write is not logged
    // again.
    if (!m_slots.isClientSlot(slot) || m_slots[slot].isFree() || isFailing(slot))
        return;
    m_console.log(LogKind::Connections, LogIcon::Error, texts::SendError(slot, error));
    markFailing(slot);
}

bool ServerCore::SendDATA(int slot, QByteArrayView frame)
{
    // False for a free, out-of-range or failing slot, and for a failed write, which also marks the
    // slot to close when the event ends.
    if (!m_slots.isClientSlot(slot) || m_slots[slot].isFree() || isFailing(slot))
        return false;
    if (const auto error = m_network.write(slot, frame)) {
        m_console.log(LogKind::Connections, LogIcon::Error, texts::SendError(slot, *error));
        markFailing(slot);
        return false;
    }
    return true;
}

void ServerCore::BroadcastFrame(QByteArrayView frame, int exceptedSlot)
{
    // m_receivers is a reused buffer of logged-in, non-failing slots; an excepted slot of -1
    // matches none, so all of them get the frame.
    m_receivers.clear();
    for (int slot = 1; slot <= m_slots.size(); ++slot) {
        if (slot != exceptedSlot && m_slots[slot].isLoggedIn() && !isFailing(slot))
            m_receivers.push_back(slot);
    }
    if (m_receivers.empty())
        return;
    for (const FailedWrite& failed : m_network.writeToEach(m_receivers, frame)) {
        // The reason goes to the log; the close follows when the event ends.
        m_console.log(LogKind::Connections, LogIcon::Error,
                      texts::WriteFailed(m_slots[failed.slot].session.rowName, failed.error));
        markFailing(failed.slot);
    }
}

void ServerCore::markFailing(int slot)
{
    // The connection ID is kept with the slot so a later occupant of the same slot is not taken
    // for the failing one.
    m_failedSlots.emplace_back(slot, m_slots[slot].session.connectionId);
}

bool ServerCore::isFailing(int slot) const
{
    // A slot counts as failing only while the connection that failed still holds it.
    for (const auto& [failed, connectionId] : m_failedSlots) {
        if (failed == slot && m_slots[slot].session.connectionId == connectionId)
            return true;
    }
    return false;
}

void ServerCore::closeFailedSlots()
{
    // Each close may add to the queue; the slot is taken out before it closes.
    while (!m_failedSlots.empty()) {
        // The queue is handled oldest first, and a slot already closed or taken by someone new is
        // skipped.
        const auto [slot, connectionId] = m_failedSlots.front();
        m_failedSlots.erase(m_failedSlots.begin());
        if (isOpen(slot, connectionId))
            CloseSlot(slot);
    }
}

void ServerCore::CloseSlot(int slot)
{
    if (!m_slots.isClientSlot(slot) || m_slots[slot].isFree())
        return;
    ConnectionSlot& s = m_slots[slot];
    // Timers are retired rather than destroyed, because this close may be running inside one of
    // their callbacks.
    m_network.closeConnection(slot);
    retireTimer(s.tmrPingPong);
    retireTimer(s.tmrLogin);
    retireTimer(s.tmrPacing);
    AddressPacing& pacing = addressPacing(s.session.addressKey);
    // The buckets go back to the address record so a reconnect from this key picks them up again.
    pacing.leftChat = s.pacing.chatBucket;
    pacing.leftGame = s.pacing.gameBucket;
    pacing.hasLeft = true;
    --pacing.connections;
    pacing.idleSinceMs = m_timers.now();

    const std::int32_t connectionId = s.session.connectionId;
    const QByteArray reason =
        s.session.quitReason.isEmpty() ? QByteArray(texts::kServerClosedConnection) : s.session.quitReason;
    const bool hadFoundWord = s.standing.foundWord;
    const QString rowKey = s.session.rowKey;
    const QString name = s.session.rowName;
    const QString address = s.session.addressKey;
    const QByteArray nickname = s.profile.nickname;
    const QByteArray token = s.session.rejoinToken;
    const bool tokenOnly = s.session.tookRejoin;
    // Only a dropped connection keeps its standing: not one that left or was sent away.
    std::optional<Standing> standing;
    // Standing is kept only for a logged-in player of a running game who neither left nor was sent
    // away; the rest lose it.
    if (s.isLoggedIn() && !s.session.leftOnPurpose && m_game->isRunning()) {
        standing = s.standing;
        // The find stays out of the saved standing, since the game engine drops it from the
        // round's count below.
        standing->foundWord = false; // its find left the round's count with it
    }

    // Free first: whatever the announcements below set off, this slot is gone,
    // and nothing of its occupant stays for the next one.
    s.clear();

    --m_connectionCount;
    m_game->connectionClosed(hadFoundWord);
    m_console.log(LogKind::Connections, LogIcon::Information, texts::ConnectionClosed(name, reason));
    m_console.removeRow(rowKey);
    m_console.setConnectionCount(m_connectionCount);
    // Every other logged-in player hears PART with the connection ID and the reason, e.g. the ping
    // timeout text.
    BroadcastFrame(msg::Build(s2c::Part, {NumberText(connectionId), reason}), slot);
    if (standing)
        m_rejoin.remember(token, tokenOnly, address, nickname, *standing);
    // The engine hears of the close last, once the slot is free and the others have been told.
    m_game->afterConnectionClosed(connectionId);
}

void ServerCore::retireTimer(std::unique_ptr<Timer>& timer)
{
    if (!timer)
        return;
    // Stopped here and kept until the next event starts, where EventScope destroys it.
    timer->stop();
    m_retiredTimers.push_back(std::move(timer));
}

void ServerCore::LoginDeadlineTick(int slot)
{
    ConnectionSlot& s = m_slots[slot];
    // Logged-in connections and freed slots are left alone, so a late tick after a login does
    // nothing.
    if (s.isFree() || s.isLoggedIn())
        return;
    m_console.log(LogKind::Connections, LogIcon::Information,
                  texts::LoginDeadlinePassed(s.session.rowName, s.session.ipAddress, m_settings.loginDeadlineMs / 1000));
    CloseSlot(slot);
}

void ServerCore::RestartPingTimer(int slot, int ms)
{
    Timer& timer = *m_slots[slot].tmrPingPong;
    timer.stop();
    timer.setInterval(ms);
    timer.start();
}

// A tick with no ping pending sends one and arms the grace period; if that tick finds the ping
// still unanswered, the connection closes.
void ServerCore::PingTick(int slot)
{
    ConnectionSlot& s = m_slots[slot];
    if (s.isFree())
        return;
    if (s.session.pingPending) {
        // The answer may be waiting behind input that pacing holds: a peer
        // that sends faster than its pace is not a dead one.
        if (s.pacing.heldFrame) {
            // A held frame means the answer may be queued behind paced input, so another grace
            // period is given instead of closing.
            RestartPingTimer(slot, kPingGraceMs);
            return;
        }
        s.session.quitReason = texts::kPingTimeout;
        CloseSlot(slot);
        return;
    }
    RestartPingTimer(slot, kPingGraceMs);
    static const QByteArray ping = msg::Build(s2c::Ping);
    // If the ping cannot be sent the slot is already marked failing, so nothing is left pending.
    if (!SendDATA(slot, ping))
        return;
    s.session.pingPending = 1;
}

void ServerCore::setRow(int slot, const QString& name, const QString& status)
{
    ConnectionSlot& s = m_slots[slot];
    // An empty name keeps the stored row name; only a non-empty status gets the transport added.
    if (!name.isEmpty())
        s.session.rowName = name;
    m_console.updateRow(s.session.rowKey, name,
                        status.isEmpty() ? status : texts::ViaTransport(status, s.session.transport));
}

// ---- dispatcher ---------------------------------------------------------------------

void ServerCore::HandleClientMessage(const QByteArray& frameText, int slot)
{
    // The frame is split into its command word and data before the table lookup.
    const Frame frame = Frame::Parse(frameText);
    const Command* command = FindCommand(frame.command);
    if (!command) {
        // Unknown command words go to onUnknown with the whole frame text.
        onUnknown(slot, frameText);
        return;
    }
    const std::int16_t state = m_slots[slot].session.loginState;
    // A command sent in the wrong login state closes the connection, e.g. PASS from a client still
    // in kGreeted.
    if (command->state == kNoState || (command->state != kAnyState && state != command->state)) {
        CloseSlot(slot);
        return;
    }
    if (command->dropBlank && IsBlankData(frame.data))
        return;
    // Drawing frames go to onDraw whole; only catalogued commands have their fields parsed.
    if (!command->spec) {
        onDraw(slot, frame);
        return;
    }
    // Each field cut to what the server keeps of it; a frame short of a field
    // its handler needs is ignored.
    if (const std::optional<Fields> fields = msg::Parse(*command->spec, frame.data))
        (this->*command->handler)(slot, *fields);
}

void ServerCore::onGreeting(int slot, const Fields& fields)
{
    ConnectionSlot& s = m_slots[slot];
    // Greeting is accepted in any state, so this check is what turns a second greeting into a
    // close.
    if (s.session.loginState != kConnected) {
        // Bare text, unframed; whether it gets out makes no difference, the connection closes.
        (void)m_network.write(slot, s2c::kRepeatedGreetingText);
        m_console.log(LogKind::Connections, LogIcon::Information, Text(texts::kRepeatedGreeting));
        CloseSlot(slot);
        return;
    }
    const QByteArray& versionText = fields[in::kText];
    const std::int64_t version = ReadInteger(versionText);
    // The version is read from the text as an integer; below the minimum, the session becomes
    // kRefused and gets the lowest accepted version.
    if (version >= m_settings.minClientVersion) {
        s.session.loginState = kGreeted;
        s.session.clientVersion = version;
        setRow(slot, QString(), Text(texts::kWaitingForLogin));
        m_console.log(LogKind::Connections, LogIcon::Information,
                      texts::ViaTransport(texts::ClientConnected(version, s.session.ipAddress), s.session.transport));
        SendDATA(slot, msg::Build(s2c::Greeting, {ShortVersionText()}));
    } else {
        m_console.log(LogKind::Connections, LogIcon::Information, texts::OldVersion(versionText));
        // Refused sessions stay open, but every login command then fails the state check and
        // closes them.
        s.session.loginState = kRefused;
        SendDATA(slot, msg::Build(s2c::OldVersion, {NumberText(m_settings.minClientVersion)}));
    }
}

void ServerCore::onUser(int slot, const Fields& fields)
{
    ConnectionSlot& s = m_slots[slot];
    // The state moves on even for a short record, so PASS is accepted next though no reply was
    // sent.
    s.session.loginState = kUserReceived;
    // Stored as received, in order; a short record stops at its first missing field.
    const qsizetype count = fields.size();
    // Each field is stored only when every field before it came too, e.g. a record ending after
    // the age keeps nickname, away and age.
    if (count > in::User::nickname)
        s.profile.nickname = fields[in::User::nickname];
    if (count > in::User::away)
        s.profile.awayFlag = ReadInt32(fields[in::User::away]);
    if (count > in::User::age)
        s.profile.age = ReadInt32(fields[in::User::age]);
    if (count > in::User::gender)
        s.profile.gender = fields[in::User::gender];
    if (count > in::User::location)
        s.profile.location = fields[in::User::location];
    if (count > in::User::homepage)
        s.profile.homepage = fields[in::User::homepage];
    if (count > in::User::quote)
        s.profile.quote = fields[in::User::quote];
    else
        return; // a short record gets no reply
    s.standing.hasDrawn = false;
    setRow(slot, texts::Shown(s.profile.nickname), Text(texts::kAwaitingPassword));
    SendDATA(slot, msg::Build(s2c::UserOk, {NumberText(s.session.connectionId)}));
}

void ServerCore::onPass(int slot, const Fields& fields)
{
    ConnectionSlot& s = m_slots[slot];
    // With no room password set, any PASS logs the session in.
    if (!m_settings.roomPassword.isEmpty()) {
        // Failures count per address; an address that keeps guessing is shut
        // out for a while, whatever it sends then. The password is never logged.
        const std::int64_t now = m_timers.now();
        if (m_passwords.isLockedOut(s.session.addressKey, now)) {
            m_console.log(LogKind::Connections, LogIcon::Error, texts::LoginLockedOut(s.session.rowName, s.session.ipAddress));
            // The lockout notice is sent and the connection closed; if the send fails, the failing
            // mark closes it when the event ends.
            if (SendDATA(slot, msg::Build(s2c::ServerMsg, {texts::kTooManyWrongPasswords})))
                CloseSlot(slot);
            return;
        }
        if (!SamePassword(fields[in::kText], m_settings.roomPassword)) {
            m_console.log(LogKind::Connections, LogIcon::Error, texts::WrongPassword(s.session.rowName, s.session.ipAddress));
            // The lockout is logged when recordFailure returns true for this failure.
            if (m_passwords.recordFailure(s.session.addressKey, now))
                m_console.log(LogKind::Connections, LogIcon::Error, texts::PasswordLockout(s.session.addressKey));
            CloseSlot(slot);
            return;
        }
    }
    // The login deadline stops mattering once logged in, so its timer is retired.
    retireTimer(s.tmrLogin);
    s.session.loginState = kLoggedIn;
    setRow(slot, QString(), Text(texts::kAwaitingUserList));
    // Built before the sends below, from the profile as stored now.
    const QByteArray join =
        msg::Build(s2c::Join, {NumberText(s.session.connectionId), s.profile.nickname, NumberText(s.profile.awayFlag)});
    if (!SendDATA(slot, msg::Build(s2c::PassOk, {m_settings.motd, m_settings.serverName, "-", "1", "10"})))
        return;
    // A fresh token for each login, offered in the extension frame and kept on the session for a
    // later rejoin.
    s.session.rejoinToken = NewRejoinToken();
    if (!SendDATA(slot, msg::Build(s2c::ExtOffer, {ext::Encode(extensionOffer(s))})))
        return;
    // The other players hear of the join only after both replies to the new player were sent.
    BroadcastFrame(join, slot);
    // Back within minutes of a dropped connection of a client that took no
    // token: the score and turn return to the same address and nickname.
    if (const auto standing = m_rejoin.takeByAddress(s.session.addressKey, s.profile.nickname))
        restoreStanding(slot, *standing);
}

ext::Entries ServerCore::extensionOffer(const ConnectionSlot& s) const
{
    // Rejoin is always offered; word choice only for more than one choice, and close guesses only
    // when enabled.
    ext::Entries offer{{ext::Extension::Rejoin, s.session.rejoinToken}};
    if (m_settings.wordChoices > 1)
        offer.append({ext::Extension::WordChoice, NumberText(m_settings.wordChoices)});
    if (m_settings.closeGuesses)
        offer.append({ext::Extension::CloseGuess, {}});
    // The server's round length and hints, for the setup to start from.
    const RoundTimes& times = m_settings.roundTimes;
    // Round time in whole seconds and the hint count: 90000 ms with 3 hints gives "90,3".
    offer.append({ext::Extension::RoundTimes, NumberText(times.roundMs / 1000) + ',' + NumberText(times.hints)});
    return offer;
}

void ServerCore::onExtAccept(int slot, const Fields& fields)
{
    ConnectionSlot& s = m_slots[slot];
    // Only the first answer counts; later ones are ignored.
    if (s.session.answeredOffer)
        return; // the offer is answered once
    s.session.answeredOffer = true;
    const ext::Entries accepted = ext::Decode(fields[in::kText]);
    // Accepted entries are kept only if the server offers them now, so a client cannot switch on
    // unoffered extensions.
    const ext::Entries offered = extensionOffer(s);
    for (const ext::Entry& entry : accepted) {
        if (ext::FindEntry(offered, entry.extension))
            s.session.extensions.add(entry.extension);
    }
    const ext::Entry* rejoin = ext::FindEntry(accepted, ext::Extension::Rejoin);
    if (!rejoin)
        return;
    // Taking the extension with an empty value still marks the client as token-only for what
    // CloseSlot keeps.
    s.session.tookRejoin = true;
    if (rejoin->value.isEmpty())
        return;
    // The player's old connection may still be open here: a client notices a
    // dead network long before the keep-alive does. It is the same player,
    // so that connection counts as dropped now.
    for (int old = 1; old <= m_slots.size(); ++old) {
        // The close runs before the token lookup below, so the old connection's standing is saved
        // under the token and then taken here.
        if (old != slot && !m_slots[old].isFree() && m_slots[old].session.rejoinToken == rejoin->value) {
            m_slots[old].session.quitReason = texts::kReconnected;
            CloseSlot(old);
        }
    }
    if (const auto standing = m_rejoin.takeByToken(rejoin->value))
        restoreStanding(slot, *standing);
}

std::vector<GameRoom::Player> ServerCore::players()
{
    // Logged-in players only, in slot order.
    std::vector<Player> loggedIn;
    for (int slot = 1; slot <= m_slots.size(); ++slot) {
        if (m_slots[slot].isLoggedIn())
            loggedIn.push_back(player(slot));
    }
    return loggedIn;
}

GameRoom::Player ServerCore::player(int slot)
{
    ConnectionSlot& s = m_slots[slot];
    // Any nonzero away flag counts as away.
    return {slot,       s.session.connectionId, s.profile.nickname, s.profile.awayFlag != 0,
            s.standing, s.session.extensions,   s.session.gameTimes};
}

void ServerCore::restoreStanding(int slot, const Standing& standing)
{
    // Given to a new login only, never added to a standing it already has.
    ConnectionSlot& s = m_slots[slot];
    // Replaces the slot's standing entirely.
    s.standing = standing;
    BroadcastFrame(
        msg::Build(s2c::PointsChg, {NumberText(s.session.connectionId), NumberText(s.standing.score())}), -1);
}

QByteArray ServerCore::NewRejoinToken()
{
    // Random, so that nobody can claim another's standing by guessing it.
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    // 128 random bits, written as 32 hex characters.
    return QByteArray(reinterpret_cast<const char*>(words.data()), sizeof words).toHex();
}

void ServerCore::onUserListRequest(int slot, const Fields&)
{
    msg::GroupFrames list(s2c::UList);
    for (int i = 1; i <= m_slots.size(); ++i) {
        const ConnectionSlot& s = m_slots[i];
        if (!s.isLoggedIn())
            continue;
        // Each nickname is cut to the listed length before any prefix.
        QByteArrayView nickname =
            QByteArrayView(s.profile.nickname).first(std::min<qsizetype>(s.profile.nickname.size(), s2c::kListedNickname));
        QByteArray adminNickname;
        // adminNickname holds the prefixed bytes so the view stays valid until the entry is added.
        if (s.session.isAdmin)
            nickname = adminNickname = QByteArray("@").append(nickname);
        list.add({NumberChars(s.session.connectionId).view(), nickname, NumberChars(s.profile.awayFlag).view(),
                  NumberChars(s.standing.score()).view()});
    }
    // The list goes out in grouped frames; the first failed send stops the rest, and the slot
    // closes when the event ends.
    for (const QByteArray& frame : list.take()) {
        if (!SendDATA(slot, frame))
            return;
    }
    if (!SendDATA(slot, msg::Build(s2c::UListEnd)))
        return;
    setRow(slot, QString(), Text(texts::kLoginSuccessful));
    // Only a complete list is followed by the game state and the login row update.
    m_game->sendGameRunning(slot);
    // Then the picture as it stands, once per connection.
    if (m_slots[slot].session.pictureSent)
        return;
    // Marked before sending, so a second list request never gets the picture again.
    m_slots[slot].session.pictureSent = true;
    for (const QByteArray& frame : m_drawing.forNewcomer()) {
        if (!SendDATA(slot, frame))
            return;
    }
}

void ServerCore::onPong(int slot, const Fields&)
{
    // A pong clears the pending ping and gives the peer a full interval before the next one.
    m_slots[slot].session.pingPending = 0;
    RestartPingTimer(slot, kPingIntervalMs);
}

// Accepted in any state and unpaced; it changes nothing, not even the keep-alive.
void ServerCore::onNop(int, const Fields&) {}

void ServerCore::onGetWordLists(int slot, const Fields&)
{
    m_game->onGetWordLists(slot);
}

void ServerCore::onStartGame(int slot, const Fields& fields)
{
    m_game->onStartGame(slot, fields);
}

void ServerCore::onSkipWord(int slot, const Fields&)
{
    m_game->onSkipWord(slot);
}

void ServerCore::onChooseWord(int slot, const Fields& fields)
{
    // Only the text field reaches the engine.
    m_game->onChooseWord(slot, fields[in::kText]);
}

void ServerCore::onGameTimes(int slot, const Fields& fields)
{
    m_game->onGameTimes(slot, fields);
}

// ---- operator -------------------------------------------------------------------------

void ServerCore::messageUser(std::int32_t connectionId, const QByteArray& text)
{
    EventScope scope(*this);
    // Blank text is not sent; an unknown connection ID gets nothing either.
    if (text.trimmed().isEmpty())
        return;
    // slotOf gives 0 for an ID with no slot, which skips the send.
    if (const int slot = slotOf(connectionId))
        SendDATA(slot, msg::Build(s2c::ServerMsg, {text}));
}

void ServerCore::messageAll(const QByteArray& text)
{
    EventScope scope(*this);
    // Sent to every logged-in player; blank text is ignored.
    if (!text.trimmed().isEmpty())
        BroadcastFrame(msg::Build(s2c::ServerMsg, {text}), -1);
}

void ServerCore::kickUser(std::int32_t connectionId, const QByteArray& reason)
{
    EventScope scope(*this);
    const int slot = slotOf(connectionId);
    // Nothing happens for an unknown connection or a blank reason.
    if (slot == 0 || reason.trimmed().isEmpty())
        return;
    // The reason is cut to what the KICK frame's text field can hold, and the same cut text is
    // used in every message below.
    const QByteArray cut = msg::Cut(s2c::KickOp, s2c::field::kText, reason);
    ConnectionSlot& s = m_slots[slot];
    // The slot stays open here, but kRefused makes its next logged-in command fail the state check
    // and close it, and the stored reason is what that close reports.
    s.session.loginState = kRefused;
    s.session.quitReason = texts::kKickedByOperator + cut;
    // Every logged-in player, the kicked one included, sees the notice before the kicked client
    // gets its own frame.
    BroadcastFrame(msg::Build(s2c::Notice, {s.profile.nickname + texts::kKickedBySeverOperator + cut}), -1);
    SendDATA(slot, msg::Build(s2c::KickOp, {cut}));
}

void ServerCore::quit()
{
    EventScope scope(*this);
    // Only announces the close to every logged-in player; no connection is closed here.
    BroadcastFrame(msg::Build(s2c::ServerQuit, {texts::kServerHasBeenClosed}), -1);
}

} // namespace dv
