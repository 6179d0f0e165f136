#include "server/headless/HeadlessConsole.h"

#include "shared/Text.h"

namespace dv {

namespace {
const char* LogName(LogKind kind)
{
    switch (kind) {
    case LogKind::General:
        return "General";
    case LogKind::Chat:
        return "Chat";
    case LogKind::Connections:
        break;
    }
    return "Connections";
}

void WriteLine(std::FILE* file, const QString& text)
{
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), file);
    // A service manager reads the lines as they come.
    std::fflush(file);
}
} // namespace

HeadlessConsole::HeadlessConsole(std::FILE* out, std::FILE* err, Clock clock)
    : m_out(out), m_err(err), m_clock(std::move(clock))
{
}

QString HeadlessConsole::line(LogKind kind, const QString& text) const
{
    return m_clock().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" [") +
           QLatin1String(LogName(kind)) + QStringLiteral("] ") + Printable(text);
}

void HeadlessConsole::log(LogKind kind, LogIcon, const QString& text)
{
    WriteLine(m_out, line(kind, text));
}

void HeadlessConsole::fatalError(const QString& title, const QString& text)
{
    // The box's text, with its line breaks made plain ones.
    QString plain = title + QStringLiteral(": ") + text;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    WriteLine(m_err, plain);
}

} // namespace dv
