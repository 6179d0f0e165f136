#pragma once
// The values the server runs with. The console reads the three texts and the
// room password ("Information" section), the limits ("Limits") and the game
// ("Game") from Server.ini at start-up and on "Reload Settings" and hands a
// fresh ServerSettings to ServerCore::setSettings. The rest are fixed values
// of the program; a reload sets them again (to the same values), so they
// live here beside the texts.

#include "shared/Constants.h"
#include "server/core/FloodControl.h"
#include "server/core/RoundTimes.h"

#include <QByteArray>
#include <QList>
#include <cstdint>

namespace dv {

struct ServerSettings {
    // Read from the settings file (wire text, 8-bit).
    QByteArray serverName = "Doodlevox Server!";
    QByteArray motd = DefaultMotd();
    QByteArray denyMessage = "The server is currently offline, please try again later!";
    QByteArray roomPassword; // empty: every password is accepted

    // Limits and pacing, section "Limits"; 0 sets no limit.
    int loginDeadlineMs = 60000;     // accept to logged in, then closed
    int maxConnections = 256;        // open connections in all
    int maxConnectionsPerAddress = 16;
    // New connections an address may open: a burst, then a rate a second;
    // the rest are refused as if the server were full.
    PaceLimit connectionPace{1, 10};
    // The per-address limits count an IPv6 peer by its network of this many
    // leading bits (one host usually holds a whole /64); IPv4 by its address.
    int ipv6PrefixBits = 64;
    // Peers exempt from the per-address limits and from pacing (the
    // operator's own bots and benchmarks): addresses or networks
    // ("127.0.0.0/8"); other loopback addresses are not exempt.
    QList<QByteArray> exemptAddresses = {"127.0.0.1"};
    // Chat and game commands are paced per connection; drawing per address,
    // by frames and by the bytes relayed for them, so that more connections
    // from one address do not make more drawing for the others to read.
    PaceLimit chatPace{5, 20};        // chat and every other room command
    PaceLimit drawingPace{500, 2000}; // drawing commands
    PaceLimit drawingBytesPace{20000, 80000}; // bytes of relayed drawing
    PaceLimit gamePace{0.5, 3};       // "STARTGAME"

    // The game, section "Game". A game set up by a client that can choose
    // its round length and hints runs on those instead (RoundTimes).
    RoundTimes roundTimes;
    // Words the artist chooses from (WordChoice); 1: the word is dealt.
    int wordChoices = 3;
    // A wrong guess one edit from the word is told to its guesser.
    bool closeGuesses = true;

    // Fixed values.
    std::int64_t minClientVersion = kMinClientVersion;
    int roundPauseMs = 3000;    // round end to the end-of-game check, and on to the next round
    int gameOverPauseMs = 8000; // winner to the first round of the next game
    int scorePoolStart = 200;
    int firstFinderBonus = 20;
    int skipPenalty = 15;

    // "Doodlevox Server v0.99, enjoy your stay."
    static QByteArray DefaultMotd();
};

// Settings file keys, section "Information".
inline constexpr char kSettingsSection[] = "Information";
inline constexpr char kKeyServerName[] = "Server Name";
inline constexpr char kKeyMotd[] = "MOTD";
inline constexpr char kKeyDenyMessage[] = "Deny Message";
inline constexpr char kKeyRoomPassword[] = "Room Password";

// Section "Limits": times in seconds, rates in frames (or bytes) a second
// (decimals allowed), addresses separated by commas or blanks; 0 sets no limit.
inline constexpr char kLimitsSection[] = "Limits";
inline constexpr char kKeyLoginDeadline[] = "Login Deadline";
inline constexpr char kKeyMaxConnections[] = "Max Connections";
inline constexpr char kKeyMaxConnectionsPerAddress[] = "Max Connections Per Address";
inline constexpr char kKeyExemptAddresses[] = "Exempt Addresses";
inline constexpr char kKeyConnectionRate[] = "Connection Rate";
inline constexpr char kKeyConnectionBurst[] = "Connection Burst";
inline constexpr char kKeyIPv6PrefixLength[] = "IPv6 Prefix Length";
inline constexpr char kKeyChatRate[] = "Chat Rate";
inline constexpr char kKeyChatBurst[] = "Chat Burst";
inline constexpr char kKeyDrawingRate[] = "Drawing Rate";
inline constexpr char kKeyDrawingBurst[] = "Drawing Burst";
inline constexpr char kKeyDrawingBytesRate[] = "Drawing Bytes Rate";
inline constexpr char kKeyDrawingBytesBurst[] = "Drawing Bytes Burst";
inline constexpr char kKeyGameRate[] = "Game Command Rate";
inline constexpr char kKeyGameBurst[] = "Game Command Burst";

// Section "Game": times in seconds; numbers out of range are held to it.
inline constexpr char kGameSection[] = "Game";
inline constexpr char kKeyRoundTime[] = "Round Time";
inline constexpr char kKeyHints[] = "Hints";
inline constexpr char kKeyHintInterval[] = "Hint Interval";
inline constexpr char kKeyWordChoices[] = "Word Choices";
inline constexpr char kKeyCloseGuesses[] = "Close Guesses"; // 1 (on) or 0 (off)

} // namespace dv
