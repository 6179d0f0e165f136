#pragma once
// Where the game's word lists come from. The core reads no files: the
// program hands it the folder of list files (FolderWordSource), a test or a
// fuzz target a few lists held in memory (MemoryWordSource).

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace dv {

class WordSource {
public:
    struct ScanError {
        int number = 0;
        QString description;
    };

    virtual ~WordSource() = default;
    // The names of the lists in order (a name may come twice); an error when
    // they cannot be listed or there is none.
    virtual std::optional<ScanError> listNames(QList<QByteArray>& names) const = 0;
    // The words of a list as it stands now; empty when it cannot be read or
    // holds none.
    virtual QList<QByteArray> words(const QByteArray& name) const = 0;
};

class MemoryWordSource final : public WordSource {
public:
    using Lists = QList<std::pair<QByteArray, QList<QByteArray>>>;
    explicit MemoryWordSource(Lists initial = {}) : lists(std::move(initial)) {}

    // An error when there is no list.
    std::optional<ScanError> listNames(QList<QByteArray>& names) const override;
    // The words of the first list of that name.
    QList<QByteArray> words(const QByteArray& name) const override;

    Lists lists; // may change between two picks, as a list file may
};

} // namespace dv
