/*
 * Serves word lists from one folder. listNames reports each file's name up to its first dot, for
 * example "animals" for "animals.txt". words reads that name plus ".txt" line by line, up to
 * kMaxWordsPerList entries. Names are added only when the whole scan succeeds.
 */
#include "server/config/FolderWordSource.h"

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

std::optional<WordSource::ScanError> FolderWordSource::listNames(QList<QByteArray>& names) const
{
    const QDir dir(m_folder);
    if (!dir.exists())
        return ScanError{ENOENT, ErrorText(ENOENT) + QStringLiteral(": ") + QDir::toNativeSeparators(m_folder)};
    const QStringList files = dir.entryList(QDir::Files, QDir::Name);
    // An empty folder or a file name without a dot fails the scan, and names stays untouched.
    if (files.isEmpty())
        return ScanError{ENOENT, QStringLiteral("No word-list file in ") + QDir::toNativeSeparators(m_folder)};
    QList<QByteArray> found;
    for (const QString& file : files) {
        const qsizetype dot = file.indexOf(QLatin1Char('.'));
        if (dot < 0)
            return ScanError{EINVAL, QStringLiteral("A file name without \".\": ") + file};
        found.append(file.left(dot).toLatin1());
    }
    names.append(found);
    return std::nullopt;
}

QList<QByteArray> FolderWordSource::words(const QByteArray& name) const
{
    QList<QByteArray> words;
    QFile file(m_folder + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".txt"));
    if (!file.open(QIODevice::ReadOnly))
        return words;
    // Reading stops at the cap or at end of file. Each line loses a trailing "\n" and then a "\r",
    // and empty or "#" lines are skipped; a missing file yields an empty list.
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

} // namespace dv
