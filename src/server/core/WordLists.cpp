/*
 * Keeps the list names from one successful scan and, at each pick, asks the source for a list's
 * current words, walking the chosen lists from a random start.
 */
#include "server/core/WordLists.h"

#include "shared/Frame.h"
#include "shared/Timer.h"

namespace dv {

std::optional<WordLists::ScanError> WordLists::scan(const WordSource& source)
{
    QList<QByteArray> names;
    // Names gather in a local list, so a failed scan leaves the earlier names and source in place.
    if (auto error = source.listNames(names))
        return error;
    m_source = &source;
    m_names = names;
    return std::nullopt;
}

WordLists::Pick WordLists::pickWord(const QList<QByteArray>& lists, RandomSource& random) const
{
    Pick pick;
    if (lists.isEmpty())
        return pick;
    const int first = random.below(int(lists.size()));
    for (int i = 0; i < lists.size(); ++i) {
        // With lists [A, B, C] and first 1, the order tried is B, C, A.
        const QByteArray& name = lists[(first + i) % lists.size()];
        // Only names of our own scan are asked for, never a name as a client sent it.
        const QList<QByteArray> words = contains(name) ? m_source->words(name) : QList<QByteArray>();
        if (!words.isEmpty()) {
            pick.word = words[random.below(int(words.size()))];
            return pick;
        }
        // A name given twice in the set is reported once.
        if (!pick.failedLists.contains(name))
            pick.failedLists.append(name);
    }
    return pick;
}

} // namespace dv
