/*
 * Puts the Dialogs interface on Qt's standard modal boxes. Each method opens one box, waits for
 * the user, and turns the answer into a bool, an optional value or a path; cancelling gives false,
 * nothing or an empty string. One instance of the private class, created on first use, serves
 * every caller through StandardDialogs().
 */
#include "shared/services/Dialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>

namespace dv {
namespace {

class StandardDialogBoxes final : public Dialogs {
public:
    void information(QWidget* parent, const QString& title, const QString& text) override
    {
        QMessageBox::information(parent, title, text);
    }
    void warning(QWidget* parent, const QString& title, const QString& text) override
    {
        QMessageBox::warning(parent, title, text);
    }
    void critical(QWidget* parent, const QString& title, const QString& text) override
    {
        QMessageBox::critical(parent, title, text);
    }
    bool askYesNo(QWidget* parent, const QString& title, const QString& text) override
    {
        // Any answer but Yes, including closing the box, counts as No.
        return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    }
    bool askYesNoWarning(QWidget* parent, const QString& title, const QString& text) override
    {
        // The warning box is asked for Yes and No buttons, so its result can be compared like the
        // question box's.
        return QMessageBox::warning(parent, title, text, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    }
    std::optional<QString> getText(QWidget* parent, const QString& title, const QString& prompt,
                                   const QString& defaultText) override
    {
        // The dialog is built by hand instead of through the one-call helper so its label can be
        // reached before it is shown.
        QInputDialog dialog(parent);
        dialog.setWindowTitle(title);
        dialog.setLabelText(prompt);
        dialog.setTextValue(defaultText);
        // Prompts name players: a nickname shows as typed, never as markup.
        if (auto* label = dialog.findChild<QLabel*>())
            label->setTextFormat(Qt::PlainText);
        // Cancel or closing the window returns nothing, which callers can tell apart from an
        // accepted empty reply.
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.textValue();
    }
    std::optional<QColor> chooseColour(QWidget* parent) override
    {
        // Every custom slot is reset before each opening, so colours picked in one session do not
        // show up in the next.
        for (int i = 0; i < QColorDialog::customCount(); ++i)
            QColorDialog::setCustomColor(i, Qt::black);
        const QColor colour = QColorDialog::getColor(Qt::black, parent);
        // The colour dialog gives an invalid colour when cancelled.
        if (!colour.isValid())
            return std::nullopt;
        return colour;
    }
    QString chooseFile(QWidget* parent, const FileRequest& request) override
    {
        // The filter text gets " (*)" added, so a filter named "Drawings" shows as "Drawings (*)"
        // and matches every file.
        QFileDialog dialog(parent, request.title, request.initialDirectory, request.filter + QStringLiteral(" (*)"));
        const bool open = request.mode == FileMode::Open;
        dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        // Open mode only accepts a file that exists; save mode accepts any name.
        dialog.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        if (!request.initialName.isEmpty())
            dialog.selectFile(request.initialName);
        // An empty QString signals cancel; otherwise only the first selected path is returned.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        return dialog.selectedFiles().first();
    }
};

} // namespace

Dialogs& StandardDialogs()
{
    // A function-local static: built on the first call, and the same object is returned every time
    // after.
    static StandardDialogBoxes boxes;
    return boxes;
}

} // namespace dv
