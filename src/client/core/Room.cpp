/*
 * Handles the room's server messages: AddRoutes binds each message to a handler that updates the
 * player list, the admin and control-panel state and the chat log. The admin id is kept here and
 * the admin label is refreshed through SetAdminLabel whenever that player is named or renamed. The
 * player count after a list chunk, a join or a part decides practice mode, whether a game can be
 * started, and the reset of the game controls.
 */
#include "client/core/Room.h"

#include "client/core/Chat.h"
#include "client/core/ClientState.h"
#include "client/core/ClientTexts.h"
#include "client/core/ControlPanel.h"
#include "client/core/LineText.h"
#include "client/core/PadLink.h"
#include "client/core/PlayerList.h"
#include "client/core/ServerLink.h"

#include "shared/Numbers.h"

namespace dv::client {

using namespace msg;
namespace t = text;
namespace in = s2c::field;
using namespace linetext;

namespace {
// Blanks (spaces) trimmed at both ends.
QByteArray TrimBlanks(QByteArray text)
{
    // Only spaces are trimmed; tabs and other whitespace stay.
    while (text.startsWith(' '))
        text.remove(0, 1);
    while (text.endsWith(' '))
        text.chop(1);
    return text;
}

bool IsFlagZero(const QByteArray& flag)
{
    return ReadInteger(flag) == 0;
}
} // namespace

Room::Room(ServerLink& link, ControlPanel& panel, ClientState& state, Chat& chat, PadLink& padLink,
           PlayerList& players, Podium& podium, ClientView& view)
    : m_link(link), m_panel(panel), m_state(state), m_chat(chat), m_padLink(padLink), m_players(players),
      m_podium(podium), m_view(view)
{
}

void Room::AddRoutes(MessageRoutes& routes)
{
    routes.Add(s2c::UList, this, &Room::AddUserListChunk);
    routes.Add(s2c::Join, this, &Room::AddJoinedUser);
    routes.Add(s2c::Part, this, &Room::HandlePart);
    routes.Add(s2c::Away, this, &Room::HandleAway);
    routes.Add(s2c::NickChg, this, &Room::HandleNickChange);
    routes.Add(s2c::UserInfo, this, &Room::HandleUserInfo);
    routes.Add(s2c::Admin, this, &Room::HandleAdmin);
    AddGameRoutes(routes);
}

// ---- room messages ---------------------------------------------------------------------

QByteArray Room::ListText(std::int32_t id) const
{
    // An id the list does not hold reads as empty text.
    return m_players.Text(id).value_or(QByteArray());
}

void Room::AddUserListChunk(const Fields& fields)
{
    // Groups of id, name ("@" in front for the admin), away flag, score.
    using Group = in::UList;
    // Only whole groups are read: with groups of 4 and 10 fields, groups start at 0 and 4, and the
    // last 2 fields are ignored.
    for (qsizetype at = 0; at + Group::count <= fields.size(); at += Group::count) {
        const std::int32_t id = ReadInt32(fields[at + Group::id]);
        QByteArray name = fields[at + Group::nickname];
        // The '@' is stripped before the name enters the list, and that player becomes the admin
        // shown on the label.
        if (name.startsWith('@')) {
            name.remove(0, 1);
            m_panel.labels.labAdmin = name;
            m_adminUserId = id;
        }
        m_players.Add(id, name, ReadInteger(fields[at + Group::score]),
                      !IsFlagZero(fields[at + Group::away]));
    }
    // Checked after each chunk: a room holding only this player is practice mode; any other count
    // takes away the administrate control.
    if (m_players.Count() == 1)
        EnterPracticeMode();
    else
        m_panel.controls.mADMINISTRATE = false;
    m_panel.Changed();
}

void Room::EnterPracticeMode()
{
    m_panel.controls.mADMINISTRATE = true;
    m_panel.labels.labAdmin = m_state.nickname();
    m_adminUserId = m_state.myUserId();
    m_panel.controls.chkAutoSkipGo = true;
    m_panel.Changed();
    // The admin request goes out with this player's own nickname once the panel shows it as admin.
    m_link.Send(Build(c2s::Admin, {m_state.nickname()}));
    m_chat.AddChatLine(S(t::kSystem), S(t::kPractice), colour::kRed);
}

void Room::AddJoinedUser(const Fields& fields)
{
    const std::int32_t id = ReadInt32(fields[in::Join::id]);
    const QByteArray& nickname = fields[in::Join::nickname];
    // The joined line is written before Add, so it appears even when Add refuses the entry; the
    // sound and the start button follow only a successful Add.
    m_chat.AddChatLine(S(t::kSystem), S(t::kJoinedPrefix) + W(nickname) + S(t::kJoinedSuffix), colour::kBlue);
    if (!m_players.Add(id, nickname, 0, !IsFlagZero(fields[in::Join::away])))
        return;
    m_view.playSoundEvent(SoundEvent::Join);
    // Exactly two players: the join that makes a game possible turns the start button on and
    // green.
    if (m_players.Count() == 2) {
        m_panel.controls.cmdStartGameSkipGo = true;
        m_panel.controls.gameButtonColour = ButtonColour::Green;
    }
    m_panel.Changed();
}

void Room::HandlePart(const Fields& fields)
{
    const std::int32_t id = ReadInt32(fields[in::Part::id]);
    // The line is written even for an id the list does not hold.
    m_chat.AddChatLine(S(t::kServer),
                       W(ListText(id)) + S(t::kHasLeft) + W(fields[in::Part::reason]) + S(t::kHasLeftEnd),
                       colour::kBlue);
    m_players.Remove(id);
    // Fewer than two players left means no game can run, so the artist is cleared and the controls
    // are restored.
    if (m_players.Count() < 2) {
        // The server has stopped the game without a word: every control the
        // game switched off comes back, as after login.
        m_artistUserId = 0;
        m_panel.NewRole();
        ControlStates& controls = m_panel.controls;
        controls.gameButtonColour = ButtonColour::Face;
        controls.gameButtonCaption = t::kSetupGame;
        controls.cmdStartGameSkipGo = false;
        m_panel.SetDrawingControls(true);
        m_panel.SetChatInputs(true);
        m_panel.Changed();
        // The admin request is sent again, as in practice mode.
        m_link.Send(Build(c2s::Admin, {m_state.nickname()}));
    }
}

void Room::HandleAway(const Fields& fields)
{
    m_players.SetAway(ReadInt32(fields[in::Away::id]), !IsFlagZero(fields[in::Away::away]));
}

void Room::HandleNickChange(const Fields& fields)
{
    const std::int32_t id = ReadInt32(fields[in::NickChg::id]);
    const auto old = m_players.Text(id);
    // An unknown id writes no line and changes neither the list nor the label.
    if (!old)
        return;
    const QByteArray& nickname = fields[in::NickChg::nickname];
    m_chat.AddChatLine(S(t::kSystem),
                       S(t::kNickPrefix) + W(*old) + S(t::kNowKnownAs) + W(nickname) + QLatin1Char('.'),
                       colour::kBlue);
    m_players.SetText(id, nickname);
    // The admin label follows a rename of the admin.
    if (id == m_adminUserId)
        SetAdminLabel(nickname);
}

void Room::HandleUserInfo(const Fields& fields)
{
    // QList::first(n) needs at least n fields, so the message must carry the full count.
    m_view.showUserInfo(fields.first(in::UserInfo::count));
}

void Room::HandleAdmin(const Fields& fields)
{
    const std::int32_t id = ReadInt32(fields[in::Admin::id]);
    const auto name = m_players.Text(id);
    if (!name)
        return;
    m_chat.AddChatLine(S(t::kSystem), W(*name) + S(t::kMadeAdmin), colour::kBlue);
    m_adminUserId = id;
    SetAdminLabel(*name);
}

// ---- player-list commands ----------------------------------------------------------

void Room::RequestUserInfo(std::int32_t id)
{
    // Offline the request is dropped without a chat line.
    if (!m_link.IsConnected())
        return;
    m_chat.AddChatLine(S(t::kSystem), S(t::kGettingUserInfo), colour::kBlack);
    m_link.Send(Build(c2s::UserInfo, {NumberText(id)}));
}

void Room::KickUser(std::int32_t id, const QByteArray& reason)
{
    // The trimmed copy only decides whether the reason is blank; the reason is sent as given.
    if (!m_link.IsConnected() || TrimBlanks(reason).isEmpty())
        return;
    m_link.Send(Build(c2s::Kick, {NumberText(id), reason}));
}

void Room::OwnNicknameChanged(const QByteArray& shown)
{
    // Offline both ids are 0: that does not make us the admin of anything.
    if (m_state.myUserId() != 0 && m_state.myUserId() == m_adminUserId)
        SetAdminLabel(shown);
}

void Room::SetAdminLabel(const QByteArray& name)
{
    // Every change to the label is announced through the panel's Changed.
    m_panel.labels.labAdmin = name;
    m_panel.Changed();
}

} // namespace dv::client
