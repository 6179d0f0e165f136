#pragma once
// The game's word lists: their names, taken once at start-up from a
// WordSource, and a word drawn from the source's list at every pick.

#include "server/core/WordSource.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <optional>

namespace dv {

class RandomSource;

class WordLists {
public:
    using ScanError = WordSource::ScanError;

    // Takes the source's list names; the source must outlive this. On an
    // error nothing changes.
    std::optional<ScanError> scan(const WordSource& source);

    const QList<QByteArray>& names() const { return m_names; }
    bool contains(QByteArrayView name) const { return m_names.contains(name); }

    struct Pick {
        QByteArray word;               // empty when no list of the set gave one
        QList<QByteArray> failedLists; // lists that could not be read or hold no word
    };
    // One list of the set (all of them ours) drawn at
    // random, one word of it drawn at random. A list that gives no word (it
    // cannot be read, or holds none) is passed over for the next one of the
    // set, in turn, until one gives a word or all have been tried.
    Pick pickWord(const QList<QByteArray>& lists, RandomSource& random) const;

private:
    const WordSource* m_source = nullptr;
    QList<QByteArray> m_names;
};

} // namespace dv
