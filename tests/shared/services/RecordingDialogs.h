#pragma once
// Answers the program's boxes in tests and remembers what they said.

#include "Dialogs.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <optional>

namespace dv::test {

// Implements Dialogs by appending a Box to boxes for each call, in call order. Answers come from
// fields the test sets beforehand: answerYes for every yes/no question, and replies, taken front
// first, for each text prompt. The colour and file choosers always return nothing.
class RecordingDialogs final : public Dialogs {
public:
    // The colour and file choosers also record kinds "colour" and "file". A text prompt's prompt
    // goes in text, and a file request's initialName goes in defaultText.
    struct Box {
        QString kind; // "information", "warning", "critical", "question", "input"
        QString title;
        QString text;
        QString defaultText;
    };

    void information(QWidget*, const QString& title, const QString& text) override
    {
        boxes.push_back({"information", title, text, {}});
    }
    void warning(QWidget*, const QString& title, const QString& text) override
    {
        boxes.push_back({"warning", title, text, {}});
    }
    void critical(QWidget*, const QString& title, const QString& text) override
    {
        boxes.push_back({"critical", title, text, {}});
    }
    bool askYesNo(QWidget*, const QString& title, const QString& text) override
    {
        boxes.push_back({"question", title, text, {}});
        return answerYes;
    }
    std::optional<QString> getText(QWidget*, const QString& title, const QString& prompt,
                                   const QString& defaultText) override
    {
        boxes.push_back({"input", title, prompt, defaultText});
        // With no replies queued, the prompt acts as cancelled.
        if (replies.empty())
            return std::nullopt;
        const bool cancelled = !replies.front().has_value();
        const QString text = replies.front().value_or(QString());
        // The reply is used up whether it held text or Cancel.
        replies.pop_front();
        if (cancelled)
            return std::nullopt;
        return text;
    }

    std::optional<QColor> chooseColour(QWidget*) override
    {
        boxes.push_back({"colour", {}, {}, {}});
        return std::nullopt;
    }
    QString chooseFile(QWidget*, const FileRequest& request) override
    {
        boxes.push_back({"file", request.title, {}, request.initialName});
        return {};
    }

    // Applies to every yes/no question; it is false unless a test sets it.
    bool answerYes = false;
    // Replies of the input boxes in order; nullopt is Cancel.
    std::deque<std::optional<QString>> replies;
    std::deque<Box> boxes;
};

} // namespace dv::test
