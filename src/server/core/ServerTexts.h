#pragma once
// The server's own texts: log lines, console status texts and the texts it
// sends. Used exactly as they stand.

#include "server/core/ServerEffects.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>

namespace dv::texts {

// Console rows.
inline constexpr char kUnknownUser[] = "Unknown User";
inline constexpr char kConnecting[] = "Connecting...";
inline constexpr char kWaitingForLogin[] = "Connected, waiting for login info...";
inline constexpr char kAwaitingPassword[] = "Awaiting password...";
inline constexpr char kAwaitingUserList[] = "Awaiting UserList request...";
inline constexpr char kLoginSuccessful[] = "The login sequence was successful.";
inline constexpr char kNicknameChanged[] = "User has changed nickname.";
inline constexpr char kProfileChanged[] = "Has changed their profile information.";
inline constexpr char kRequestedUserInfo[] = "Requested UserInfo for: ";
inline constexpr char kStartedGame[] = "Has started the game...";
inline constexpr char kSkippedWord[] = "Has skipped the current word.";
inline constexpr char kMasterSocketName[] = "Master Socket - ";
inline constexpr char kListening[] = "Listening for connections...";

// Quit reasons announced with "PART".
inline constexpr char kServerClosedConnection[] = "Server closed connection";
inline constexpr char kPingTimeout[] = "Ping timeout";
inline constexpr char kReconnected[] = "Reconnected";
inline constexpr char kKickedByOperator[] = "Kicked by the server operator: ";

// Connection log.
inline constexpr char kRepeatedGreeting[] =
    "A non-Doodlevox client attempted a connection. The connection was forced closed by Doodlevox Server.";
inline constexpr char kMasterSocketReady[] = "Master socket ready and waiting for incoming connections...";

// Listener states (general panel and log).
inline constexpr char kNowOnline[] = "Server is now online. Future connections will be accepted.";
inline constexpr char kSetDenyMessage[] = "Please set the Deny message...";
inline constexpr char kTakenOffline[] = "Server has been taken offline. Future connections will be ignored.";
inline constexpr char kDenyMode[] =
    "Server has been placed in Deny mode. Clients will be given the message and then disconnected.";
inline constexpr char kDenyCancelled[] = "Deny mode cancelled, server is back in online mode.";

// Sent to players.
inline constexpr char kKickedBySeverOperator[] = " has been kicked by the sever operator: ";
inline constexpr char kServerHasBeenClosed[] = "Server has been closed.";
inline constexpr char kArtistLeft[] = "Artist has left the room, a new one will be selected.";
inline constexpr char kStartGameNeedsFields[] = "The game was not started: the game setup is incomplete.";
inline constexpr char kStartGameNeedsLists[] =
    "The game was not started: none of the chosen word lists is on this server.";

// Sent with "SERVERMSG" to connections the limits turn away.
inline constexpr char kServerFull[] = "The server is full, please try again later.";
inline constexpr char kTooManyFromAddress[] =
    "There are too many connections from your address, please try again later.";
inline constexpr char kTooManyWrongPasswords[] =
    "Too many wrong passwords came from your address, please try again in a minute.";

// Word-list scan failure box.
inline constexpr char kScanTitle[] = "ScanWordlist()";

// Text a peer chose (a nickname, a frame, a reason) as it goes into a log or
// status line: at most kMaxShownPeerText characters, a cut one ending in "…".
// A peer must not make each line it causes longer than what it sent, or a
// long nickname and a stream of one-byte frames would fill the console.
inline constexpr qsizetype kMaxShownPeerText = 512;
QString Shown(QByteArrayView peerText);
// One of the texts above, for a console cell or a log line.
inline QString Text(const char* text)
{
    return QString::fromLatin1(text);
}

QString SendError(int slot, const SocketError& error);
// A broadcast could not be written to this player (its unread output passed
// its bound, say); it is closed when the event ends.
QString WriteFailed(const QString& name, const SocketError& error);
QString SocketErrorLine(int slot, const SocketError& error);
QString MasterSocketError(const SocketError& error);
QString ConnectionClosed(const QString& name, const QByteArray& reason);
QString ClientConnected(std::int64_t version, const QString& ipAddress);
// A row status or log line of a connection, naming a browser's transport.
QString ViaTransport(const QString& text, Transport transport);
QString OldVersion(const QByteArray& data);
QString UnknownData(const QByteArray& nickname, const QByteArray& frame);
QString ReceiveOverflow(const QByteArray& nickname, qsizetype bound);
QString ConnectionDenied(const QString& ipAddress);
// unlogged: refusals since the last line that went unlogged.
QString ConnectionRefused(const QString& ipAddress, const char* reason, int unlogged);
QString LoginDeadlinePassed(const QString& name, const QString& ipAddress, int seconds);
QString WrongPassword(const QString& name, const QString& ipAddress);
QString PasswordLockout(const QString& ipAddress);
QString LoginLockedOut(const QString& name, const QString& ipAddress);
// Drawing from players other than the artist during a round, not relayed.
QString OffTurnDrawing(int frames, int players);
// A game's end: every player in the room with its final score.
struct FinalScore {
    QByteArray nickname;
    std::int32_t id;
    std::int32_t score;
};
QString GameOver(const QList<FinalScore>& scores);
QString ChatLine(const QByteArray& nickname, const QByteArray& text);
QString ScanFailed(int number, const QString& description);
// "NOTICE" when no chosen word list gives a word: names the lists.
QByteArray NoWordFrom(const QList<QByteArray>& lists);
// "#007" for slot 7.
QString SlotText(int slot);

} // namespace dv::texts
