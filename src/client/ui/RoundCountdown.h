#pragma once
// The seconds left in the round, beside the round line: the session's
// countdown from the time the server sent; empty while none runs (a server
// that does not offer "times", between rounds, while the artist chooses).

#include <QLabel>

namespace dv::client {

class RoundCountdown final : public QLabel {
public:
    explicit RoundCountdown(QWidget* parent);

    // Whole seconds left; below 0 shows nothing.
    void ShowSecondsLeft(int seconds);
};

} // namespace dv::client
