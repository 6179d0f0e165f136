#pragma once
// The modal boxes both programs ask the user with. Windows call them through
// this interface so tests can answer for the user; the programs use
// StandardDialogs().

#include <QColor>
#include <QString>
#include <optional>

class QWidget;

namespace dv {

class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual void information(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void warning(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void critical(QWidget* parent, const QString& title, const QString& text) = 0;
    // True for Yes.
    virtual bool askYesNo(QWidget* parent, const QString& title, const QString& text) = 0;
    // The same with the exclamation icon, for a refusal that offers a way on.
    virtual bool askYesNoWarning(QWidget* parent, const QString& title, const QString& text)
    {
        return askYesNo(parent, title, text);
    }
    // The reply, or nothing when the user cancels.
    virtual std::optional<QString> getText(QWidget* parent, const QString& title, const QString& prompt,
                                           const QString& defaultText) = 0;

    // The colour chooser: solid colours only, no preset, custom slots black
    // each time. Nothing when the user cancels.
    virtual std::optional<QColor> chooseColour(QWidget* parent) = 0;

    // The open dialog (the file must exist) or the save dialog (asks before
    // overwriting). The chosen full path, or "" when the user cancels.
    enum class FileMode { Open, Save };
    struct FileRequest {
        FileMode mode = FileMode::Open;
        QString title;
        QString initialName;
        QString filter;
        QString initialDirectory;
    };
    virtual QString chooseFile(QWidget* parent, const FileRequest& request) = 0;
};

// QMessageBox and QInputDialog.
Dialogs& StandardDialogs();

} // namespace dv
