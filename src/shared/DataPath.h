#pragma once
// Everything the programs keep on disk lives in the Data folder: beside the
// program while it runs from its build or unpacked folder, or under
// ../share/doodlevox/ when it is installed (the program in /usr/bin, its Data
// in /usr/share/doodlevox/Data). Paths are made here and nowhere else.

#include <QString>

namespace dv {

// programDir + "/" + relative, with the doubled separator collapsed when the
// program directory is a root ("/" or "C:/"). Nothing else is changed.
QString JoinDataPath(const QString& programDir, const QString& relative);

// The Data folder: "Data" beside the program when it exists there, else the
// installed one ("../share/doodlevox/Data" from the program's folder) when
// that exists, else "Data" beside the program.
QString DataDir();

// True when the Data folder is the program's own, beside it (a build or an
// unpacked copy); false for an installed program, whose Data is shared.
bool HasOwnDataDir();

// The full path of a file under the Data folder, e.g. DataPath("Client.ini")
// or DataPath("Wordlists/Animals.txt").
QString DataPath(const QString& relativeToData);

// Where a settings file that the program writes lives: in the Data folder
// while the program may write there; otherwise (an installed program) in the
// user's configuration folder, $XDG_CONFIG_HOME/doodlevox (~/.config/doodlevox),
// where it is first copied from the Data folder's file of that name when one
// is shipped.
QString WritableSettingsPath(const QString& fileName);

// The program directory, as the running program sees it (settable for tests).
QString ProgramDir();
void SetProgramDirForTesting(const QString& dir);

} // namespace dv
