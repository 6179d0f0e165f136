#pragma once
// Framing of the wire protocol: command word, byte 2, data, byte 1. No length
// prefix and no escaping; inside the data, fields are split at byte 3.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>

namespace dv {

inline constexpr char kFrameTerminator = '\x01';
inline constexpr char kCommandSeparator = '\x02';
inline constexpr char kFieldSeparator = '\x03';
inline constexpr char kListSeparator = '\x04';

// The text before the first separator, or the whole text when there is none.
QByteArray SplitHead(QByteArrayView text, char separator);
// The text after the first separator, or empty when there is none.
QByteArray SplitTail(QByteArrayView text, char separator);

// n separators give n + 1 fields; empty data gives no fields at all.
QList<QByteArray> SplitFields(QByteArrayView data, char separator = kFieldSeparator);

// The same fields one at a time, as views into the data: nothing is copied,
// so a frame handled on the hot path costs no allocation.
class FieldCursor {
public:
    explicit FieldCursor(QByteArrayView data, char separator = kFieldSeparator)
        : m_rest(data), m_separator(separator), m_done(data.isEmpty())
    {
    }
    // The next field, or nothing after the last one.
    std::optional<QByteArrayView> next();

private:
    QByteArrayView m_rest;
    char m_separator;
    bool m_done;
};
QByteArray JoinFields(const QList<QByteArray>& fields, char separator = kFieldSeparator);

// Command word, byte 2, data, byte 1. Nothing is trimmed or escaped.
QByteArray BuildFrame(QByteArrayView command, QByteArrayView data);

// A received frame (terminator removed) cut into its command word and data.
struct Frame {
    QByteArray command;
    QByteArray data;

    static Frame Parse(QByteArrayView frameText);
    QList<QByteArray> fields() const { return SplitFields(data); }
};

// The same cut as views into the frame's text, which must outlive them.
struct FrameView {
    QByteArrayView command;
    QByteArrayView data;

    static FrameView Cut(QByteArrayView frameText);
};

// "Blank" data that the server ignores for some commands: empty, CR LF, CR LF CR LF.
bool IsBlankData(QByteArrayView data);

} // namespace dv
