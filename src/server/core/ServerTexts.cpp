#include "ServerTexts.h"

#include "Text.h"

namespace dv::texts {

namespace {
QString ErrorPart(const SocketError& error)
{
    return QString::number(error.number) + QStringLiteral(": ") + error.description + QLatin1Char('.');
}
} // namespace

QString SendError(int slot, const SocketError& error)
{
    return QStringLiteral("SendDATA(Index=%1) error - ").arg(slot) + ErrorPart(error);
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
           FromWire(reason) + QLatin1Char('.');
}

QString ClientConnected(std::int64_t version, const QString& ipAddress)
{
    return QStringLiteral("Doodlevox client (v%1) connected, from IP address: ").arg(version) + ipAddress;
}

QString OldVersion(const QByteArray& data)
{
    return QStringLiteral("A Doodlevox client was declined connection because it was an earlier version: ") +
           FromWire(data) + QLatin1Char('.');
}

QString UnknownData(const QByteArray& nickname, const QByteArray& frame)
{
    // The control bytes of the frame are shown as <2>, <3>... so the line stays readable.
    QString shown;
    shown.reserve(frame.size());
    for (const char c : frame) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20)
            shown += QLatin1Char('<') + QString::number(byte) + QLatin1Char('>');
        else
            shown += QChar(byte);
    }
    return QStringLiteral("Client (") + FromWire(nickname) +
           QStringLiteral(") has sent unknown data. Data follows: ") + shown;
}

QString ReceiveOverflow(const QByteArray& nickname, qsizetype bound)
{
    return QStringLiteral("Client (") + FromWire(nickname) +
           QStringLiteral(") sent more than %1 bytes without ending a message; the connection was closed.")
               .arg(bound);
}

QString ConnectionDenied(const QString& ipAddress)
{
    return QStringLiteral("A connection from ") + ipAddress +
           QStringLiteral(" was given the deny message and disconnected.");
}

QString ChatLine(const QByteArray& nickname, const QByteArray& text)
{
    return FromWire(nickname) + QStringLiteral(": ") + FromWire(text);
}

QString ScanFailed(int number, const QString& description)
{
    return QStringLiteral("There was an error scanning the available wordlists. The \r\n"
                          "wordlists should reside in \\Data\\Wordlists. Make sure you \r\n"
                          "have correctly installed Doodlevox. Error encountered follows:\r\n\r\n") +
           QString::number(number) + QStringLiteral(": ") + description + QLatin1Char('.');
}

QString SlotText(int slot)
{
    return QLatin1Char('#') + QString::number(slot).rightJustified(3, QLatin1Char('0'));
}

} // namespace dv::texts
