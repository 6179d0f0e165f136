/*
 * Builds a fixed-size dialog that shows one connection's profile in read-only boxes and two
 * disabled radio buttons, laid out as a form with a Close button. The constructor reads the slot
 * once, when the widgets are made, so the dialog does not follow later changes to the profile.
 */
#include "server/ui/wUserInfo.h"

#include "server/core/ConnectionSlot.h"
#include "server/ui/ConsoleTexts.h"
#include "shared/Text.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace dv {
namespace {

// The boxes are read-only: the text shown is the whole value received, so
// no length limit is set (it would cut what is shown).
QLineEdit* ReadOnlyBox(QWidget* parent, const char* name, const QByteArray& value, const char* toolTip,
                       bool centred = false)
{
    auto* box = new QLineEdit(FromWire(value), parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    box->setToolTip(toolTip);
    // Puts the cursor at the start, so a value longer than its box shows its beginning rather than
    // its end.
    box->setCursorPosition(0);
    if (centred)
        box->setAlignment(Qt::AlignCenter);
    return box;
}

} // namespace

wUserInfo::wUserInfo(const ConnectionSlot& slot, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName("wUserInfo");
    setWindowTitle(console::kUserInfoCaption);
    // The dialog frees itself when it is closed, so a caller must not use its pointer after that.
    setAttribute(Qt::WA_DeleteOnClose);

    txtPlayerName = ReadOnlyBox(this, "txtPlayerName", slot.profile.nickname, "User's (nick)name..", true);
    txtAge = ReadOnlyBox(this, "txtAge", QByteArray::number(slot.profile.age), "Player's age..", true);
    txtLocation = ReadOnlyBox(this, "txtLocation", slot.profile.location, "User's geographical location..");
    txtHomepage = ReadOnlyBox(this, "txtHomepage", slot.profile.homepage, "User's homepage..");
    txtQuote = ReadOnlyBox(this, "txtQuote", slot.profile.quote, "User's quote..");

    optMale = new QRadioButton("Male", this);
    optMale->setObjectName("optMale");
    optMale->setToolTip("User is male..");
    optFemale = new QRadioButton("Female", this);
    optFemale->setObjectName("optFemale");
    optFemale->setToolTip("User is female..");
    (slot.profile.gender == "Male" ? optMale : optFemale)->setChecked(true);
    // Both buttons are disabled once one is checked, so the shown gender cannot be changed; any
    // gender other than exactly "Male", such as "male" or an empty value, shows as Female.
    optMale->setEnabled(false);
    optFemale->setEnabled(false);

    cmdClose = new QPushButton("Close", this);
    cmdClose->setObjectName("cmdClose");
    cmdClose->setToolTip("Cancel any changes made.");
    cmdClose->setDefault(true);
    // Closing here also deletes the dialog, because of WA_DeleteOnClose.
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::close);

    auto* gender = new QHBoxLayout;
    gender->addWidget(optMale);
    gender->addWidget(optFemale);
    gender->addStretch();
    auto* form = new QFormLayout(this);
    form->addRow("Player Name:", txtPlayerName);
    form->addRow("Age:", txtAge);
    form->addRow("Location:", txtLocation);
    form->addRow("Homepage:", txtHomepage);
    form->addRow("Gender:", gender);
    form->addRow("Quote:", txtQuote);
    form->addRow(cmdClose);
    setFixedWidth(360);
    // With this constraint the layout holds the dialog at its size hint, so the user cannot resize
    // it.
    form->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace dv
