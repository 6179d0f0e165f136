#pragma once
// A recording implementation of the server core's effects, and a fixture that
// drives a ServerCore in virtual time. Frames are shown readably: the command,
// a space, then the data with the field separator as "|" and the list
// separator as "^" ("SAY 100000|hello").

#include "server/core/ServerCore.h"
#include "shared/Timer.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dv::test {

// "SAY\x02" "1\x03" "2" -> "SAY 1|2"
std::string Readable(QByteArrayView frameText);

struct LogEntry {
    LogKind kind;
    LogIcon icon;
    QString text;
};

class RecordingEffects final : public NetworkEffects, public ConsoleEffects {
public:
    // ---- network
    bool acceptConnection(int slot) override;
    void refuseConnection(QByteArrayView farewellFrame) override;
    void setReading(int slot, bool on) override;
    std::optional<SocketError> write(int slot, QByteArrayView bytes) override;
    std::vector<FailedWrite> writeToEach(std::span<const int> receivers, QByteArrayView frame) override;
    void closeConnection(int slot) override;
    std::optional<SocketError> startListening() override;
    void stopListening() override { listening = false; }
    bool isListening() const override { return listening; }
    QString localAddress() const override { return QStringLiteral("192.168.0.2"); }
    QString localHostName() const override { return QStringLiteral("host"); }

    // ---- console
    void addRow(const ConsoleRow& row) override { rows.append(row); }
    void updateRow(const QString& key, const QString& name, const QString& status) override;
    void setRowBytes(const QString& key, std::int64_t bytes) override;
    void removeRow(const QString& key) override;
    void setConnectionCount(int connections) override { connectionCount = connections; }
    void setGeneralStatus(const QString& text) override { generalStatus = text; }
    void setListenerPanel(ListenerPanel code) override { panel = code; }
    void showListenerState(ListenerState state) override { checkedState = state; }
    void showDenyDialog(const QByteArray& message) override { denyDialogs.append(message); }
    void log(LogKind kind, LogIcon icon, const QString& text) override { logs.append({kind, icon, text}); }
    void fatalError(const QString& title, const QString& text) override { fatal.append(title + '\n' + text); }

    // ---- what happened
    // Frames written to the slot since the last call, readable; bare text
    // (without a terminator) shows as "raw:" + the text.
    std::vector<std::string> takeFrames(int slot);
    void clearFrames() { m_written.clear(); }
    const ConsoleRow* row(const QString& key) const;
    QStringList logTexts(LogKind kind) const;

    int lastAccepted = 0;
    std::optional<QString> nextAddress; // the next accepted peer's address, once
    QSet<int> failingSlots;    // writes to these fail
    QList<int> closed;         // closeConnection calls, in order
    QSet<int> notReading;      // slots the core has stopped reading
    int readingStops = 0;      // how often it stopped reading one
    QList<QByteArray> refused; // farewell frames of refused connections
    bool listening = false;
    std::optional<SocketError> listenError;
    QList<ConsoleRow> rows;
    QList<LogEntry> logs;
    int connectionCount = -1;
    QString generalStatus;
    ListenerPanel panel = ListenerPanel::Undefined;
    std::optional<ListenerState> checkedState;
    QList<QByteArray> denyDialogs;
    QStringList fatal;

private:
    QHash<int, QByteArray> m_written;
};

// Hands out scripted values; 0 once the script is used up.
class ScriptedRandom final : public RandomSource {
public:
    int below(int n) override;
    std::deque<int> script;
};

class CoreTest : public ::testing::Test {
protected:
    CoreTest() { restart(Unlimited()); }
    // A fresh core with these settings (the previous one is dropped).
    void restart(ServerSettings settings);
    // The settings without the limits and pacing (which have tests of their
    // own), so scenarios may send as fast as they like.
    static ServerSettings Unlimited();

    // A new connection, from 10.0.0.<slot> unless an address is given;
    // returns its slot (0 when it was refused).
    int connect(const QString& address = QString());
    void send(int slot, QByteArrayView command, QByteArrayView data);
    void sendFields(int slot, QByteArrayView command, const QList<QByteArray>& fields);
    void arrive(int slot, QByteArrayView bytes) { core->dataArrived(slot, bytes); }
    // Greeting, "USER", "PASS" and "ULISTREQ"; recorded frames are cleared.
    int join(const QByteArray& nickname, int away = 0);
    std::int32_t idOf(int slot) const { return core->slotTable()[slot].session.connectionId; }
    QByteArray id(int slot) const { return QByteArray::number(idOf(slot)); }
    bool isOpen(int slot) const { return !core->slotTable()[slot].isFree(); }
    std::vector<std::string> frames(int slot) { return fx.takeFrames(slot); }

    VirtualClock clock;
    ScriptedRandom random;
    RecordingEffects fx;
    std::unique_ptr<ServerCore> core;
};

} // namespace dv::test
