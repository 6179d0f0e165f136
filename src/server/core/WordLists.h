#pragma once
// The word lists: text files in Data/Wordlists, one list per file. The names
// are read once at start-up; a word is drawn by reading the chosen file anew
// at every pick.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <optional>

namespace dv {

class RandomSource;

class WordLists {
public:
    // Words held per list; lines past this are ignored.
    static constexpr int kMaxWordsPerList = 1001;

    struct ScanError {
        int number = 0;
        QString description;
    };
    // Names of the normal files of the folder, each cut at its first ".".
    // Fails when the folder cannot be listed, holds no file, or a name has no ".".
    std::optional<ScanError> scan(const QString& folder);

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

    // The words of one list file as PickWord counts them.
    static QList<QByteArray> ReadWords(const QString& path);

private:
    QString m_folder;
    QList<QByteArray> m_names;
};

} // namespace dv
