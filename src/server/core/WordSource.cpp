/*
 * Serves lists held in memory; listNames appends to the caller's list without clearing it.
 */
#include "server/core/WordSource.h"

#include <cerrno>

namespace dv {

std::optional<WordSource::ScanError> MemoryWordSource::listNames(QList<QByteArray>& names) const
{
    if (lists.isEmpty())
        return ScanError{ENOENT, QStringLiteral("No word list")};
    for (const auto& list : lists)
        names.append(list.first);
    return std::nullopt;
}

QList<QByteArray> MemoryWordSource::words(const QByteArray& name) const
{
    // When two lists share a name, only the earlier one is ever read.
    for (const auto& [listName, words] : lists) {
        if (listName == name)
            return words;
    }
    return {};
}

} // namespace dv
