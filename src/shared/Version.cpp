/*
 * Builds the version texts from the three constants with zero-padded minor and revision, and reads
 * the full text back as a number.
 */
#include "shared/Version.h"

#include "shared/Numbers.h"

namespace dv {

QByteArray ShortVersionText()
{
    return QByteArray::number(kVersionMajor) + QByteArray::number(kVersionMinor).rightJustified(2, '0');
}

QByteArray VersionText()
{
    return ShortVersionText() + QByteArray::number(kVersionRevision).rightJustified(3, '0');
}

std::int64_t VersionNumber()
{
    return ReadInteger(VersionText());
}

} // namespace dv
