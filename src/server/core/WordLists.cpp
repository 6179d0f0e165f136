#include "server/core/WordLists.h"

#include "shared/Frame.h"
#include "shared/Timer.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

namespace dv {

namespace {
QString ErrorText(int number)
{
    return QString::fromLocal8Bit(std::strerror(number));
}
} // namespace

std::optional<WordLists::ScanError> WordLists::scan(const QString& folder)
{
    const QDir dir(folder);
    if (!dir.exists())
        return ScanError{ENOENT, ErrorText(ENOENT) + QStringLiteral(": ") + QDir::toNativeSeparators(folder)};
    const QStringList files = dir.entryList(QDir::Files, QDir::Name);
    if (files.isEmpty())
        return ScanError{ENOENT, QStringLiteral("No word-list file in ") + QDir::toNativeSeparators(folder)};
    QList<QByteArray> names;
    for (const QString& file : files) {
        const qsizetype dot = file.indexOf(QLatin1Char('.'));
        if (dot < 0)
            return ScanError{EINVAL, QStringLiteral("A file name without \".\": ") + file};
        names.append(file.left(dot).toLatin1());
    }
    m_folder = folder;
    m_names = names;
    return std::nullopt;
}

QList<QByteArray> WordLists::ReadWords(const QString& path)
{
    QList<QByteArray> words;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return words;
    while (words.size() < kMaxWordsPerList && !file.atEnd()) {
        QByteArray line = file.readLine();
        if (line.endsWith('\n'))
            line.chop(1);
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty() && line != "#")
            words.append(line);
    }
    return words;
}

WordLists::Pick WordLists::pickWord(const QList<QByteArray>& lists, RandomSource& random) const
{
    Pick pick;
    if (lists.isEmpty())
        return pick;
    const int first = random.below(int(lists.size()));
    for (int i = 0; i < lists.size(); ++i) {
        const QByteArray& name = lists[(first + i) % lists.size()];
        // Only names of our own scan are opened, never a name as a client sent it.
        const QList<QByteArray> words =
            contains(name) ? ReadWords(m_folder + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".txt"))
                           : QList<QByteArray>();
        if (!words.isEmpty()) {
            pick.word = words[random.below(int(words.size()))];
            return pick;
        }
        if (!pick.failedLists.contains(name))
            pick.failedLists.append(name);
    }
    return pick;
}

} // namespace dv
