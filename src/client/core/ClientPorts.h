#pragma once
// What the client core asks of the world around it: the connection (a socket
// in the program, a fake in tests) and the windows. The core never touches a
// socket or a widget itself.

#include <QByteArray>
#include <QList>

namespace dv::client {

// Socket states as the client reports them (also shown by "/debug").
enum class SocketState {
    Closed = 0,
    Open = 1,
    Listening = 2,
    ConnectionPending = 3,
    ResolvingHost = 4,
    HostResolved = 5,
    Connecting = 6,
    Connected = 7,
    Closing = 8,
    Error = 9,
};

// The short sounds the client plays, each behind a switch of the "Sounds"
// section; the numbers are the events' numbers in that section.
enum class SoundEvent {
    Join = 1,
    NewMessage = 2,
    WordFound = 3,
    KeyClick = 4,
    MouseClick = 5,
};

class ClientTransport {
public:
    virtual ~ClientTransport() = default;
    virtual SocketState state() const = 0;
    // Starts connecting to the game port of the host; the outcome comes back
    // as the session's OnConnect or OnError.
    virtual void connectToHost(const QByteArray& host) = 0;
    // Closes at once; no Close event follows a close the client asked for.
    virtual void close() = 0;
    virtual void write(const QByteArray& frame) = 0;
    virtual QByteArray remoteHost() const = 0;
};

class ClientView {
public:
    virtual ~ClientView() = default;
    // The session's control states or room labels changed.
    virtual void controlsChanged() = 0;
    // Give the keyboard focus to the chat input in use, if it is enabled.
    virtual void focusChatInput() = 0;
    // Fill and show the user-information window (nickname, age, gender,
    // location, homepage, quote).
    virtual void showUserInfo(const QList<QByteArray>& fields) = 0;

    // The game-setup dialog (it asks the server for its word lists as it
    // loads): hand the open dialog one of the server's answers to that
    // question (the session passes on only answers to the open
    // dialog's request). A box the answer asks for is shown after the
    // dispatcher has returned, never inside it.
    virtual void addWordListNames(const QList<QByteArray>& names) = 0;
    virtual void wordListsComplete() = 0;
    virtual void noWordLists() = 0;

    virtual void playSoundEvent(SoundEvent event) = 0;
};

// What the slash commands ask of the windows.
class CommandWindows {
public:
    virtual ~CommandWindows() = default;
    // The nickname filter's refusal in its Yes/No form; Yes opens the
    // profile editor.
    virtual void showReservedNickname() = 0;
    // Closes the main window, which ends the program.
    virtual void closeMainWindow() = 0;
    // "/nick" changed the profile's nickname.
    virtual void nicknameChanged() = 0;
};

} // namespace dv::client
