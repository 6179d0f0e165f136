/*
 * Turns drawing commands into frame data and back. The drawing client writes its values as whole
 * numbers with EncodeDrawData. The server reads them again and writes them behind the sender id in
 * RelayDrawData, and receivers parse that result with DecodeRelayedDraw. Every code's spec is
 * found in msg::draw::kAll, indexed by the DrawCode value.
 */
#include "shared/Drawing.h"

#include "shared/Frame.h"
#include "shared/Numbers.h"

#include <cmath>
#include <limits>

namespace dv {

const msg::MessageSpec& DrawSpec(DrawCode code)
{
    // kAll is in DrawCode order, so the enum value is the index.
    return *msg::draw::kAll[static_cast<std::size_t>(code)];
}

std::optional<DrawCode> FindDrawCode(QByteArrayView word)
{
    // Every drawing word is two letters long, so any other length is refused without scanning the
    // list.
    if (word.size() != 2)
        return std::nullopt;
    for (int i = 0; i < kDrawCodeCount; ++i) {
        if (msg::draw::kAll[static_cast<std::size_t>(i)]->wordView() == word)
            return static_cast<DrawCode>(i);
    }
    return std::nullopt;
}

int DrawCommand::intValue(int index) const
{
    const double value = std::trunc(values[static_cast<std::size_t>(index)]);
    // The test is written negated so that NaN, which fails every comparison, lands here. NaN or
    // -3e10 gives INT_MIN, 3e10 gives INT_MAX, and -2.7 truncates to -2.
    if (!(value >= std::numeric_limits<int>::min()))  // also catches NaN
        return std::numeric_limits<int>::min();
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return static_cast<int>(value);
}

QByteArray EncodeDrawData(const DrawCommand& command)
{
    const int count = command.valueCount();
    // Codes without fields (CL, CU, UN) send "-" rather than empty data.
    if (count == 0)
        return "-";
    QByteArray data;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            data.append(kFieldSeparator);
        data.append(NumberText(command.intValue(i)));
    }
    return data;
}

QByteArray EncodeDraw(const DrawCommand& command)
{
    return BuildFrame(DrawSpec(command.code).wordView(), EncodeDrawData(command));
}

QByteArray RelayDrawData(DrawCode code, std::int64_t senderId, QByteArrayView receivedData)
{
    // CL is relayed without the sender id, matching DecodeRelayedDraw; CU and UN still carry it.
    if (code == DrawCode::CL)
        return "-";
    DrawCommand command;
    command.code = code;
    const int needed = command.valueCount();
    if (needed > 0) {
        const QList<QByteArray> fields = SplitFields(receivedData);
        // Too few fields give empty data, and the caller then does not relay the command; extra
        // fields are dropped.
        if (fields.size() < needed)
            return {};
        for (int i = 0; i < needed; ++i)
            command.values[std::size_t(i)] = ReadDrawNumber(fields[i]);
    }
    // Each value passes through intValue, so whatever text the sender wrote, it comes back as a
    // 32-bit whole number of at most 11 characters.
    return NumberText(senderId) + kFieldSeparator + EncodeDrawData(command);
}

std::optional<DrawCommand> DecodeRelayedDraw(DrawCode code, QByteArrayView data)
{
    DrawCommand command;
    command.code = code;
    if (code == DrawCode::CL)
        return command;
    FieldCursor fields(data);
    const std::optional<QByteArrayView> sender = fields.next();
    if (!sender)
        return std::nullopt;
    // The id is the first field; for CU and UN it is the only one.
    command.senderId = ReadInteger(*sender);
    for (int i = 0; i < command.valueCount(); ++i) {
        const std::optional<QByteArrayView> field = fields.next();
        if (!field)
            return std::nullopt;
        command.values[static_cast<std::size_t>(i)] = ReadDrawNumber(*field);
    }
    return command;
}

std::optional<DrawCommand> DecodeRelayedDraw(QByteArrayView word, QByteArrayView data)
{
    const std::optional<DrawCode> code = FindDrawCode(word);
    if (!code)
        return std::nullopt;
    return DecodeRelayedDraw(*code, data);
}

} // namespace dv
