/*
 * Builds the two profile dialogs on a shared ProfileFields group box. wUserProfile fills the
 * fields from the session's stored profile. On Save it checks the typed nickname against the
 * session's nickname filter, then writes a new Profile back and saves it; Cancel only closes.
 * wUserInfo makes the same fields read-only and fills them from six byte fields in a fixed order.
 * Each line edit keeps its typing limit in a property, and a textChanged hook holds its maximum
 * length at the larger of that limit and the text's current length.
 */
#include "client/ui/ProfileWindows.h"

#include "client/core/ClientSession.h"
#include "client/ui/Audio.h"
#include "client/ui/NicknameMessage.h"
#include "shared/Text.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace dv::client {

namespace {
// The typing limits hold for what is typed. A longer value the program puts
// in (a nickname set by "/nick", a server's record) is shown whole; an edit
// may shorten it but never makes the field longer than its limit or the text
// it already holds.
constexpr char kTypingLimit[] = "typingLimit";

// The result is the larger of the typing limit and the text length. With a limit of 20, a 25
// character text gives 25 and a 5 character text gives 20.
int AllowedLength(const QLineEdit* edit, qsizetype textLength)
{
    return std::max(edit->property(kTypingLimit).toInt(), int(textLength));
}

// This runs after every text change, so the maximum shrinks along with a long value, down to the
// typing limit. For example, a 30 character nickname cut to 28 makes the maximum 28, and the field
// can no longer grow back to 30.
void FitAllowedLength(QLineEdit* edit)
{
    const int allowed = AllowedLength(edit, edit->text().size());
    // Returning early when nothing changes also leaves the cursor alone.
    if (edit->maxLength() == allowed)
        return;
    // The cursor is saved first, so editing in the middle of the text stays where it was.
    const int cursor = edit->cursorPosition();
    edit->setMaxLength(allowed);  // puts the cursor at the end
    edit->setCursorPosition(cursor);
}

void ShowValue(QLineEdit* edit, const QString& text)
{
    // The maximum is raised before setText because QLineEdit cuts any text longer than its maximum
    // length.
    edit->setMaxLength(AllowedLength(edit, text.size()));
    edit->setText(text);
}

// The limit is stored both as the property and as the starting maximum length. The edit itself is
// the context of the connection, so the connection ends when the edit is destroyed.
QLineEdit* Field(QWidget* parent, const char* name, int limit, bool centred)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setProperty(kTypingLimit, limit);
    edit->setMaxLength(limit);
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit] { FitAllowedLength(edit); });
    if (centred)
        edit->setAlignment(Qt::AlignHCenter);
    return edit;
}

void MakeFixedDialog(QDialog* dialog, const char* name, const QString& caption)
{
    dialog->setObjectName(QLatin1String(name));
    dialog->setWindowTitle(caption);
    // CustomizeWindowHint keeps only the hints listed here, which leaves a title and a close
    // button.
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    dialog->setModal(false);
    // This reads the layout that Frame installs, so Frame must be called first, as both
    // constructors do.
    dialog->layout()->setSizeConstraint(QLayout::SetFixedSize);
}

// Installs a column as the dialog's layout. The stretch pushes the buttons to the right, and the
// second button may be null.
QVBoxLayout* Frame(QDialog* dialog, ProfileFields* fields, QPushButton* first, QPushButton* second)
{
    auto* column = new QVBoxLayout(dialog);
    column->addWidget(fields);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(first);
    if (second)
        buttons->addWidget(second);
    column->addLayout(buttons);
    return column;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& caption, const QString& tip)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(tip);
    return button;
}
} // namespace

