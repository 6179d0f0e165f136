/*
 * Turns chat-related server messages into coloured transcript lines. AddRoutes binds six message
 * kinds to handlers on this object. Handlers that name players look the ids up in the player list
 * first. FloatChatBar and DockChatBar keep a flag that decides when the bar players' colours are
 * held.
 */
#include "client/core/Chat.h"

#include "client/core/ClientTexts.h"
#include "client/core/LineText.h"
#include "client/core/PlayerList.h"
#include "client/core/PlayerListModel.h"
#include "client/core/ServerLink.h"

#include "shared/Numbers.h"

namespace dv::client {

using namespace msg;
namespace t = text;
namespace in = s2c::field;
using namespace linetext;

Chat::Chat(ServerLink& link, const PlayerList& players, HeldColoursView& barPlayers)
    : m_link(link), m_players(players), m_barPlayers(barPlayers)
{
}

void Chat::AddRoutes(MessageRoutes& routes)
{
    routes.Add(s2c::Say, this, &Chat::HandleSay);
    routes.Add(s2c::UserAction, this, &Chat::HandleUserAction);
    routes.Add(s2c::KickInfo, this, &Chat::HandleKickInfo);
    routes.Add(s2c::Notice, this, &Chat::HandleNotice);
    routes.Add(s2c::ServerMsg, this, &Chat::HandleServerMessageText);
    routes.Add(s2c::KickOp, this, &Chat::HandleKickOp);
}

void Chat::AddChatLine(const QString& speaker, const QString& message, const QColor& colour, ChatForm form)
{
    m_transcript.AddChatLine(speaker, message, colour, form);
}

void Chat::FloatChatBar()
{
    // Floating is idempotent: HoldColours runs only on the first float after a dock, not on
    // repeated calls.
    if (m_chatBarFloats)
        return;
    m_chatBarFloats = true;
    m_barPlayers.HoldColours();
}

void Chat::DockChatBar()
{
    m_chatBarFloats = false;
}

void Chat::HandleSay(const Fields& fields)
{
    // A say from an id the player list cannot name is dropped, not shown without a speaker.
    if (const auto speaker = m_players.Text(ReadInt32(fields[in::Say::id])))
        AddChatLine(W(*speaker), W(fields[in::Say::text]), colour::kBlack);
}

void Chat::HandleUserAction(const Fields& fields)
{
    if (const auto actor = m_players.Text(ReadInt32(fields[in::UserAction::id])))
        AddChatLine(S(t::kSystem),
                    S(t::kActionPrefix) + W(*actor) + QLatin1Char(' ') + W(fields[in::UserAction::text]),
                    colour::kBlue, ChatForm::Plain);
}

void Chat::HandleKickInfo(const Fields& fields)
{
    const auto kicker = m_players.Text(ReadInt32(fields[in::KickInfo::admin]));
    const auto kicked = m_players.Text(ReadInt32(fields[in::KickInfo::kicked]));
    // Both ids must resolve; if either the admin or the kicked player is unknown, no line is
    // added.
    if (kicker && kicked)
        AddChatLine(S(t::kSystem),
                    W(*kicker) + S(t::kHasKicked) + W(*kicked) + QStringLiteral(": ") +
                        W(fields[in::KickInfo::reason]),
                    colour::kBlue);
}

void Chat::HandleNotice(const Fields& fields)
{
    AddChatLine(S(t::kSystem), W(fields[in::Notice::text]), colour::kRed);
}

void Chat::HandleServerMessageText(const Fields& fields)
{
    AddChatLine(S(t::kAdmin), W(fields[in::kText]), colour::kMagenta);
}

void Chat::HandleKickOp(const Fields& fields)
{
    AddChatLine(S(t::kSystem), S(t::kKickedByOperator) + W(fields[in::kText]), colour::kRed);
    // Once the operator's kick is shown, a NOP frame carrying the single field "NOP" goes back
    // over the link.
    m_link.Send(Build(c2s::Nop, {"NOP"}));
}

} // namespace dv::client
