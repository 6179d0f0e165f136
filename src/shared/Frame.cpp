#include "shared/Frame.h"

namespace dv {

QByteArray SplitHead(QByteArrayView text, char separator)
{
    const qsizetype at = text.indexOf(separator);
    return (at < 0 ? text : text.first(at)).toByteArray();
}

QByteArray SplitTail(QByteArrayView text, char separator)
{
    const qsizetype at = text.indexOf(separator);
    return at < 0 ? QByteArray() : text.sliced(at + 1).toByteArray();
}

QList<QByteArray> SplitFields(QByteArrayView data, char separator)
{
    QList<QByteArray> fields;
    if (data.isEmpty())
        return fields;
    qsizetype start = 0;
    for (;;) {
        const qsizetype at = data.indexOf(separator, start);
        if (at < 0) {
            fields.append(data.sliced(start).toByteArray());
            return fields;
        }
        fields.append(data.sliced(start, at - start).toByteArray());
        start = at + 1;
    }
}

QByteArray JoinFields(const QList<QByteArray>& fields, char separator)
{
    return fields.join(separator);
}

QByteArray BuildFrame(QByteArrayView command, QByteArrayView data)
{
    QByteArray frame;
    frame.reserve(command.size() + data.size() + 2);
    frame.append(command).append(kCommandSeparator).append(data).append(kFrameTerminator);
    return frame;
}

Frame Frame::Parse(QByteArrayView frameText)
{
    return {SplitHead(frameText, kCommandSeparator), SplitTail(frameText, kCommandSeparator)};
}

bool IsBlankData(QByteArrayView data)
{
    return data.isEmpty() || data == "\r\n" || data == "\r\n\r\n";
}

} // namespace dv
