/*
 * Answers the server's login messages in turn, each handler sending the next request: the greeting
 * gets the user record from the profile, the user id gets the no-password marker, and the password
 * acceptance gets a player-list request. The message of the day and the room labels arrive with
 * the password acceptance. The message is kept until the list ends, which shows it, clears the pad
 * and moves the panel into the room. The extension offer is answered from rejoin tokens stored
 * under m_host, so SetHost should name the host before that offer arrives.
 */
#include "client/core/LoginFlow.h"

#include "client/core/Chat.h"
#include "client/core/ClientState.h"
#include "client/core/ClientTexts.h"
#include "client/core/ControlPanel.h"
#include "client/core/GameExtras.h"
#include "client/core/LineText.h"
#include "client/core/PadLink.h"
#include "client/core/ServerLink.h"

#include "shared/Extensions.h"
#include "shared/Numbers.h"

namespace dv::client {

using namespace msg;
namespace t = text;
namespace in = s2c::field;
using namespace linetext;

LoginFlow::LoginFlow(ServerLink& link, ControlPanel& panel, ClientState& state, Chat& chat, PadLink& padLink,
                     GameExtras& extras, ClientView& view)
    : m_link(link), m_panel(panel), m_state(state), m_chat(chat), m_padLink(padLink), m_extras(extras),
      m_view(view)
{
}

void LoginFlow::AddRoutes(MessageRoutes& routes)
{
    // Each route captures this object, so the flow has to outlive the routes table.
    routes.Add(s2c::Greeting, this, &LoginFlow::HandleServerGreeting);
    routes.Add(s2c::UserOk, this, &LoginFlow::HandleUserOk);
    routes.Add(s2c::PassOk, this, &LoginFlow::HandlePassOk);
    routes.Add(s2c::ExtOffer, this, &LoginFlow::HandleExtOffer);
    routes.Add(s2c::UListEnd, this, &LoginFlow::FinishLogin);
}

void LoginFlow::HandleServerGreeting(const Fields&)
{
    const Profile& p = m_state.profile();
    // The auto-skip checkbox travels as "1" or "0" and the age as text, between the nickname and
    // the rest of the profile.
    m_link.Send(
        Build(c2s::User, {p.profileNickname, m_state.autoSkipGoChecked() ? "1" : "0", AgeText(p.profileAge),
                          p.profileGender, p.profileLocation, p.profileHomepage, p.profileQuote}));
}

void LoginFlow::HandleUserOk(const Fields& fields)
{
    // The id is stored before the password is sent, so it is already known when the password is
    // accepted.
    m_state.SetMyUserId(ReadInt32(fields[in::UserOk::id]));
    m_chat.AddChatLine(S(t::kSystem), S(t::kSendingPassword), colour::kBlack);
    m_link.Send(Build(c2s::Pass, {c2s::kNoPassword}));
}

void LoginFlow::HandlePassOk(const Fields& fields)
{
    // Kept only; FinishLogin shows it once the player list has ended.
    m_serverMotd = fields[in::PassOk::motd];
    RoomLabels& labels = m_panel.labels;
    labels.labRoomName = fields[in::PassOk::server];
    labels.labWord = fields[in::PassOk::word];
    // Round "3" and rounds "10" give "3", then kRoundsOf, then "10".
    labels.labRounds = fields[in::PassOk::round] + t::kRoundsOf + fields[in::PassOk::rounds];
    // One notification after all three labels are set.
    m_panel.Changed();
    m_chat.AddChatLine(S(t::kSystem), S(t::kRequestingUserList), colour::kBlack);
    m_link.Send(Build(c2s::UListReq));
}

void LoginFlow::HandleExtOffer(const Fields& fields)
{
    // The answer names what this client supports of the offer, once.
    const ext::Entries offer = ext::Decode(fields[in::kText]);
    ext::Entries answer;
    if (const ext::Entry* rejoin = ext::FindEntry(offer, ext::Extension::Rejoin)) {
        // The token sent is the one this host offered last time, empty on a first visit since
        // QHash::value yields an empty array. The new token is stored only afterwards, for the
        // next login.
        answer.append({ext::Extension::Rejoin, m_rejoinTokens.value(m_host)});
        m_rejoinTokens.insert(m_host, rejoin->value);
    }
    // The game extras see the offer and the answer before it is encoded and sent.
    m_extras.AnswerOffer(offer, answer);
    m_link.Send(Build(c2s::ExtAccept, {ext::Encode(answer)}));
}

void LoginFlow::FinishLogin(const Fields&)
{
    m_chat.AddChatLine(S(t::kServer), S(t::kMotd) + W(m_serverMotd), colour::kMagenta);
    m_padLink.ClearPad();
    ControlStates& controls = m_panel.controls;
    controls.chkAutoSkipGo = true;
    controls.mLOADIMAGE = false;
    controls.mDISCONNECT = true;
    // Everything is set before the single Changed call, so the panel sees the room state at once.
    m_panel.phase = ConnectionPhase::InRoom;
    m_panel.Changed();
    m_view.focusChatInput();
}

} // namespace dv::client
