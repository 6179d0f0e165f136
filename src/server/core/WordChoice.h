#pragma once
// The words an artist chooses from. Each offer holds different words, drawn
// one at a time from the game's lists; a word offered (or dealt) before in
// the same game is passed over while others turn up, so a game does not
// repeat itself until its lists run short. Words are told apart as guesses
// are: "Ox" and "ox" are one word.

#include "shared/Messages.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>

namespace dv {

class WordChoice {
public:
    static constexpr int kMinChoices = 1;
    static constexpr int kMaxChoices = msg::s2c::kMaxWordChoices;
    // Draws tried for each word of an offer before it makes do with fewer.
    static constexpr int kDrawsPerWord = 8;
    // Words remembered per game; past this the memory starts afresh.
    static constexpr qsizetype kMaxRemembered = 2000;

    // A new game: every word may come again.
    void newGame() { m_used.clear(); }
    // Up to `count` different words from `draw` (a word at random; empty
    // when none can be had), fresh ones first; empty when draw gives none.
    // The words are remembered.
    QList<QByteArray> offer(int count, const std::function<QByteArray()>& draw);
    // A word dealt without a choice is not offered again either.
    void remember(const QByteArray& word);

private:
    QSet<QString> m_used;
};

} // namespace dv
