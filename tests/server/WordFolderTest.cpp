// The shipped word lists' folder: which files are lists, and how a list file
// reads.

#include "server/config/FolderWordSource.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>

using namespace dv;

namespace {

// ASSERT_TRUE in a void helper returns only from the helper, so a failed open is reported but the
// test carries on. The QFile closes when it leaves scope, so the bytes are on disk before the
// source reads them.
void Write(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

TEST(WordFolder, ListsAreTheFilesNamedUpToTheirFirstDot)
{
    QTemporaryDir dir;
    Write(dir.filePath("Solo.txt"), "Giraffe\r\n");
    Write(dir.filePath("Solo.bak"), "not a list");
    Write(dir.filePath("Food.v2.txt"), "ox\r\n");
    // A folder whose name has a dot is still not a list: only files give names.
    ASSERT_TRUE(QDir(dir.path()).mkdir("Sub.d"));
    const FolderWordSource source(dir.path());
    QList<QByteArray> names;
    EXPECT_FALSE(source.listNames(names));
    // Each file gives the part of its name before the first dot, so Food.v2.txt is Food and both
    // Solo files give Solo. The names come back sorted, with duplicates kept.
    EXPECT_EQ(names, (QList<QByteArray>{"Food", "Solo", "Solo"}));
    // Either "Solo" reads Solo.txt.
    EXPECT_EQ(source.words("Solo"), QList<QByteArray>{"Giraffe"});
}

TEST(WordFolder, AFolderWithoutListsIsAnError)
{
    QTemporaryDir empty;
    QTemporaryDir dotless;
    Write(dotless.filePath("README"), "");
    // ENOENT covers both a folder that is not there and one with no files in it; EINVAL covers a
    // folder whose files all lack a dot.
    const struct {
        QString folder;
        int number;
    } cases[] = {
        {empty.filePath("missing"), ENOENT},
        {empty.path(), ENOENT},
        {dotless.path(), EINVAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        QList<QByteArray> names;
        const auto error = FolderWordSource(c.folder).listNames(names);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->number, c.number);
        EXPECT_FALSE(error->description.isEmpty());
        EXPECT_TRUE(names.isEmpty());
    }
}

TEST(WordFolder, ListFilesAreReadAsTheyStand)
{
    QTemporaryDir dir;
    const FolderWordSource source(dir.path());
    // Blank lines and a lone # are skipped. Every other line is a word as written, spaces and a
    // leading # included.
    Write(dir.filePath("Mixed.txt"), "two words\r\n\r\n#\r\n# hash\r\nsingle\r\n");
    EXPECT_EQ(source.words("Mixed"), (QList<QByteArray>{"two words", "# hash", "single"}));
    Write(dir.filePath("Hashes.txt"), "\r\n#\r\n\r\n#\r\n");
    EXPECT_TRUE(source.words("Hashes").isEmpty());
    EXPECT_TRUE(source.words("Missing").isEmpty());
    QByteArray many;
    // 1500 lines overflow the cap; the words kept are the first ones in file order.
    for (int i = 0; i < 1500; ++i)
        many += "w" + QByteArray::number(i) + "\r\n";
    Write(dir.filePath("Many.txt"), many);
    const QList<QByteArray> words = source.words("Many");
    ASSERT_EQ(words.size(), FolderWordSource::kMaxWordsPerList);
    EXPECT_EQ(words.last(), "w1000");
    // A list is read anew each time: a change shows at the next pick.
    Write(dir.filePath("Mixed.txt"), "ox\n");
    EXPECT_EQ(source.words("Mixed"), QList<QByteArray>{"ox"});
}

} // namespace
