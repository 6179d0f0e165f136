#include "server/headless/UnixSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace dv {

namespace {
int g_writeFd = -1;
// What the handler may touch: lock-free atomics. Repeats of one request
// between two reads are one request.
std::atomic<int> g_quitSignal{0}; // SIGINT or SIGTERM, the latest
std::atomic<bool> g_reload{false};
std::atomic<bool> g_reopenLog{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);
constexpr int kCaught[] = {SIGINT, SIGTERM, SIGHUP, SIGUSR1};

void OnSignal(int number)
{
    // The handler runs between any two instructions of the main thread,
    // which may be about to read errno.
    const int savedErrno = errno;
    if (number == SIGHUP)
        g_reload = true;
    else if (number == SIGUSR1)
        g_reopenLog = true;
    else
        g_quitSignal = number;
    const unsigned char wake = 1;
    // Nothing to do when the pair is full: a wake-up is already waiting.
    [[maybe_unused]] const auto written = ::write(g_writeFd, &wake, 1);
    errno = savedErrno;
}

void Handle(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : kCaught)
        ::sigaction(number, &action, nullptr);
}
} // namespace

UnixSignals::UnixSignals(QObject* parent) : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, m_fds) != 0)
        qFatal("UnixSignals: no socket pair for the signal handler");
    g_writeFd = m_fds[0];
    m_notifier = new QSocketNotifier(m_fds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &UnixSignals::readSignal);
    Handle(&OnSignal);
}

UnixSignals::~UnixSignals()
{
    Handle(SIG_DFL);
    g_writeFd = -1;
    delete m_notifier;
    ::close(m_fds[0]);
    ::close(m_fds[1]);
}

void UnixSignals::readSignal()
{
    // The wake-ups first, then the flags: a signal that comes in between
    // leaves a byte behind and so another wake-up.
    unsigned char bytes[256];
    while (::read(m_fds[1], bytes, sizeof bytes) > 0) {
    }
    if (g_reopenLog.exchange(false))
        Q_EMIT reopenLogRequested();
    if (g_reload.exchange(false))
        Q_EMIT reloadRequested();
    if (const int number = g_quitSignal.exchange(0))
        Q_EMIT quitRequested(number);
}

} // namespace dv
