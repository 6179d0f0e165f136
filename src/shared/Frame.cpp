/*
 * Cuts and builds wire frames and the fields inside them. SplitFields runs a FieldCursor to its
 * end and copies each view. Frame::Parse is FrameView::Cut with both parts copied.
 */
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
    // A trailing separator gives an empty tail, the same as having no separator at all.
    return at < 0 ? QByteArray() : text.sliced(at + 1).toByteArray();
}

QList<QByteArray> SplitFields(QByteArrayView data, char separator)
{
    QList<QByteArray> fields;
    FieldCursor cursor(data, separator);
    while (const std::optional<QByteArrayView> field = cursor.next())
        fields.append(field->toByteArray());
    return fields;
}

std::optional<QByteArrayView> FieldCursor::next()
{
    if (m_done)
        return std::nullopt;
    const qsizetype at = m_rest.indexOf(m_separator);
    // The last field is whatever follows the final separator, even if it is empty, so a trailing
    // separator yields one last empty field.
    if (at < 0) {
        m_done = true;
        return m_rest;
    }
    const QByteArrayView field = m_rest.first(at);
    m_rest = m_rest.sliced(at + 1);
    return field;
}

QByteArray JoinFields(const QList<QByteArray>& fields, char separator)
{
    return fields.join(separator);
}

QByteArray BuildFrame(QByteArrayView command, QByteArrayView data)
{
    QByteArray frame;
    // The two extra bytes are the command separator and the terminator.
    frame.reserve(command.size() + data.size() + 2);
    frame.append(command).append(kCommandSeparator).append(data).append(kFrameTerminator);
    return frame;
}

Frame Frame::Parse(QByteArrayView frameText)
{
    const FrameView view = FrameView::Cut(frameText);
    return {view.command.toByteArray(), view.data.toByteArray()};
}

FrameView FrameView::Cut(QByteArrayView frameText)
{
    const qsizetype at = frameText.indexOf(kCommandSeparator);
    // Without a separator, the whole text is the command and the data is empty.
    if (at < 0)
        return {frameText, {}};
    return {frameText.first(at), frameText.sliced(at + 1)};
}

bool IsBlankData(QByteArrayView data)
{
    // Only these exact forms count as blank; a lone space, for example, does not.
    return data.isEmpty() || data == "\r\n" || data == "\r\n\r\n";
}

} // namespace dv
