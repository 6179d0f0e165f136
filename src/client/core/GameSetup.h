#pragma once
// The rules of the game-setup dialog, apart from its widgets: the room name
// it proposes, the word-list names it shows, the ranges of its two number
// boxes and the "STARTGAME" frame it sends.

#include <QByteArray>
#include <QList>

#include <optional>

namespace dv::client {

// A number box of the dialog and the range it keeps its text in.
struct NumberRange {
    int low;
    int high;
};
inline constexpr NumberRange kPlayerLimitRange{0, 40};
inline constexpr NumberRange kTotalRoundsRange{5, 100};

// The host name with its first character in upper case, then "'s room!".
QByteArray RoomNameFor(const QByteArray& hostName);

// The fields of a "WORDLIST" frame as list names: every ".txt" removed.
QList<QByteArray> WordListNames(const QList<QByteArray>& fields);

// After a key release: the text raised to the low end or lowered to the high
// end when its numeric value leaves the range, else unchanged.
QByteArray ClampedOnKeyRelease(const QByteArray& text, NumberRange range);

// An up or down button: the numeric value plus or minus one, unless the text
// already stands exactly at that end of the range.
QByteArray SteppedUp(const QByteArray& text, NumberRange range);
QByteArray SteppedDown(const QByteArray& text, NumberRange range);

// The whole "STARTGAME" frame: the four texts each followed by a field
// separator, then a list separator before every ticked name. Nothing when no
// list is ticked.
struct GameSettings {
    QByteArray roomName;
    QByteArray description;
    QByteArray playerLimit;
    QByteArray totalRounds;
    QList<QByteArray> wordLists;  // the ticked names, in list order
};
std::optional<QByteArray> StartGameFrame(const GameSettings& settings);

} // namespace dv::client
