// The room commands of logged-in players: chat and actions, away and
// nickname changes, profile notes, leaving, the admin claim and kicks, user
// information, the drawing relay, and the log line for unknown data. Each is
// called by the dispatcher (ServerCore.cpp) once the sender's login state is
// checked and blank data dropped where the table says so.

#include "ServerCore.h"

#include "Drawing.h"
#include "Frame.h"
#include "GameEngine.h"
#include "Messages.h"
#include "Numbers.h"
#include "ServerTexts.h"
#include "Text.h"

namespace dv {

namespace s2c = msg::s2c;
using texts::Text;

void ServerCore::onSay(int slot, const Frame& frame)
{
    const bool roundWasOpen = m_game->RoundOpen();
    if (roundWasOpen && m_game->CheckGuess(frame.data, slot))
        return;
    const ConnectionSlot& s = m_slots[slot];
    if (s.isFree())
        return;
    const QString chatLine = roundWasOpen ? QString() : texts::ChatLine(s.nickname, frame.data);
    BroadcastFrame(msg::Build(s2c::Say, {NumberText(s.connectionId), frame.data}), -1);
    if (!roundWasOpen)
        m_console.log(LogKind::Chat, LogIcon::Information, chatLine);
}

void ServerCore::onUserAction(int slot, const Frame& frame)
{
    BroadcastFrame(msg::Build(s2c::UserAction, {NumberText(m_slots[slot].connectionId), frame.data}), slot);
}

void ServerCore::onAway(int slot, const Frame& frame)
{
    ConnectionSlot& s = m_slots[slot];
    s.awayFlag = ReadInt32(frame.data);
    BroadcastFrame(msg::Build(s2c::Away, {NumberText(s.connectionId), frame.data}), slot);
}

void ServerCore::onNickChange(int slot, const Frame& frame)
{
    ConnectionSlot& s = m_slots[slot];
    s.nickname = CutTo(frame.data, 30);
    setRow(slot, texts::Shown(s.nickname), Text(texts::kNicknameChanged));
    BroadcastFrame(msg::Build(s2c::NickChg, {NumberText(s.connectionId), s.nickname}), -1);
}

void ServerCore::onNewInfo(int slot, const Frame& frame)
{
    ConnectionSlot& s = m_slots[slot];
    setRow(slot, QString(), Text(texts::kProfileChanged));
    s.infoText = CutTo(frame.data, 60);
    BroadcastFrame(msg::Build(s2c::InfoChg, {NumberText(s.connectionId), s.infoText}), -1);
}

void ServerCore::onPart(int slot, const Frame& frame)
{
    m_slots[slot].quitReason = CutTo(frame.data, s2c::kPartReasonCut);
    CloseSlot(slot);
}

void ServerCore::onAdmin(int slot, const Frame& frame)
{
    // The role goes only to a player who is alone in the room.
    for (int i = 1; i <= m_slots.size(); ++i) {
        if (i != slot && m_slots[i].isLoggedIn())
            return;
    }
    ConnectionSlot& s = m_slots[slot];
    s.isAdmin = true;
    BroadcastFrame(msg::Build(s2c::Admin, {NumberText(s.connectionId), frame.data}), slot);
}

void ServerCore::onUserInfo(int slot, const Frame& frame)
{
    const int target = slotOf(ReadInt32(frame.data));
    if (target == 0)
        return;
    const ConnectionSlot& t = m_slots[target];
    const QString status = Text(texts::kRequestedUserInfo) + texts::Shown(t.nickname);
    if (SendDATA(slot, msg::Build(s2c::UserInfo, {t.nickname, NumberText(t.age), t.gender, t.location,
                                                  t.homepage, t.quote})))
        setRow(slot, QString(), status);
}

void ServerCore::onKick(int slot, const Frame& frame)
{
    if (!m_slots[slot].isAdmin)
        return;
    const QList<QByteArray> fields = SplitFields(frame.data);
    if (fields.size() < 2)
        return;
    BroadcastFrame(msg::Build(s2c::KickInfo, {NumberText(m_slots[slot].connectionId), fields[0], fields[1]}),
                   -1);
    const int target = slotOf(ReadInt32(fields[0]));
    if (target == 0)
        return;
    m_console.log(LogKind::Connections, LogIcon::Information, m_slots[target].rowName);
    m_slots[target].quitReason = fields[1];
    const QString address = m_slots[target].ipAddress;
    const QByteArray nickname = m_slots[target].nickname;
    CloseSlot(target);
    // A kicked player does not get its score back.
    m_rejoin.take(address, nickname);
}

void ServerCore::onDraw(int slot, const Frame& frame)
{
    const std::optional<DrawCode> code = FindDrawCode(frame.command);
    if (!code)
        return;
    if (*code == DrawCode::CL) {
        static const QByteArray clear = msg::Build(msg::draw::CL);
        BroadcastFrame(clear, -1);
        m_drawing.relayed(DrawCode::CL, clear);
        return;
    }
    const QByteArray relay =
        BuildFrame(frame.command, RelayDrawData(*code, m_slots[slot].connectionId, frame.data));
    BroadcastFrame(relay, slot);
    m_drawing.relayed(*code, relay);
}

void ServerCore::onUnknown(int slot, const QByteArray& frameText)
{
    m_console.log(LogKind::Connections, LogIcon::Error,
                  texts::UnknownData(m_slots[slot].nickname, frameText));
}

} // namespace dv
