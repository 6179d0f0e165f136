#pragma once
// The words the artist picks from, as buttons over the top of the pad with
// the seconds left to choose in. Shown only while the session holds a choice
// (the server offered "choose" and this player is the artist); it goes away
// once the server sets the word. A pick disables the buttons until then.

#include <QByteArray>
#include <QFrame>
#include <QLabel>
#include <QList>
#include <QPushButton>

namespace dv::client {

class GameExtras;

class WordChoiceBar final : public QFrame {
    Q_OBJECT
public:
    explicit WordChoiceBar(QWidget* parent);

    // Shows the session's choice, or hides the bar when there is none.
    void ShowChoice(const GameExtras& extras);

    QLabel* labChooseWord;
    QList<QPushButton*> cmdWords;

signals:
    // The player picked the word at this index (0 for the first).
    void chosen(int index);

private:
    QList<QByteArray> m_words;
};

} // namespace dv::client
