/*
 * Connects the drawing pad to the server and the chat. Every local command from the pad goes to
 * the album recorder and then to SendDrawCommand. Relayed frames come the other way: decoded,
 * replayed on the pad and recorded in the album. Outgoing clears are counted so that their echo
 * from the server can be dropped. Loading and saving pictures report their outcome as chat lines.
 */
#include "client/core/PadLink.h"

#include "client/core/Chat.h"
#include "client/core/ClientTexts.h"
#include "client/core/LineText.h"
#include "client/core/PictureFiles.h"
#include "client/core/PlayerList.h"
#include "client/core/ServerLink.h"

namespace dv::client {

namespace t = text;
using namespace linetext;

PadLink::PadLink(TimerFactory& timers, RandomSource& random, ServerLink& link, Chat& chat,
                 const PlayerList& players)
    : m_link(link), m_chat(chat), m_players(players),
      m_pad(timers, random,
            [this](const DrawCommand& command) {
                // Recorded even in practice, before SendDrawCommand may drop the command.
                m_album.Frame(command);
                SendDrawCommand(command);
            }),
      m_album(timers, m_pad)
{
}

void PadLink::SendDrawCommand(const DrawCommand& command)
{
    // A count of one or less means nobody else is listed, so nothing is sent and no echo is
    // expected.
    if (!m_link.IsConnected() || m_players.Count() <= 1)
        return; // practice: drawn locally only, nothing kept for later
    m_link.Send(EncodeDraw(command));
    // Counted only after sending, because only sent clears come back.
    if (command.code == DrawCode::CL)
        ++m_clearsAwaitingEcho;
}

void PadLink::ReplayDrawing(DrawCode code, QByteArrayView data)
{
    // A clear comes back to its sender too. The pad cleared itself when it
    // sent it; taken again, the echo would wipe what was drawn since on this
    // pad alone and leave it an undo snapshot the others do not have.
    if (code == DrawCode::CL && m_clearsAwaitingEcho > 0) {
        --m_clearsAwaitingEcho;
        return;
    }
    // A frame that fails to decode changes neither the pad nor the album.
    if (const auto command = DecodeRelayedDraw(code, data)) {
        m_pad.Replay(*command);
        m_album.Frame(*command);
    }
}

void PadLink::CustomColourChosen(const QColor& colour)
{
    // The notice appears only when the pad reports true.
    if (m_pad.CustomColourChosen(colour))
        m_chat.AddChatLine(S(t::kSystem), S(t::kCustomColourNotice), colour::kRed);
}

void PadLink::LoadPicture(const QString& path)
{
    const PictureResult result = ReadPicture(path);
    switch (result.outcome) {
    case PictureResult::Outcome::Done:
        m_pad.ShowPicture(result.image);
        m_chat.AddChatLine(S(t::kSystem), S(t::kPictureLoaded) + path, colour::kBlack);
        break;
    case PictureResult::Outcome::NotAPicture:
        m_chat.AddChatLine(S(t::kSystem), S(t::kPictureLoadError) + S(t::kPictureInvalidFormat),
                           colour::kRed);
        break;
    // Errno-style number 2 with text "x" gives the prefix, then "2 - x.".
    case PictureResult::Outcome::Failed:
        m_chat.AddChatLine(S(t::kSystem),
                           S(t::kPictureLoadError) + QString::number(result.errorNumber) +
                               QStringLiteral(" - ") + result.errorText + QLatin1Char('.'),
                           colour::kRed);
        break;
    }
}

void PadLink::SavePicture(const QString& path)
{
    const PictureResult result = WritePicture(m_pad.image(), path);
    // Any outcome other than Done, including NotAPicture, reports the error number and text.
    if (result.outcome == PictureResult::Outcome::Done)
        m_chat.AddChatLine(S(t::kSystem), S(t::kPictureSaved) + path, colour::kBlack);
    else
        m_chat.AddChatLine(S(t::kSystem),
                           S(t::kPictureSaveError) + QString::number(result.errorNumber) +
                               QStringLiteral("] - ") + result.errorText + QLatin1Char('.'),
                           colour::kRed);
}

} // namespace dv::client
