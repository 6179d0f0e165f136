#pragma once
// The word lists as the program ships them: text files in Data/Wordlists (or
// the folder the settings name), one list per file, named by the file name
// up to its first ".". A list is read anew at every pick, so an operator may
// change it while the server runs.

#include "server/core/WordSource.h"

namespace dv {

class FolderWordSource final : public WordSource {
public:
    // Words read per list; lines past this are ignored.
    static constexpr int kMaxWordsPerList = 1001;

    explicit FolderWordSource(QString folder) : m_folder(std::move(folder)) {}

    // The normal files of the folder by name; fails when the folder cannot
    // be listed, holds no file, or a name has no ".".
    std::optional<ScanError> listNames(QList<QByteArray>& names) const override;
    // The file of that name with ".txt", line by line: blank lines and lines
    // of a lone "#" are not words.
    QList<QByteArray> words(const QByteArray& name) const override;

private:
    QString m_folder;
};

} // namespace dv
