#pragma once
// A connection of another transport than the game port's TCP (a browser's
// WebSocket): the network shell hands its bytes to the core and writes the
// core's output to it like a socket's, through the write path.

#include "server/net/WritePath.h"

#include <QByteArrayView>

#include <functional>

namespace dv {

class OtherConnection : public Outlet {
public:
    // Set by the shell when the core takes the connection.
    std::function<void(QByteArrayView bytes)> arrived;
    std::function<void()> closed; // the peer ended it, told once, after what it sent

    // Off: arrivals wait (the core paces the connection) until it is on again.
    virtual void setReading(bool on) = 0;
    // Ends it, after what was sent or at once, and lets it go: it frees
    // itself once it is safe to (it may be inside one of its own signals).
    // Nothing is told afterwards.
    virtual void end(bool abortNow) = 0;
};

} // namespace dv
