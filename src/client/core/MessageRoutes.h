#pragma once
// The client's table from command word to handler. Each part of the session
// adds the words it handles; a drawing code goes to the one replay, read in
// place. Words nobody handles are ignored, and the ones the client ignores
// on purpose are listed in kIgnoredWords, so a test can tell a forgotten
// message from a deliberate silence.

#include "shared/Drawing.h"
#include "shared/Messages.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>

#include <functional>

namespace dv::client {

using Fields = QList<QByteArray>;

class MessageRoutes {
public:
    // A handler gets the fields of its message, each cut to what the client
    // keeps of it (the catalogue's lengths), so no server can make a line,
    // label or tip longer than those.
    using Handler = std::function<void(const Fields& fields)>;
    using Replay = std::function<void(DrawCode code, QByteArrayView data)>;

    void Add(const msg::MessageSpec& spec, Handler handler);
    template <typename Part>
    void Add(const msg::MessageSpec& spec, Part* part, void (Part::*handler)(const Fields&))
    {
        Add(spec, [part, handler](const Fields& fields) { (part->*handler)(fields); });
    }
    // Runs after the handler the word has (if any): a part that follows a
    // message another part handles.
    void Follow(const msg::MessageSpec& spec, Handler handler);
    // Every drawing code, relayed with the artist's id in front: its fields
    // are checked by the replay, not here.
    void AddDrawing(Replay replay);

    // Handles one frame: a frame short of a field its handler needs, and a
    // word without a handler, are ignored.
    void Dispatch(QByteArrayView frame) const;
    bool Handles(QByteArrayView word) const { return m_routes.contains(word); }

private:
    struct Route {
        const msg::MessageSpec* spec = nullptr;
        Handler handler;
        DrawCode drawCode = DrawCode::CL; // when there is no handler
    };
    // The keys view the catalogue's own words, so looking a frame's word up
    // copies nothing.
    QHash<QByteArrayView, Route> m_routes;
    Replay m_replay;
};

// Server-to-client words the client reads nothing of, each for a reason.
inline constexpr const msg::MessageSpec* kIgnoredWords[] = {
    &msg::s2c::InfoChg, // the client shows no player notes
};

} // namespace dv::client
