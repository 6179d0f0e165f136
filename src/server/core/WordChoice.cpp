/*
 * Builds each offer from repeated draws, drops repeats within the offer and places remembered
 * words after fresh ones; every word handed out is remembered.
 */
#include "server/core/WordChoice.h"

#include "server/core/GuessRules.h"

#include <algorithm>

namespace dv {

QList<QByteArray> WordChoice::offer(int count, const std::function<QByteArray()>& draw)
{
    count = std::clamp(count, kMinChoices, kMaxChoices);
    QList<QByteArray> fresh;
    QList<QByteArray> used; // drawn, but offered before: taken only to fill up
    QSet<QString> seen;
    for (int tries = count * kDrawsPerWord; tries > 0 && fresh.size() < count; --tries) {
        const QByteArray word = draw();
        if (word.isEmpty())
            break;
        const QString key = ComparedForm(word);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        (m_used.contains(key) ? used : fresh).append(word);
    }
    QList<QByteArray> words = fresh;
    // Remembered words only fill the gap: fresh [cat] with used [dog, ox] gives [cat, dog] for a
    // count of 2.
    words.append(used.first(std::min(used.size(), count - words.size())));
    for (const QByteArray& word : std::as_const(words))
        remember(word);
    return words;
}

void WordChoice::remember(const QByteArray& word)
{
    // At 2000 entries the memory is cleared before the new word goes in.
    if (m_used.size() >= kMaxRemembered)
        m_used.clear();
    m_used.insert(ComparedForm(word));
}

} // namespace dv
