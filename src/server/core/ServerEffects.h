#pragma once
// What the server core asks of the world, in two parts: the network shell
// (sockets and the listener) and the operator console (rows, logs, panels).
// The core never reads a result back from the console; it keeps what it needs
// itself. Every method is called from inside one of the core's entry points
// and must not call back into the core: a shell that has to report something
// (a socket that closes while being aborted) stays silent instead.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace dv {

struct SocketError {
    int number = 0;
    QString description;
};

struct FailedWrite {
    int slot = 0;
    SocketError error;
};

// How a connection reaches the room: the game port's TCP, or a browser's
// WebSocket on the web port.
enum class Transport { Tcp, WebSocket };

enum class ListenerState { Accept = 0, Deny = 1, Offline = 2 };

// Codes of the "_MASTERSTATE" panel: 1 and 2 show "ACCEPT", 3 "DENY",
// 4 "OFFLINE", 9 "!ERROR!", 0 "UNDEFINED".
enum class ListenerPanel { Undefined = 0, Starting = 1, Accepting = 2, Denying = 3, Offline = 4, Error = 9 };

enum class LogKind { Connections, General, Chat };
// Small icons of log entries: information, change of the listener state, error.
enum class LogIcon { Information = 1, ListenerState = 3, Error = 4 };

class NetworkEffects {
public:
    virtual ~NetworkEffects() = default;

    // Takes the pending connection request (the one ServerCore::
    // connectionRequested was told of) into the slot. False when that failed;
    // the slot then waits for its keep-alive to fail.
    virtual bool acceptConnection(int slot) = 0;
    // Takes the pending request without a slot, sends it the frame and closes
    // it once the frame is out (deny mode, limits).
    virtual void refuseConnection(QByteArrayView farewellFrame) = 0;
    // Stops or resumes reading the slot's socket. While stopped nothing of it
    // reaches the core, what it sends waits in the system's buffers, and the
    // peer is slowed down by its own connection.
    virtual void setReading(int slot, bool on) = 0;
    // Writes bytes to the slot's connection; the error when the write failed,
    // including unsent output past its bound. The bytes wait, in order, with
    // the rest of the connection's output until the event loop is about to
    // wait again, never longer. A send that fails then comes back as
    // ServerCore::writeFailed.
    virtual std::optional<SocketError> write(int slot, QByteArrayView bytes) = 0;
    // Writes one frame to each of these slots in turn, as write() would; its
    // bytes are held once however many slots get it. The writes that failed.
    virtual std::vector<FailedWrite> writeToEach(std::span<const int> receivers, QByteArrayView frame) = 0;
    // Closes and frees the slot's connection; what was written to it goes out
    // first, unless its writes failed. Silent: no event for this connection
    // reaches the core afterwards.
    virtual void closeConnection(int slot) = 0;

    virtual std::optional<SocketError> startListening() = 0;
    virtual void stopListening() = 0;
    virtual bool isListening() const = 0;
    virtual QString localAddress() const = 0;
    virtual QString localHostName() const = 0;
};

// A row of the connection list lvwSockList.
struct ConsoleRow {
    QString key;  // "id" + connection ID; "id1" for the listener
    int slot = 0; // the slot the row carries; 0 for the listener
    QString text; // "#" + slot in three digits
    QString ipAddress;
    QString name;
    QString status;
    std::int64_t bytesReceived = 0;
    bool bold = false; // the listener's row and its IP, name and status cells
};

class ConsoleEffects {
public:
    virtual ~ConsoleEffects() = default;

    virtual void addRow(const ConsoleRow& row) = 0; // appended at the end
    // An empty name or status leaves that cell as it is.
    virtual void updateRow(const QString& key, const QString& name, const QString& status) = 0;
    // "Bytes Received", formatted by the console ("#,###,###,###,##0").
    virtual void setRowBytes(const QString& key, std::int64_t bytes) = 0;
    virtual void removeRow(const QString& key) = 0;

    // "_TOTALCONNECTIONS": "Connections: " + count formatted "#,##0".
    virtual void setConnectionCount(int connections) = 0;
    virtual void setGeneralStatus(const QString& text) = 0;  // "_MAIN"
    virtual void setListenerPanel(ListenerPanel code) = 0;   // "_MASTERSTATE"
    virtual void showListenerState(ListenerState state) = 0; // the check mark in mLISTENSTATE
    // Shows wDenyMsg (not modal) holding the current deny message; its
    // buttons come back as ServerCore::confirmDenyMessage / cancelDeny.
    virtual void showDenyDialog(const QByteArray& denyMessage) = 0;

    // Appends an entry; the console adds the time of day.
    virtual void log(LogKind kind, LogIcon icon, const QString& text) = 0;
    // The word-list scan failed: show the critical box, then end the program.
    virtual void fatalError(const QString& title, const QString& text) = 0;
};

// A console that shows nothing, for a core run without a window (fuzzing,
// benchmarks).
class NullConsole : public ConsoleEffects {
public:
    void addRow(const ConsoleRow&) override {}
    void updateRow(const QString&, const QString&, const QString&) override {}
    void setRowBytes(const QString&, std::int64_t) override {}
    void removeRow(const QString&) override {}
    void setConnectionCount(int) override {}
    void setGeneralStatus(const QString&) override {}
    void setListenerPanel(ListenerPanel) override {}
    void showListenerState(ListenerState) override {}
    void showDenyDialog(const QByteArray&) override {}
    void log(LogKind, LogIcon, const QString&) override {}
    void fatalError(const QString&, const QString&) override {}
};

} // namespace dv
