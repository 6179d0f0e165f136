#include "DataPath.h"

#include <QCoreApplication>

namespace dv {

namespace {
QString& ProgramDirOverride()
{
    static QString dir;
    return dir;
}
} // namespace

QString JoinDataPath(const QString& programDir, const QString& relative)
{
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

QString DataPath(const QString& relativeToData)
{
    return JoinDataPath(ProgramDir(), QStringLiteral("Data/") + relativeToData);
}

} // namespace dv
