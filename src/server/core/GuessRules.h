#pragma once
// How a chat line is held against the round's word. Letter case aside,
// nothing is trimmed: a trailing space makes a guess wrong.

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

namespace dv {

// The form in which lines and words are compared.
QString ComparedForm(QByteArrayView text);

// The line is the word.
bool IsSameWord(QByteArrayView guess, QByteArrayView word);

// A wrong guess that nearly has it: one edit away from the word (a letter
// inserted, deleted or replaced, or two neighbours swapped), two edits for
// words of kLongWord characters or more. The word itself is not close.
inline constexpr qsizetype kLongWord = 8;

// The edits a guess may be away from a word of this length and still be close.
int CloseGuessEdits(qsizetype wordLength);

bool IsCloseGuess(QByteArrayView guess, QByteArrayView word);

} // namespace dv
