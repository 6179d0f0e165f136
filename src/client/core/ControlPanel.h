#pragma once
// What the windows show of the session beyond its lists: the phase of the
// connection, the enabled state of each control it drives, the room labels
// and the stamp of this player's part. The session's parts change it; the
// windows read it and are told after each change.
//
// Phases of the connection and the controls they drive:
//   Offline     start; Close or Error event; "OLDVERSION"; "SERVERQUIT"
//   Connecting  ConnectToServer (the pad is disabled)
//   LoggingIn   OnConnect: greeting sent, Connect disabled, pad enabled
//   InRoom      "ULISTEND" (FinishLogin): Disconnect and Auto-Skip Go enabled

#include "client/core/ClientPorts.h"

#include <QByteArray>

#include <cstdint>

namespace dv::client {

enum class ConnectionPhase { Offline, Connecting, LoggingIn, InRoom };

enum class ButtonColour { Face, Green, Red };

// Enabled state of each control the session drives, by control name.
struct ControlStates {
    bool mCONNECT = true;
    bool mDISCONNECT = false;
    bool mLOADIMAGE = true;
    bool mADMINISTRATE = false;
    bool picPad = true;
    bool tbrTools = true;
    bool tbrBrushes = true;
    bool fraPalette = true;
    bool chkAutoSkipGo = false;
    bool txtChat = true;
    // The floating chat bar's input follows the main window's input: off
    // while this player is the artist, on again at the end of a round or game.
    bool chatBarInput = true;
    // The game button: caption, colour and enabled state.
    QByteArray gameButtonCaption = "Setup Game...";
    ButtonColour gameButtonColour = ButtonColour::Face;
    bool cmdStartGameSkipGo = false;

    bool operator==(const ControlStates&) const = default;
};

// Captions of the room labels (the room and word labels also use them as
// their tool tips).
struct RoomLabels {
    QByteArray labRoomName = " -";
    QByteArray labAdmin = " -";
    QByteArray labWord = " -";
    QByteArray labRounds = " -";

    bool operator==(const RoomLabels&) const = default;
};

class ControlPanel {
public:
    explicit ControlPanel(ClientView& view) : m_view(view) {}

    // Tells the windows to show the values again.
    void Changed() { m_view.controlsChanged(); }
    // This player's part changed (see ClientSession::roleStamp).
    void NewRole() { ++roleStamp; }
    // The input boxes of both windows, enabled or disabled together.
    void SetChatInputs(bool enabled) { controls.txtChat = controls.chatBarInput = enabled; }
    // The pad, both bars and the palette, enabled or disabled together.
    void SetDrawingControls(bool enabled)
    {
        controls.picPad = controls.tbrTools = controls.tbrBrushes = controls.fraPalette = enabled;
    }

    ConnectionPhase phase = ConnectionPhase::Offline;
    ControlStates controls;
    RoomLabels labels;
    std::uint64_t roleStamp = 0;

private:
    ClientView& m_view;
};

} // namespace dv::client
