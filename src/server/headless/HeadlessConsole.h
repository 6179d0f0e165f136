#pragma once
// The console of a server without a window: every log entry becomes one line
// on standard output with its date and time and the log it belongs to,
//   2026-12-16 18:40:02 [Connections] Master socket ready and waiting ...
// and the fatal error goes to standard error. The connection list and the
// panels have no place to show; what they say is also in the log.

#include "server/core/ServerEffects.h"

#include <QDateTime>
#include <cstdio>
#include <functional>

namespace dv {

class HeadlessConsole final : public NullConsole {
public:
    using Clock = std::function<QDateTime()>;

    explicit HeadlessConsole(std::FILE* out = stdout, std::FILE* err = stderr,
                             Clock clock = &QDateTime::currentDateTime);

    // One log line, as written (without its line break).
    QString line(LogKind kind, const QString& text) const;

    // The rows, panels and the deny dialog (the listener states are not
    // offered headless) stay the NullConsole's.
    void log(LogKind kind, LogIcon icon, const QString& text) override;
    void fatalError(const QString& title, const QString& text) override;

private:
    std::FILE* m_out;
    std::FILE* m_err;
    Clock m_clock;
};

} // namespace dv
