#pragma once
// The pad's link to the wire: the local player's drawing goes out while
// someone else is in the room, the others' drawing comes in and is replayed,
// and the pad's own lines (pictures loaded and saved, the custom colour's
// notice) go to the chat.

#include "client/core/Album.h"
#include "client/core/DrawingPad.h"

#include <QByteArrayView>
#include <QString>

namespace dv::client {

class Chat;
class PlayerList;
class ServerLink;

class PadLink {
public:
    // The timers and the random source serve the pad (the clear
    // confirmation, the spray).
    PadLink(TimerFactory& timers, RandomSource& random, ServerLink& link, Chat& chat,
            const PlayerList& players);

    DrawingPad& pad() { return m_pad; }
    // Every round's drawing as this pad drew it, the own and the relayed.
    AlbumRecorder& album() { return m_album; }

    // Sends a drawing command of the local user, at once or never: only while
    // connected and the player list holds someone else.
    void SendDrawCommand(const DrawCommand& command);
    // A relayed drawing frame, read in place.
    void ReplayDrawing(DrawCode code, QByteArrayView data);
    // The connection ended: no clear sent on it will echo back.
    void ConnectionEnded()
    {
        m_clearsAwaitingEcho = 0;
        m_album.ConnectionEnded();
    }

    // The game display's entry points: plain white pad; black, freehand,
    // medium brush.
    void ClearPad() { m_pad.Clear(); }
    void ResetDrawingTools() { m_pad.ResetDrawingTools(); }
    // After the colour dialog: the pad takes the colour; the first time in a
    // run the player is told that nobody else sees it.
    void CustomColourChosen(const QColor& colour);
    // "Load Image..": the file as the pad's picture, or a red line saying why
    // not. "Save Image..": the pad as a bitmap file.
    void LoadPicture(const QString& path);
    void SavePicture(const QString& path);

private:
    ServerLink& m_link;
    Chat& m_chat;
    const PlayerList& m_players;
    // "CL"s sent on this connection whose echo has not come back yet.
    int m_clearsAwaitingEcho = 0;
    DrawingPad m_pad;
    AlbumRecorder m_album;
};

} // namespace dv::client
