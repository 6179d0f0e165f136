#pragma once
// The room: its players (plain data, PlayerList), who administers it, who
// draws, and the game as this player follows it. Room.cpp keeps the players
// and the admin; GameMessages.cpp the game: the artist, rounds, words, hints,
// scores, the game button, "Auto-Skip Go" and the game setup's word lists.
// A message that names a connection id the player list does not hold
// changes nothing and writes no line.

#include "client/core/MessageRoutes.h"

#include <QByteArray>

#include <cstdint>

namespace dv::client {

class Chat;
class ClientState;
class ClientView;
class ControlPanel;
class PadLink;
class PlayerList;
class Podium;
class ServerLink;

class Room {
public:
    Room(ServerLink& link, ControlPanel& panel, ClientState& state, Chat& chat, PadLink& padLink,
         PlayerList& players, Podium& podium, ClientView& view);

    void AddRoutes(MessageRoutes& routes);

    std::int32_t adminUserId() const { return m_adminUserId; }
    std::int32_t artistUserId() const { return m_artistUserId; }
    // The name of the last artist named, even one who has left since.
    const QByteArray& artistName() const { return m_artistName; }

    // ---- player-list commands ----
    void RequestUserInfo(std::int32_t id);
    // Sends the kick with the reason cut to 64; a blank reason sends nothing.
    void KickUser(std::int32_t id, const QByteArray& reason);
    // "/nick" changed this player's name as the room shows it: the admin
    // label follows when this player administers the room.
    void OwnNicknameChanged(const QByteArray& shown);

    // ---- game controls ----
    // The game button: skips the word while it reads "Skip Word!"; otherwise
    // true, and the window opens the game setup. Nothing happens (false)
    // while it is disabled.
    bool GameButtonClicked();
    // The player clicked "Auto-Skip Go" (a change made by the program is not
    // a click): the own entry bold when unchecked, then "AWAY".
    void AutoSkipGoClicked(bool checked);
    // Asked by the game-setup dialog as it loads; closed by the dialog as it
    // closes (Cancel, Start Game). Only the answer to the open request
    // reaches the view: the rest of a closed request's answer, and anything
    // nobody asked for, is dropped.
    void RequestWordLists();
    void CloseWordListRequest();
    // The connection closed: no answer to a word-list request will come.
    void ForgetWordListRequests();

    // The artist (0: nobody): the pad and the chat inputs switched for this
    // player's part in the round.
    void SetArtist(std::int32_t id);

private:
    // room (Room.cpp)
    void AddUserListChunk(const Fields&);
    void AddJoinedUser(const Fields&);
    void HandlePart(const Fields&);
    void HandleAway(const Fields&);
    void HandleNickChange(const Fields&);
    void HandleUserInfo(const Fields&);
    void HandleAdmin(const Fields&);
    void EnterPracticeMode();
    void SetAdminLabel(const QByteArray& name);
    QByteArray ListText(std::int32_t id) const;
    // game (GameMessages.cpp)
    void AddGameRoutes(MessageRoutes& routes);
    void HandleGameRunning(const Fields&);
    void HandleGameIsBeingSetUp(const Fields&);
    void HandleNewRound(const Fields&);
    void HandleNewArtist(const Fields&);
    void HandleNewWord(const Fields&);
    void HandleHint(const Fields&);
    void HandleWordFound(const Fields&);
    void HandlePointsChange(const Fields&);
    void HandleResetScores(const Fields&);
    void HandleWordSkipped(const Fields&);
    void HandleEndOfRound(const Fields&);
    void HandleWinner(const Fields&);
    void HandleNoWordLists(const Fields&);
    void AddWordlistNames(const Fields&);
    void HandleWordListEnd(const Fields&);
    // Whether this part of an answer to "GETWORDLISTS" is for the open
    // request; `ends` for "WORDLISTEND" and "NOWORDLISTS".
    bool TakeWordListAnswer(bool ends);
    // The artist's entry green, the pad cleared, the controls switched.
    void MarkArtist(std::int32_t id);

    ServerLink& m_link;
    ControlPanel& m_panel;
    ClientState& m_state;
    Chat& m_chat;
    PadLink& m_padLink;
    PlayerList& m_players;
    Podium& m_podium;
    ClientView& m_view;
    std::int32_t m_adminUserId = 0;
    std::int32_t m_artistUserId = 0;
    QByteArray m_artistName;
    // The server answers every "GETWORDLISTS" in turn, each answer ended by
    // "WORDLISTEND" or "NOWORDLISTS": the answers still to come for closed
    // requests, then whether the open request's answer is still to come.
    int m_closedWordListRequests = 0;
    bool m_wordListRequestOpen = false;
};

} // namespace dv::client
