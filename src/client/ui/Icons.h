#pragma once
// The small pictures of the tool bars and the server browser, drawn at run
// time so the program ships no image files.

#include <QIcon>
#include <QString>

namespace dv::client {

// Tool bar keys ("CLEAR" ... "UNDO", "FILLTYPE_HOLLOW", "FILLTYPE_SOLID"),
// brush keys ("SMALLBRUSH" ... "HUGEBRUSH") and the server browser's keys
// ("_public", "_recent", "_favourites", "_server", "_exclamation", "_protected").
QIcon KeyedIcon(const QString& key);

} // namespace dv::client