ProfileFields::ProfileFields(const QString& caption, const QString& homepageLabel, QWidget* parent)
    : QGroupBox(caption, parent)
{
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);

    // The typing limits are: name 20, age 2, location 64, homepage and quote 1024.
    txtPlayerName = Field(this, "txtPlayerName", 20, true);
    txtPlayerAge = Field(this, "txtPlayerAge", 2, true);
    txtLocation = Field(this, "txtLocation", 64, false);
    txtHomepage = Field(this, "txtHomepage", 1024, false);
    txtQuote = Field(this, "txtQuote", 1024, false);
    txtPlayerAge->setFixedWidth(40);

    auto* genders = new QButtonGroup(this);
    auto* genderRow = new QHBoxLayout;
    const QString captions[] = {QStringLiteral("Male"), QStringLiteral("Female")};
    for (int i = 0; i < 2; ++i) {
        optGender[i] = new QRadioButton(captions[i], this);
        optGender[i]->setObjectName(QStringLiteral("optGender"));
        // Both radio buttons share one object name and are told apart by their "index" property.
        optGender[i]->setProperty("index", i);
        // The buttons get group ids 0 and 1 in an exclusive group, so checking one unchecks the
        // other.
        genders->addButton(optGender[i], i);
        genderRow->addWidget(optGender[i]);
    }
    genderRow->addStretch();
    // Male is checked until fill sets the option from a profile.
    optGender[0]->setChecked(true);

    // The frame's caption is bold; its contents are not.
    QFont regular = bold;
    regular.setBold(false);
    // Each field is given the regular font, because otherwise it would take the group box's bold
    // font.
    for (QWidget* w : std::initializer_list<QWidget*>{txtPlayerName, txtPlayerAge, optGender[0], optGender[1],
                                                      txtLocation, txtHomepage, txtQuote})
        w->setFont(regular);

    // The form layout is installed on the group box itself.
    auto* form = new QFormLayout(this);
    form->setLabelAlignment(Qt::AlignRight);
    auto label = [&](const QString& text) {
        auto* l = new QLabel(text, this);
        l->setFont(regular);
        return l;
    };
    form->addRow(label(QStringLiteral("Player Name:")), txtPlayerName);
    form->addRow(label(QStringLiteral("Age:")), txtPlayerAge);
    form->addRow(label(QStringLiteral("Gender:")), genderRow);
    form->addRow(label(QStringLiteral("Location:")), txtLocation);
    form->addRow(label(homepageLabel), txtHomepage);
    form->addRow(label(QStringLiteral("Quote:")), txtQuote);
    setMinimumWidth(340);
}

void ProfileFields::fill(const QString& nickname, const QString& age, bool male, const QString& location,
                         const QString& homepage, const QString& quote)
{
    // A longer stored value is shown and saved whole, not cut.
    const std::pair<QLineEdit*, const QString&> values[] = {{txtPlayerName, nickname},
                                                            {txtPlayerAge, age},
                                                            {txtLocation, location},
                                                            {txtHomepage, homepage},
                                                            {txtQuote, quote}};
    for (const auto& [edit, text] : values)
        ShowValue(edit, text);
    optGender[male ? 0 : 1]->setChecked(true);
    // The long fields are scrolled back to their start, because setText leaves the cursor at the
    // end.
    for (QLineEdit* edit : {txtLocation, txtHomepage, txtQuote})
        edit->setCursorPosition(0);
}

// ---- wUserProfile -------------------------------------------------------------------------

