#pragma once
// Binds a one-line edit box to the chat rules: Enter runs the line, Up
// recalls, and every key pressed down can make a sound.

#include "client/core/ChatInput.h"

#include <QObject>

#include <functional>

class QLineEdit;

namespace dv::client {

class ChatInputBox final : public QObject {
    Q_OBJECT
public:
    // The binding lives as long as the box. onKeyDown runs for every key
    // pressed down in the box, Enter and the arrows included.
    ChatInputBox(QLineEdit* box, ChatSender& sender, std::function<void()> onKeyDown = {});

    ChatInput& input() { return m_input; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_box;
    ChatInput m_input;
    std::function<void()> m_onKeyDown;
};

} // namespace dv::client
