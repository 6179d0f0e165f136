#pragma once
// The chat controls both the main window and the floating chat bar hold: a
// transcript box, a one-line chat input and a player list, each set up and
// bound to the session's state in one way.

#include <QLineEdit>
#include <QTextEdit>
#include <QTreeView>

class QAbstractItemModel;
class QEvent;

namespace dv::client {

class Transcript;

// A read-only rich-text box.
QTextEdit* MakeTranscriptBox(QWidget* parent);
// Shows the transcript and keeps the caret after its newest line.
void ShowTranscript(QTextEdit* box, Transcript& transcript);
// Lets go of the transcript, which outlives the box.
void ReleaseTranscript(QTextEdit* box, Transcript& transcript);

// A chat input: at most 512 characters, Tahoma 8.25 pt or the closest font
// present.
QLineEdit* MakeChatLine(QWidget* parent);

// A report list with the columns "User" and "Score" and one selected row.
QTreeView* MakePlayerListView(QWidget* parent);
void ShowPlayers(QTreeView* view, QAbstractItemModel* players);

// What a mouse event on a player list's viewport asks for: a double-click
// the user's information, the right button released the user menu.
enum class PlayerListAction { None, UserInformation, UserMenu };
PlayerListAction PlayerListMouse(const QEvent* event);

} // namespace dv::client
