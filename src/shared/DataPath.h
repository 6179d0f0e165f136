#pragma once
// Everything the programs keep on disk lives in the Data folder beside the
// program. Paths are made here and nowhere else.

#include <QString>

namespace dv {

// programDir + "/" + relative, with the doubled separator collapsed when the
// program directory is a root ("/" or "C:/"). Nothing else is changed.
QString JoinDataPath(const QString& programDir, const QString& relative);

// The full path of a file under the Data folder beside the running program,
// e.g. DataPath("Client.ini") or DataPath("Wordlists/Animals.txt").
QString DataPath(const QString& relativeToData);

// The program directory, as the running program sees it (settable for tests).
QString ProgramDir();
void SetProgramDirForTesting(const QString& dir);

} // namespace dv
