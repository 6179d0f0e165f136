#pragma once
// The two kinds of text a transcript line is built from, both as QString:
// the client's own texts (ClientTexts.h) and wire text from the server.

#include "shared/Text.h"

#include <QByteArray>
#include <QString>

namespace dv::client::linetext {

inline QString S(const char* latin1)
{
    return QLatin1String(latin1);
}

inline QString W(const QByteArray& wire)
{
    return FromWire(wire);
}

} // namespace dv::client::linetext