wUserProfile::wUserProfile(ClientSession& session, Audio& audio, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_session(session), m_audio(audio), m_dialogs(dialogs)
{
    // Closing the window deletes it, whether it was closed by Save, Cancel or the close button.
    setAttribute(Qt::WA_DeleteOnClose);
    fraInformation = new ProfileFields(QStringLiteral("Information"), QStringLiteral("Homepage:"), this);
    fraInformation->setObjectName(QStringLiteral("fraInformation"));
    cmdOK = Button(this, "cmdOK", QStringLiteral("Save "), QStringLiteral("Save any changes made."));
    cmdCancel = Button(this, "cmdCancel", QStringLiteral("Cancel"), QStringLiteral("Cancel any changes made."));
    cmdOK->setDefault(true);
    // Frame has to come before MakeFixedDialog, which sets the size constraint on the layout that
    // Frame installs.
    Frame(this, fraInformation, cmdOK, cmdCancel);
    MakeFixedDialog(this, "wUserProfile", QStringLiteral("User Profile"));

    ProfileFields& f = *fraInformation;
    f.txtPlayerName->setToolTip(QStringLiteral("Enter your name/nickname, this is what other users will see."));
    f.txtPlayerAge->setToolTip(QStringLiteral("Enter your REAL age."));
    f.optGender[0]->setToolTip(QStringLiteral("Select this if you are male."));
    f.optGender[1]->setToolTip(QStringLiteral("Select this if you ARE female."));
    f.txtLocation->setToolTip(QStringLiteral("Enter your location in the part of the world here."));
    f.txtQuote->setToolTip(QStringLiteral("Enter your favourite quote or something into here."));

    const Profile& p = session.state().profile();
    // The gender is stored as text. Only exactly "Male" checks the male option; any other value
    // checks Female.
    f.fill(FromWire(p.profileNickname), FromWire(AgeText(p.profileAge)), p.profileGender == "Male",
           FromWire(p.profileLocation), FromWire(p.profileHomepage), FromWire(p.profileQuote));

    connect(cmdOK, &QPushButton::clicked, this, &wUserProfile::save);
    connect(cmdCancel, &QPushButton::clicked, this, &wUserProfile::cancel);
}

void wUserProfile::showWithNicknameSelected()
{
    adjustSize();
    // rect().center() is measured from the window's own top-left corner, so subtracting it from
    // the screen's centre centres the window on the primary screen's available area.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    move(screen.center() - rect().center());
    show();
    raise();
    activateWindow();
    // Focus and selection are set after show, once the window is visible.
    fraInformation->txtPlayerName->setFocus();
    fraInformation->txtPlayerName->selectAll();
}

void wUserProfile::refillNickname()
{
    ShowValue(fraInformation->txtPlayerName, FromWire(m_session.state().nickname()));
}

void wUserProfile::save()
{
    ProfileFields& f = *fraInformation;
    // A blocked nickname stops the save before any sound plays or anything is stored. The warning
    // box shows, the name is selected for retyping, and the window stays open.
    if (m_session.nicknameFilter().IsNicknameBlocked(ToWire(f.txtPlayerName->text()))) {
        ShowReservedNicknameMessage(this, ReservedNicknameForm::Ok, m_dialogs);
        f.txtPlayerName->setFocus();
        f.txtPlayerName->selectAll();
        return;
    }
    m_audio.PlaySoundEvent(SoundEvent::MouseClick);
    Profile profile;
    profile.profileNickname = ToWire(f.txtPlayerName->text());
    // The age goes through ReadAge; the other fields are stored as typed, converted to wire form.
    profile.profileAge = ReadAge(ToWire(f.txtPlayerAge->text()));
    profile.profileLocation = ToWire(f.txtLocation->text());
    profile.profileHomepage = ToWire(f.txtHomepage->text());
    profile.profileQuote = ToWire(f.txtQuote->text());
    // These are the same strings the constructor compares against when it reads the stored gender.
    profile.profileGender = f.isMale() ? "Male" : "Female";
    // SetProfile comes before SaveProfile, so the save writes the new values.
    m_session.state().SetProfile(profile);
    m_session.state().SaveProfile();
    // Closing here also deletes the window, because of WA_DeleteOnClose.
    close();
}

void wUserProfile::cancel()
{
    m_audio.PlaySoundEvent(SoundEvent::MouseClick);
    close();
}

// ---- wUserInfo ---------------------------------------------------------------------------

wUserInfo::wUserInfo(QWidget* owner) : QDialog(owner)
{
    // WA_DeleteOnClose is not set here, so closing only hides this window.
    fraInformation = new ProfileFields(QStringLiteral("Player Information"), QStringLiteral("Homepage"), this);
    fraInformation->setObjectName(QStringLiteral("fraInformation"));
    cmdClose = Button(this, "cmdClose", QStringLiteral("Close"), QStringLiteral("Close this window"));
    cmdClose->setDefault(true);
    Frame(this, fraInformation, cmdClose, nullptr);
    MakeFixedDialog(this, "wUserInfo", QStringLiteral("User Information"));

    ProfileFields& f = *fraInformation;
    // The edits are read-only, so their text can still be selected and copied.
    for (QLineEdit* edit : {f.txtPlayerName, f.txtPlayerAge, f.txtLocation, f.txtHomepage, f.txtQuote})
        edit->setReadOnly(true);
    // QRadioButton has no read-only state, so the options are disabled instead.
    for (QRadioButton* option : f.optGender)
        option->setEnabled(false);
    f.txtPlayerName->setToolTip(QStringLiteral("This is the player's (nick)name.."));
    f.txtPlayerAge->setToolTip(QStringLiteral("This is the player's age.."));
    f.optGender[0]->setToolTip(QStringLiteral("This player is male"));
    f.optGender[1]->setToolTip(QStringLiteral("This player is female"));
    f.txtLocation->setToolTip(QStringLiteral("This is the player's location.."));
    f.txtHomepage->setToolTip(QStringLiteral("This is the player's website.."));
    f.txtQuote->setToolTip(QStringLiteral("This is the player's quote.."));

    connect(cmdClose, &QPushButton::clicked, this, &QDialog::close);
}

void wUserInfo::fill(const QList<QByteArray>& fields)
{
    ProfileFields& f = *fraInformation;
    // QList::value returns an empty value for a missing index. A list of four fields therefore
    // leaves the homepage and quote empty, and a list without the third field shows Female.
    f.fill(FromWire(fields.value(0)), FromWire(fields.value(1)), fields.value(2) == "Male",
           FromWire(fields.value(3)), FromWire(fields.value(4)), FromWire(fields.value(5)));
}

} // namespace dv::client
