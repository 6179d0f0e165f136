#pragma once
// The program's boxes, answered by the test. Every box is recorded; each
// answer is taken from its queue, and an empty queue answers as a user who
// closes the box would: No, Cancel, no colour, no file.

#include "shared/services/Dialogs.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>

namespace dv::test {

class RecordingDialogs final : public Dialogs {
public:
    struct Box {
        // "information", "warning", "critical", "yesno", "yesno-warning",
        // "input", "colour", "open", "save"
        QString kind;
        QString title;
        QString text;        // the message or prompt
        QString defaultText; // an input box's proposal, a file box's initial name
    };

    void information(QWidget*, const QString& title, const QString& text) override
    {
        record("information", title, text);
    }
    void warning(QWidget*, const QString& title, const QString& text) override
    {
        record("warning", title, text);
        if (whileWarningShows)
            whileWarningShows();
    }
    void critical(QWidget*, const QString& title, const QString& text) override { record("critical", title, text); }
    bool askYesNo(QWidget*, const QString& title, const QString& text) override
    {
        record("yesno", title, text);
        return Take(yesNo).value_or(false);
    }
    bool askYesNoWarning(QWidget*, const QString& title, const QString& text) override
    {
        record("yesno-warning", title, text);
        return Take(yesNo).value_or(false);
    }
    std::optional<QString> getText(QWidget*, const QString& title, const QString& prompt,
                                   const QString& defaultText) override
    {
        record("input", title, prompt, defaultText);
        if (replies.empty())
            return std::nullopt;
        const bool cancelled = !replies.front().has_value();
        QString text = replies.front().value_or(QString());
        replies.pop_front();
        if (cancelled)
            return std::nullopt;
        return text;
    }
    std::optional<QColor> chooseColour(QWidget*) override
    {
        record("colour", {}, {});
        if (whileChoosing)
            whileChoosing();
        return Take(colours);
    }
    QString chooseFile(QWidget*, const FileRequest& request) override
    {
        record(request.mode == FileMode::Open ? "open" : "save", request.title, {}, request.initialName);
        fileRequests.append(request);
        if (whileChoosing)
            whileChoosing();
        return Take(files).value_or(QString());
    }

    QStringList titles() const
    {
        QStringList list;
        for (const Box& box : boxes)
            list.append(box.title);
        return list;
    }

    std::deque<bool> yesNo;
    std::deque<std::optional<QString>> replies; // input boxes; nullopt is Cancel
    std::deque<QColor> colours;
    std::deque<QString> files;
    // Runs while a warning box is up, as a real modal box would run the
    // event loop.
    std::function<void()> whileWarningShows;
    // Runs while a colour or file dialog is up, before its answer is taken.
    std::function<void()> whileChoosing;

    QList<Box> boxes;
    QList<FileRequest> fileRequests;

private:
    template <typename T>
    static std::optional<T> Take(std::deque<T>& queue)
    {
        if (queue.empty())
            return std::nullopt;
        T answer = std::move(queue.front());
        queue.pop_front();
        return answer;
    }
    void record(const char* kind, const QString& title, const QString& text, const QString& defaultText = {})
    {
        boxes.append({QLatin1String(kind), title, text, defaultText});
    }
};

} // namespace dv::test
