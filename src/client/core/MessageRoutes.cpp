/*
 * Maps each command word to a route: a spec and handler, or, for drawing codes, only the code for
 * the one replay function. Dispatch cuts a frame, looks its word up, and either hands the raw data
 * to the replay or parses fields by the spec, calling the handler only when parsing succeeds.
 */
#include "client/core/MessageRoutes.h"

#include "shared/Frame.h"

namespace dv::client {

void MessageRoutes::Add(const msg::MessageSpec& spec, Handler handler)
{
    // insert replaces any earlier route for the word; Follow chains instead.
    m_routes.insert(spec.wordView(), Route{&spec, std::move(handler)});
}

void MessageRoutes::Follow(const msg::MessageSpec& spec, Handler handler)
{
    // operator[] creates an empty route when the word had none, so the chained first call is
    // skipped by the null check.
    Route& route = m_routes[spec.wordView()];
    route.spec = &spec;
    route.handler = [first = std::move(route.handler), then = std::move(handler)](const Fields& fields) {
        if (first)
            first(fields);
        then(fields);
    };
}

void MessageRoutes::AddDrawing(Replay replay)
{
    m_replay = std::move(replay);
    for (int i = 0; i < kDrawCodeCount; ++i) {
        const auto code = static_cast<DrawCode>(i);
        // These routes have no handler, which is how Dispatch tells them apart.
        m_routes.insert(DrawSpec(code).wordView(), Route{nullptr, nullptr, code});
    }
}

void MessageRoutes::Dispatch(QByteArrayView frameText) const
{
    const FrameView frame = FrameView::Cut(frameText);
    const auto route = m_routes.constFind(frame.command);
    if (route == m_routes.cend())
        return;
    if (!route->handler) {
        m_replay(route->drawCode, frame.data);
        return;
    }
    if (const std::optional<Fields> fields = msg::Parse(*route->spec, frame.data))
        route->handler(*fields);
}

} // namespace dv::client
