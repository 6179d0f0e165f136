/*
 * Builds the lines the server core writes to the console's logs and dialogs, and one wire text for
 * players. Peer bytes handed in as byte arrays (nicknames, chat, frames, reasons) go through
 * Shown, which reads them as Latin-1 and cuts them to a fixed bound, so a long or binary frame
 * gives a bounded line. Every socket error is written by one helper in the same form. The
 * functions keep no state and can be called in any order.
 */
#include "server/core/ServerTexts.h"

#include "server/core/FloodControl.h"
#include "shared/Text.h"

#include <QStringList>

namespace dv::texts {

namespace {
// Writes an error as number, colon, description and a period; {7, "Refused"} becomes "7:
// Refused.".
QString ErrorPart(const SocketError& error)
{
    return QString::number(error.number) + QStringLiteral(": ") + error.description + QLatin1Char('.');
}
} // namespace

// Latin-1 maps each byte to one character, so any bytes convert without loss or failure. Text up
// to kMaxShownPeerText bytes is returned whole; one byte more is cut to the bound and gets an
// ellipsis (U+2026) appended.
QString Shown(QByteArrayView peerText)
{
    if (peerText.size() <= kMaxShownPeerText)
        return QString::fromLatin1(peerText);
    return QString::fromLatin1(peerText.first(kMaxShownPeerText)) + QChar(0x2026);
}

QString SendError(int slot, const SocketError& error)
{
    // For slot 3 this reads "SendDATA(Index=3) error - " followed by the error part.
    return QStringLiteral("SendDATA(Index=%1) error - ").arg(slot) + ErrorPart(error);
}

QString WriteFailed(const QString& name, const SocketError& error)
{
    return name + QStringLiteral("'s connection is closed: writing to it failed - ") + ErrorPart(error);
}

QString SocketErrorLine(int slot, const SocketError& error)
{
    return QStringLiteral("Sockets_Error(Index=%1) = ").arg(slot) + ErrorPart(error);
}

QString MasterSocketError(const SocketError& error)
{
    return QStringLiteral("InitialiseMasterSocket() Error - ") + ErrorPart(error);
}

QString ConnectionClosed(const QString& name, const QByteArray& reason)
{
    return name + QStringLiteral("'s (") + name + QStringLiteral(") connection has been closed: ") +
           Shown(reason) + QLatin1Char('.');
}

QString ClientConnected(std::int64_t version, const QString& ipAddress)
{
    return QStringLiteral("Doodlevox client (v%1) connected, from IP address: ").arg(version) + ipAddress;
}

QString ViaTransport(const QString& text, Transport transport)
{
    // Only WebSocket connections are marked " (browser)"; TCP text is returned unchanged.
    return transport == Transport::WebSocket ? text + QStringLiteral(" (browser)") : text;
}

QString OldVersion(const QByteArray& data)
{
    return QStringLiteral("A Doodlevox client was declined connection because it was an earlier version: ") +
           Shown(data) + QLatin1Char('.');
}

QString UnknownData(const QByteArray& nickname, const QByteArray& frame)
{
    // The control bytes of the frame are shown as <2>, <3>... so the line stays readable.
    const QString cut = Shown(frame);
    QString shown;
    shown.reserve(cut.size());
    for (const QChar c : cut) {
        // A byte 0x02 becomes "<2>"; characters from 0x20 up, including the ellipsis, are copied
        // as they are.
        if (c.unicode() < 0x20)
            shown += QLatin1Char('<') + QString::number(c.unicode()) + QLatin1Char('>');
        else
            shown += c;
    }
    return QStringLiteral("Client (") + Shown(nickname) +
           QStringLiteral(") has sent unknown data. Data follows: ") + shown;
}

QString ReceiveOverflow(const QByteArray& nickname, qsizetype bound)
{
    return QStringLiteral("Client (") + Shown(nickname) +
           QStringLiteral(") sent more than %1 bytes without ending a message; the connection was closed.")
               .arg(bound);
}

QString ConnectionDenied(const QString& ipAddress)
{
    return QStringLiteral("A connection from ") + ipAddress +
           QStringLiteral(" was given the deny message and disconnected.");
}

QString ConnectionRefused(const QString& ipAddress, const char* reason, int unlogged)
{
    QString line = QStringLiteral("A connection from ") + ipAddress + QStringLiteral(" was refused: ") +
                   QString::fromLatin1(reason);
    // The note about refusals that went unlogged is added only when that count is above zero.
    if (unlogged > 0)
        line += QStringLiteral(" (%1 more refused since the last line)").arg(unlogged);
    return line;
}

QString LoginDeadlinePassed(const QString& name, const QString& ipAddress, int seconds)
{
    return name + QStringLiteral(" (") + ipAddress +
           QStringLiteral(") did not log in within %1 seconds; the connection was closed.").arg(seconds);
}

QString WrongPassword(const QString& name, const QString& ipAddress)
{
    return name + QStringLiteral(" (") + ipAddress +
           QStringLiteral(") gave a wrong room password; the connection was closed.");
}

QString PasswordLockout(const QString& ipAddress)
{
    // The count in the text comes from PasswordGuard::kMaxFailures, so it follows that constant;
    // the minute is fixed wording.
    return ipAddress + QStringLiteral(" gave %1 wrong room passwords within a minute; its logins are refused "
                                      "for a minute.")
                           .arg(PasswordGuard::kMaxFailures);
}

QString LoginLockedOut(const QString& name, const QString& ipAddress)
{
    return name + QStringLiteral(" (") + ipAddress +
           QStringLiteral(") was refused: its address gave too many wrong room passwords.");
}

QString OffTurnDrawing(int frames, int players)
{
    return QStringLiteral("%1 drawing frame(s) from %2 player(s) other than the artist were not relayed this round.")
        .arg(frames)
        .arg(players);
}

QString GameOver(const QList<FinalScore>& scores)
{
    QStringList entries;
    // Entries keep the order they are given in, each shown as nickname, "(ID n)" and score. An
    // empty list still gives the sentence, ending in ": .".
    for (const FinalScore& entry : scores)
        entries << QStringLiteral("%1 (ID %2) %3").arg(Shown(entry.nickname)).arg(entry.id).arg(entry.score);
    return QStringLiteral("The game is over. Final scores: ") + entries.join(QStringLiteral(", ")) + QLatin1Char('.');
}

QString ChatLine(const QByteArray& nickname, const QByteArray& text)
{
    return Shown(nickname) + QStringLiteral(": ") + Shown(text);
}

QString ScanFailed(int number, const QString& description)
{
    // Uses CRLF line breaks, because the text is shown in the critical box through fatalError. The
    // description is not cut by Shown.
    return QStringLiteral("There was an error scanning the available wordlists. The \r\n"
                          "wordlists should reside in \\Data\\Wordlists. Make sure you \r\n"
                          "have correctly installed Doodlevox. Error encountered follows:\r\n\r\n") +
           QString::number(number) + QStringLiteral(": ") + description + QLatin1Char('.');
}

QByteArray NoWordFrom(const QList<QByteArray>& lists)
{
    // Unlike the other texts, this is a wire text in bytes. A single list name takes the singular
    // wording; any other count, including none, takes the plural.
    return QByteArray(lists.size() == 1 ? "The game was stopped: the word list "
                                        : "The game was stopped: the word lists ") +
           lists.join(", ") + " cannot be read.";
}

QString SlotText(int slot)
{
    // Slot 7 gives "#007". rightJustified does not cut a longer number, so 1234 gives "#1234".
    return QLatin1Char('#') + QString::number(slot).rightJustified(3, QLatin1Char('0'));
}

} // namespace dv::texts
