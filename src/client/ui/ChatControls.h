#pragma once
// The chat controls both the main window and the floating chat bar hold: a
// transcript box, a one-line chat input and a player list, each set up and
// bound to the session's state in one way.

#include "client/core/Transcript.h"

#include <QLineEdit>
#include <QTextEdit>
#include <QTreeView>

#include <functional>

class QAbstractItemModel;

namespace dv::client {

// A read-only rich-text box that shows the transcript (Show) with its caret
// after the newest line, or an empty page of its own.
class TranscriptBox final : public QTextEdit, private TranscriptView {
public:
    explicit TranscriptBox(QWidget* parent);
    void Show(Transcript& transcript);
    // Lets go of the transcript, which outlives the box.
    void Release(Transcript& transcript);

private:
    void transcriptAppended() override;
};

// A chat input: at most as many characters as one "SAY" carries, Tahoma
// 8.25 pt or the closest font present.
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
