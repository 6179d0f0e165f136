#pragma once
// The podium over the pad: a small panel, not a box the player must close,
// that shows the core's Podium while it is up. Clicks go through it to the pad.

#include "client/core/Podium.h"

#include <QLabel>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace dv::client {

class PodiumOverlay final : public QWidget {
    Q_OBJECT
public:
    // Shown centred over `pad`, as a sibling above it.
    PodiumOverlay(Podium& podium, QWidget* pad);
    ~PodiumOverlay() override;

    QLabel* labPodiumTitle = nullptr;
    // One line per place: "1.  Ben  90".
    QList<QLabel*> labPodiumPlaces;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    Podium& m_podium;
    QPointer<QWidget> m_pad;
};

} // namespace dv::client
