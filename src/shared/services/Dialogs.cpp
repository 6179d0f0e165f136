#include "Dialogs.h"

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
        return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    }
    bool askYesNoWarning(QWidget* parent, const QString& title, const QString& text) override
    {
        return QMessageBox::warning(parent, title, text, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    }
    std::optional<QString> getText(QWidget* parent, const QString& title, const QString& prompt,
                                   const QString& defaultText) override
    {
        QInputDialog dialog(parent);
        dialog.setWindowTitle(title);
        dialog.setLabelText(prompt);
        dialog.setTextValue(defaultText);
        // Prompts name players: a nickname shows as typed, never as markup.
        if (auto* label = dialog.findChild<QLabel*>())
            label->setTextFormat(Qt::PlainText);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.textValue();
    }
};

} // namespace

Dialogs& StandardDialogs()
{
    static StandardDialogBoxes boxes;
    return boxes;
}

} // namespace dv
