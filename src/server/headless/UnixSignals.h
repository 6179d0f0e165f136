#pragma once
// SIGINT, SIGTERM and SIGHUP as Qt signals on the main thread. The handler
// only writes the signal's number into a socket pair (the one thing it may
// safely do); a socket notifier reads it back inside the event loop, where
// the server's handlers run like any other event.

#include <QObject>

class QSocketNotifier;

namespace dv {

class UnixSignals final : public QObject {
    Q_OBJECT
public:
    // Catches the three signals until destroyed (one instance at a time).
    explicit UnixSignals(QObject* parent = nullptr);
    ~UnixSignals() override;

signals:
    void quitRequested(int signalNumber); // SIGINT or SIGTERM
    void reloadRequested();               // SIGHUP

private:
    void readSignal();

    int m_fds[2] = {-1, -1};
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace dv
