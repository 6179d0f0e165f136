/*
 * Formats a main window's caption from the program's part and the version constants.
 */
#include "shared/Constants.h"

#include "shared/Version.h"

namespace dv {

QString WindowCaption(const QString& program)
{
    // The minor version is zero-padded to two digits, so 9 becomes "09".
    return QStringLiteral("Doodlevox - %1 v%2.%3 (build#%4) Beta")
        .arg(program)
        .arg(kVersionMajor)
        .arg(kVersionMinor, 2, 10, QLatin1Char('0'))
        .arg(kVersionRevision);
}

} // namespace dv
