// The room commands of logged-in players: chat and actions, away and
// nickname changes, profile notes, leaving, the admin claim and kicks, user
// information, the drawing relay, and the log line for unknown data. Each is
// called by the dispatcher (ServerCore.cpp) once the sender's login state is
// checked and blank data dropped where the table says so.

#include "server/core/ServerCore.h"

#include "shared/Drawing.h"
#include "shared/Frame.h"
#include "server/core/GameEngine.h"
#include "shared/Messages.h"
#include "shared/Numbers.h"
#include "server/core/ServerTexts.h"
#include "shared/Text.h"

namespace dv {

namespace s2c = msg::s2c;
namespace in = msg::c2s::field;
using texts::Text;

void ServerCore::onSay(int slot, const Fields& fields)
{
    const QByteArray& text = fields[in::kText];
    const bool roundWasOpen = m_game->RoundOpen();
    if (roundWasOpen && m_game->CheckGuess(text, slot))
        return;
    const ConnectionSlot& s = m_slots[slot];
    const QString chatLine = roundWasOpen ? QString() : texts::ChatLine(s.profile.nickname, text);
    BroadcastFrame(msg::Build(s2c::Say, {NumberText(s.session.connectionId), text}), -1);
    if (roundWasOpen)
        m_game->wrongGuessRelayed(text, slot);
    else
        m_console.log(LogKind::Chat, LogIcon::Information, chatLine);
}

void ServerCore::onUserAction(int slot, const Fields& fields)
{
    BroadcastFrame(msg::Build(s2c::UserAction, {NumberText(m_slots[slot].session.connectionId), fields[in::kText]}),
                   slot);
}

void ServerCore::onAway(int slot, const Fields& fields)
{
    ConnectionSlot& s = m_slots[slot];
    const QByteArray& away = fields[in::kText];
    s.profile.awayFlag = ReadInt32(away);
    BroadcastFrame(msg::Build(s2c::Away, {NumberText(s.session.connectionId), away}), slot);
}

void ServerCore::onNickChange(int slot, const Fields& fields)
{
    ConnectionSlot& s = m_slots[slot];
    s.profile.nickname = fields[in::kText];
    setRow(slot, texts::Shown(s.profile.nickname), Text(texts::kNicknameChanged));
    BroadcastFrame(msg::Build(s2c::NickChg, {NumberText(s.session.connectionId), s.profile.nickname}), -1);
}

void ServerCore::onNewInfo(int slot, const Fields& fields)
{
    ConnectionSlot& s = m_slots[slot];
    setRow(slot, QString(), Text(texts::kProfileChanged));
    s.profile.infoText = fields[in::kText];
    BroadcastFrame(msg::Build(s2c::InfoChg, {NumberText(s.session.connectionId), s.profile.infoText}), -1);
}

void ServerCore::onPart(int slot, const Fields& fields)
{
    m_slots[slot].session.leftOnPurpose = true;
    m_slots[slot].session.quitReason = fields[in::kText];
    CloseSlot(slot);
}

void ServerCore::onAdmin(int slot, const Fields& fields)
{
    // The role goes only to a player who is alone in the room.
    for (int i = 1; i <= m_slots.size(); ++i) {
        if (i != slot && m_slots[i].isLoggedIn())
            return;
    }
    ConnectionSlot& s = m_slots[slot];
    s.session.isAdmin = true;
    BroadcastFrame(msg::Build(s2c::Admin, {NumberText(s.session.connectionId), fields[in::kText]}), slot);
}

void ServerCore::onUserInfo(int slot, const Fields& fields)
{
    const int target = slotOf(ReadInt32(fields[in::kText]));
    if (target == 0)
        return;
    const ConnectionSlot& t = m_slots[target];
    const QString status = Text(texts::kRequestedUserInfo) + texts::Shown(t.profile.nickname);
    if (SendDATA(slot, msg::Build(s2c::UserInfo, {t.profile.nickname, NumberText(t.profile.age), t.profile.gender, t.profile.location,
                                                  t.profile.homepage, t.profile.quote})))
        setRow(slot, QString(), status);
}

void ServerCore::onKick(int slot, const Fields& fields)
{
    if (!m_slots[slot].session.isAdmin)
        return;
    const QByteArray& id = fields[in::Kick::id];
    const QByteArray& reason = fields[in::Kick::reason];
    BroadcastFrame(msg::Build(s2c::KickInfo, {NumberText(m_slots[slot].session.connectionId), id, reason}), -1);
    const int target = slotOf(ReadInt32(id));
    if (target == 0)
        return;
    m_console.log(LogKind::Connections, LogIcon::Information, m_slots[target].session.rowName);
    m_slots[target].session.quitReason = reason;
    m_slots[target].session.leftOnPurpose = true; // a kicked player does not get its score back
    CloseSlot(target);
}

void ServerCore::onDraw(int slot, const Frame& frame)
{
    const std::optional<DrawCode> code = FindDrawCode(frame.command);
    if (!code)
        return;
    const ConnectionSlot& s = m_slots[slot];
    // While a game runs only the artist draws: the others' pads are switched
    // off, so what comes from them is not a player's drawing.
    if (m_game->isRunning() && s.session.connectionId != m_game->ArtistId()) {
        ++m_offTurnFrames;
        m_offTurnSenders.insert(s.session.connectionId);
        return;
    }
    if (*code == DrawCode::CL) {
        static const QByteArray clear = msg::Build(msg::draw::CL);
        BroadcastFrame(clear, -1);
        m_drawing.relayed(DrawCode::CL, clear);
        return;
    }
    const QByteArray data = RelayDrawData(*code, s.session.connectionId, frame.data);
    if (data.isEmpty())
        return; // too few fields: every receiver would ignore it
    const QByteArray relay = BuildFrame(frame.command, data);
    BroadcastFrame(relay, slot);
    m_drawing.relayed(*code, relay);
}

void ServerCore::reportOffTurnDrawing()
{
    if (m_offTurnFrames == 0)
        return;
    m_console.log(LogKind::General, LogIcon::Error,
                  texts::OffTurnDrawing(m_offTurnFrames, int(m_offTurnSenders.size())));
    m_offTurnFrames = 0;
    m_offTurnSenders.clear();
}

void ServerCore::onUnknown(int slot, const QByteArray& frameText)
{
    m_console.log(LogKind::Connections, LogIcon::Error,
                  texts::UnknownData(m_slots[slot].profile.nickname, frameText));
}

} // namespace dv
