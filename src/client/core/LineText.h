#pragma once
// The client's two kinds of text, both as QString: its own texts (Latin-1
// literals, ClientTexts.h), for windows and transcript lines alike, and wire
// text from the server.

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
