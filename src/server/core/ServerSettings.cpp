/*
 * Builds the default message of the day from the version numbers; a minor number of 5 shows as
 * "05".
 */
#include "server/core/ServerSettings.h"

#include "shared/Version.h"

namespace dv {

QByteArray ServerSettings::DefaultMotd()
{
    return "Doodlevox Server v" + QByteArray::number(kVersionMajor) + '.' +
           QByteArray::number(kVersionMinor).rightJustified(2, '0') + ", enjoy your stay.";
}

} // namespace dv
