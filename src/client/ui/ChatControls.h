#pragma once
// The chat controls both the main window and the floating chat bar hold: a
// transcript box, a one-line chat input and a player list, each set up and
// bound to the session's state in one way.

#include <QLineEdit>
#include <QTextEdit>
#include <QTreeView>

#include <functional>

class QAbstractItemModel;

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

// Gives a window's chat controls their mouse rules: a double-click on the
// transcript puts the caret in the chat input (the box still gets the
// click); on the player list a double-click asks for the user's information
// and the right button released for the user menu at the pointer.
void AddChatControlsMouse(QTextEdit* transcript, QLineEdit* input, QTreeView* players,
                          std::function<void()> userInformation,
                          std::function<void(const QPoint& globalPosition)> userMenu);

} // namespace dv::client
