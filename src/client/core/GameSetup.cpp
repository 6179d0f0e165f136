/*
 * Holds the setup dialog's rules as pure functions on wire bytes: the proposed room name, the
 * displayed word-list names, the clamping and stepping of the number boxes, and the STARTGAME
 * frame. Text is converted to QString only to upper-case the host name's first character.
 */
#include "client/core/GameSetup.h"

#include "client/core/ClientTexts.h"

#include "shared/Frame.h"
#include "shared/Messages.h"
#include "shared/Numbers.h"
#include "shared/Text.h"

#include <limits>

namespace dv::client {

QByteArray RoomNameFor(const QByteArray& hostName)
{
    // The first character is upper-cased after conversion from wire bytes, so non-ASCII letters
    // work too; an empty host name gives just the suffix.
    QString name = FromWire(hostName);
    if (!name.isEmpty())
        name[0] = name[0].toUpper();
    return ToWire(name) + text::kRoomNameSuffix;
}

QList<QByteArray> WordListNames(const QList<QByteArray>& fields)
{
    QList<QByteArray> names;
    names.reserve(fields.size());
    // Each field is copied, so replace leaves the input untouched; for example, "animals.txt"
    // becomes "animals".
    for (QByteArray field : fields)
        names.append(field.replace(".txt", ""));
    return names;
}

QByteArray ClampedOnKeyRelease(const QByteArray& text, NumberRange range)
{
    // With {5, 100}, "150" becomes "100" and "2" becomes "5", while text already in range is
    // returned exactly as typed.
    const std::int64_t value = ReadInteger(text);
    if (value < range.low)
        return NumberText(range.low);
    if (value > range.high)
        return NumberText(range.high);
    return text;
}

namespace {
// One step from the text's value; a pasted number already at the end of the
// 64-bit range stays there.
QByteArray Stepped(const QByteArray& text, int step)
{
    const std::int64_t value = ReadInteger(text);
    const bool atEnd = step > 0 ? value == std::numeric_limits<std::int64_t>::max()
                                : value == std::numeric_limits<std::int64_t>::min();
    return NumberText(atEnd ? value : value + step);
}
} // namespace

QByteArray SteppedUp(const QByteArray& text, NumberRange range)
{
    // Only text equal to the end's own digits stops the step; with {0, 40}, "40" stays, but "41"
    // steps to "42", and a later key release clamps it.
    return text == NumberText(range.high) ? text : Stepped(text, 1);
}

QByteArray SteppedDown(const QByteArray& text, NumberRange range)
{
    return text == NumberText(range.low) ? text : Stepped(text, -1);
}

std::optional<QByteArray> StartGameFrame(const GameSettings& settings)
{
    if (settings.wordLists.isEmpty())
        return std::nullopt;
    return msg::Build(msg::c2s::StartGame, {settings.roomName, settings.description, settings.playerLimit,
                                            settings.totalRounds, msg::EncodeNameList(settings.wordLists)});
}

} // namespace dv::client
