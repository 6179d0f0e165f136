/*
 * Builds every path the programs keep on disk, starting from the program directory. DataDir
 * prefers a Data folder beside the program, then the installed share folder, and DataPath and
 * WritableSettingsPath build on its answer. Tests replace the program directory through one static
 * string that every later call reads.
 */
#include "shared/DataPath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace dv {

namespace {
// An empty value means no override, so ProgramDir falls back to the application's own folder.
QString& ProgramDirOverride()
{
    static QString dir;
    return dir;
}

constexpr char kInstalledDataDir[] = "../share/doodlevox/Data";
constexpr char kUserConfigFolder[] = "doodlevox";
} // namespace

QString JoinDataPath(const QString& programDir, const QString& relative)
{
    // A root already ends in the separator, so "/" and "Data" give "/Data", not "//Data".
    if (programDir.endsWith(QLatin1Char('/')))
        return programDir + relative;
    return programDir + QLatin1Char('/') + relative;
}

QString ProgramDir()
{
    const QString& dir = ProgramDirOverride();
    return dir.isEmpty() ? QCoreApplication::applicationDirPath() : dir;
}

void SetProgramDirForTesting(const QString& dir)
{
    ProgramDirOverride() = dir;
}

QString DataDir()
{
    QString beside = JoinDataPath(ProgramDir(), QStringLiteral("Data"));
    if (QFileInfo(beside).isDir())
        return beside;
    // cleanPath folds away the "..": a program in "/usr/bin" gives "/usr/share/doodlevox/Data".
    const QString installed = QDir::cleanPath(JoinDataPath(ProgramDir(), QLatin1String(kInstalledDataDir)));
    // When neither folder exists, the path beside the program is still returned.
    return QFileInfo(installed).isDir() ? installed : beside;
}

bool HasOwnDataDir()
{
    // This is true exactly when DataDir chose the path beside the program, which includes the case
    // where no Data folder exists at all.
    return DataDir() == JoinDataPath(ProgramDir(), QStringLiteral("Data"));
}

QString DataPath(const QString& relativeToData)
{
    return DataDir() + QLatin1Char('/') + relativeToData;
}

QString WritableSettingsPath(const QString& fileName)
{
    // Only a Data folder beside the program is the program's own; an installed
    // one is shared by every user and never holds anybody's settings.
    QString shipped = DataPath(fileName);
    const QFileInfo dataDir(DataDir());
    const QFileInfo file(shipped);
    // The file is used in place only if it already exists and is writable, or may be created in a
    // writable folder.
    if (HasOwnDataDir() && dataDir.isDir() && dataDir.isWritable() && (!file.exists() || file.isWritable()))
        return shipped;

    const QString userDir =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') + kUserConfigFolder;
    QString user = userDir + QLatin1Char('/') + fileName;
    QDir().mkpath(userDir);
    // An existing user copy is never overwritten, so later runs keep the user's own changes.
    if (!QFileInfo::exists(user) && file.exists()) {
        // First run: start from the shipped defaults; the copy must be ours to write.
        if (QFile::copy(shipped, user))
            QFile::setPermissions(user, QFile::permissions(user) | QFile::WriteOwner | QFile::ReadOwner);
    }
    // The user path is returned even when no file was shipped or the copy failed.
    return user;
}

} // namespace dv
