#pragma once
// SIGINT, SIGTERM, SIGHUP and SIGUSR1 as Qt signals on the main thread. The
// handler marks what was asked for in a flag of its own and writes one byte
// into a socket pair to wake the event loop; a socket notifier reads the
// bytes back and hands out every request that is marked, where the server's
// handlers run like any other event. The flags, not the bytes, carry the
// requests: a pair filled by a burst of hang-ups cannot swallow a terminate.

#include <QObject>

class QSocketNotifier;

namespace dv {

class UnixSignals final : public QObject {
    Q_OBJECT
public:
    // Catches the signals until destroyed (one instance at a time).
    explicit UnixSignals(QObject* parent = nullptr);
    ~UnixSignals() override;

signals:
    void quitRequested(int signalNumber); // SIGINT or SIGTERM
    void reloadRequested();               // SIGHUP
    void reopenLogRequested();            // SIGUSR1 (after logrotate)

private:
    void readSignal();

    int m_fds[2] = {-1, -1};
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace dv
