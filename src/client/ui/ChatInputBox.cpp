#include "client/ui/ChatInputBox.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

namespace dv::client {

ChatInputBox::ChatInputBox(QLineEdit* box, ChatSender& sender, std::function<void()> onKeyDown)
    : QObject(box), m_box(box), m_input(sender), m_onKeyDown(std::move(onKeyDown))
{
    box->installEventFilter(this);
}

bool ChatInputBox::eventFilter(QObject* watched, QEvent* event)
{
    // A disabled box still passes the keys sent to it through here.
    if (watched != m_box || event->type() != QEvent::KeyPress || !m_box->isEnabled())
        return QObject::eventFilter(watched, event);
    if (m_onKeyDown)
        m_onKeyDown();
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Swallowed even when the box is empty: no beep, no default button.
    {
        // A command may close the window that holds the box.
        const QPointer<QLineEdit> box = m_box;
        if (m_input.Enter(box->text()) && box)
            box->clear();
    }
        return true;
    case Qt::Key_Up:
        m_box->setText(m_input.Recall(m_box->text()));
        m_box->end(false);
        return true;
    default:
        return false;
    }
}

} // namespace dv::client
