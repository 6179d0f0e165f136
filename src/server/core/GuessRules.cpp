#include "server/core/GuessRules.h"

#include "shared/Text.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace dv {

QString ComparedForm(QByteArrayView text)
{
    // Letter by letter, as a case-blind comparison does: a sharp s stays one letter.
    QString form = FromWire(text.toByteArray());
    for (QChar& c : form)
        c = QChar(char16_t(QChar::toCaseFolded(c.unicode())));
    return form;
}

bool IsSameWord(QByteArrayView guess, QByteArrayView word)
{
    return ComparedForm(guess) == ComparedForm(word);
}

int CloseGuessEdits(qsizetype wordLength)
{
    return wordLength >= kLongWord ? 2 : 1;
}

namespace {
// The edit distance of a and b, neighbours swapped counting as one edit;
// any distance above `limit` is reported as limit + 1. Only the cells within
// `limit` of the diagonal are worked out, so a long guess costs little.
int BoundedEditDistance(const QString& a, const QString& b, int limit)
{
    const qsizetype n = a.size();
    const qsizetype m = b.size();
    const int over = limit + 1;
    if (std::abs(n - m) > limit)
        return over;
    // Rows i - 2, i - 1 and i of the table; cells off the band stay `over`.
    std::vector<int> before(std::size_t(m + 1), over);
    std::vector<int> previous(std::size_t(m + 1), over);
    std::vector<int> current(std::size_t(m + 1), over);
    for (qsizetype j = 0; j <= std::min<qsizetype>(m, limit); ++j)
        previous[std::size_t(j)] = int(j);
    for (qsizetype i = 1; i <= n; ++i) {
        std::fill(current.begin(), current.end(), over);
        if (i <= limit)
            current[0] = int(i);
        const qsizetype from = std::max<qsizetype>(1, i - limit);
        const qsizetype to = std::min<qsizetype>(m, i + limit);
        for (qsizetype j = from; j <= to; ++j) {
            const std::size_t J = std::size_t(j);
            const bool same = a[i - 1] == b[j - 1];
            int cell = std::min({previous[J - 1] + (same ? 0 : 1), previous[J] + 1, current[J - 1] + 1});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                cell = std::min(cell, before[J - 2] + 1);
            current[J] = std::min(cell, over);
        }
        std::swap(before, previous);
        std::swap(previous, current);
    }
    return previous[std::size_t(m)];
}
} // namespace

bool IsCloseGuess(QByteArrayView guess, QByteArrayView word)
{
    const QString g = ComparedForm(guess);
    const QString w = ComparedForm(word);
    if (w.isEmpty())
        return false;
    const int edits = CloseGuessEdits(w.size());
    const int distance = BoundedEditDistance(g, w, edits);
    return distance > 0 && distance <= edits;
}

} // namespace dv
