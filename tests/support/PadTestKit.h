#pragma once
// Driving a client's real pad with real mouse events, and reading back what
// its pad shows. Shared by the pad window tests and the end-to-end tests.

#include "ClientTestKit.h"
#include "client/ui/PadWidget.h"

#include <QMouseEvent>
#include <QToolButton>
#include <gtest/gtest.h>

namespace dv::client::testing {

// The pad image of this client, as its player sees it (previews left out).
inline QImage PadImage(TestClient& client)
{
    return client.session().pad().image();
}

// Mouse events on the pad widget in pad pixels (the frame added here).
class PadMouse {
public:
    explicit PadMouse(wMain& window) : m_window(window), m_pad(window.picPad) {}

    void press(QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        m_held |= button;
        send(QEvent::MouseButtonPress, at, button);
    }
    void move(QPoint at) { send(QEvent::MouseMove, at, Qt::NoButton); }
    void release(QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        m_held &= ~button;
        send(QEvent::MouseButtonRelease, at, button);
    }
    // Press, a move half-way and at the end, release.
    void drag(QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton)
    {
        move(from);
        press(from, button);
        move((from + to) / 2);
        move(to);
        release(to, button);
    }

    // A click on a tool or brush button, by its key.
    void clickButton(const char* key)
    {
        for (QToolButton* button : m_window.fraToolsPalette->findChildren<QToolButton*>()) {
            if (button->defaultAction() && button->defaultAction()->objectName() == QLatin1String(key)) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        ADD_FAILURE() << "no button " << key;
    }

private:
    void send(QEvent::Type type, QPoint at, Qt::MouseButton button)
    {
        const QPointF local = at + QPointF(PadWidget::kFrame, PadWidget::kFrame);
        QMouseEvent event(type, local, m_pad->mapToGlobal(local), button, m_held, Qt::NoModifier);
        QCoreApplication::sendEvent(m_pad, &event);
    }

    wMain& m_window;
    PadWidget* m_pad;
    Qt::MouseButtons m_held;
};

} // namespace dv::client::testing
