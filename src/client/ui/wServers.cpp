/*
 * Runs the server-browser dialog: a section list on the left (Public, Recent, Favourites), the
 * servers of the chosen section on the right, and address, name and description boxes with
 * Connect, add-to-favourites and remove buttons. Clicking a section reloads the server list from
 * the ServerBook, and clicking a server copies its row into the boxes. Connect and
 * add-to-favourites read only the boxes. Remove rewrites the shown section's whole list from the
 * rows left in the view. m_section records which section the list shows, and the remove button and
 * saving both depend on it.
 */
#include "client/ui/wServers.h"

#include "client/core/ClientSession.h"
#include "client/core/ClientTexts.h"
#include "client/core/LineText.h"
#include "shared/Constants.h"
#include "shared/services/Dialogs.h"
#include "client/ui/Icons.h"
#include "client/core/ClientSettings.h"
#include "shared/Text.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>

namespace dv::client {

using linetext::S;

namespace {
constexpr int kAddressRole = Qt::UserRole + 1;  // the row's Tag: the server's address
// Holds the icon key on section rows and entry.Key() on server rows.
constexpr int kKeyRole = Qt::UserRole + 2;
// Section rows keep their Section enum here as an int, which the section-click handler turns back
// into a Section.
constexpr int kSectionRole = Qt::UserRole + 3;


// Builds a flat list with no expand decoration and fixed-height rows sized for 16-pixel icons.
QTreeWidget* ListView(QWidget* parent, const char* name, const QStringList& columns)
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setHeaderLabels(columns);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setIconSize(QSize(16, 16));
    return list;
}

QLineEdit* Box(QWidget* parent, const char* name, const char* tip)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setToolTip(QLatin1String(tip));
    return box;
}

// Buttons are not auto-default, so Enter in a box goes to cmdConnect, the one button set as
// default.
QPushButton* Button(QWidget* parent, const char* name, const char* caption, const char* tip)
{
    auto* button = new QPushButton(QLatin1String(caption), parent);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(QLatin1String(tip));
    button->setAutoDefault(false);
    return button;
}

// Lists that hide their selection when they lose the focus.
void HideInactiveSelection(QTreeWidget* list)
{
    // While the list is unfocused, its highlight takes the base colour and its highlighted text
    // takes the plain text colour, so a selected row looks like any other.
    QPalette palette = list->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Inactive, QPalette::Base));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, palette.color(QPalette::Inactive, QPalette::Text));
    list->setPalette(palette);
}
} // namespace

// m_book opens the server records stored under the session's settings path.
wServers::wServers(ClientSession& session, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_session(session), m_dialogs(dialogs), m_book(session.state().settingsPath())
{
    setObjectName(QStringLiteral("wServers"));
    setWindowTitle(QStringLiteral("Server Browser"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The dialog is deleted once closed, so nothing may use it after close(), for example at the
    // end of connectToServer.
    setAttribute(Qt::WA_DeleteOnClose);

    lvwSections = ListView(this, "lvwSections", {QStringLiteral("Sections")});
    lvwSections->setFixedWidth(120);
    lvwServers = ListView(this, "lvwServers", {QStringLiteral("Server Name"), QStringLiteral("Description")});
    lvwServers->setAllColumnsShowFocus(true);
    txtAddress = Box(this, "txtAddress", "Enter the IP of the server you want to connect to..");
    txtName = Box(this, "txtName", "Enter a name for this server if you want to bookmark it..");
    txtDescription = Box(this, "txtDescription", "Enter a short description for this server if you want to bookmark it..");
    cmdConnect = Button(this, "cmdConnect", "Connect", "Attempt a connection to the server in the ADDRESS textbox..");
    cmdAddToFavourites = Button(this, "cmdAddToFavourites", "Add server to favourites",
                                "Add the entered server to the Favourites list..");
    cmdRemoveServer = Button(this, "cmdRemoveServer", "Remove server",
                             "Remove the selected server from the Recent/Favourites list..");
    cmdConnect->setDefault(true);
    // Remove starts disabled and is enabled only by clicking a server in Recent or Favourites.
    cmdRemoveServer->setEnabled(false);

    // The sections list spans rows 0–3 of column 0. The server list fills row 0 of columns 1–3,
    // the labelled boxes take rows 1–3, and the button row runs across row 4.
    auto* grid = new QGridLayout(this);
    grid->addWidget(lvwSections, 0, 0, 4, 1);
    grid->addWidget(lvwServers, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Address"), this), 1, 1);
    grid->addWidget(txtAddress, 1, 2, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Name"), this), 2, 1);
    grid->addWidget(txtName, 2, 2, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Description"), this), 3, 1);
    grid->addWidget(txtDescription, 3, 2, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdRemoveServer);
    buttons->addStretch();
    buttons->addWidget(cmdAddToFavourites);
    buttons->addWidget(cmdConnect);
    grid->addLayout(buttons, 4, 0, 1, 4);
    grid->setColumnStretch(2, 1);
    setFixedSize(560, 340);

    // Re-clicking the section already shown does nothing, because selectSection compares it with
    // m_section.
    connect(lvwSections, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        selectSection(Section(item->data(0, kSectionRole).toInt()));
    });
    connect(lvwServers, &QTreeWidget::itemClicked, this, &wServers::serverClicked);
    connect(lvwServers, &QTreeWidget::itemDoubleClicked, this, &wServers::serverDoubleClicked);
    connect(cmdConnect, &QPushButton::clicked, this, &wServers::connectToServer);
    connect(cmdAddToFavourites, &QPushButton::clicked, this, &wServers::addToFavourites);
    connect(cmdRemoveServer, &QPushButton::clicked, this, &wServers::removeServer);
}

void wServers::showBrowser()
{
    struct Row {
        const char* text;
        const char* key;
        Section section;
    };
    // The order matters: Recent must be the second row, because the history branch below selects
    // top-level item 1.
    for (const Row& row : {Row{"Public", "_public", Section::Public}, Row{"Recent", "_recent", Section::Recent},
                           Row{"Favourites", "_favourites", Section::Favourites}}) {
        auto* item = new QTreeWidgetItem(lvwSections, {S(row.text)});
        item->setIcon(0, KeyedIcon(S(row.key)));
        item->setData(0, kSectionRole, int(row.section));
        item->setData(0, kKeyRole, S(row.key));
    }
    // With a history, Recent is preselected and its last row is selected and copied into the
    // boxes. Otherwise both lists are set to hide their selection when unfocused.
    if (m_book.HasHistory()) {
        lvwSections->setCurrentItem(lvwSections->topLevelItem(1));
        showSection(Section::Recent);
        if (const int rows = lvwServers->topLevelItemCount()) {
            QTreeWidgetItem* newest = lvwServers->topLevelItem(rows - 1);
            lvwServers->setCurrentItem(newest);
            serverClicked(newest);
        }
    } else {
        HideInactiveSelection(lvwSections);
        HideInactiveSelection(lvwServers);
    }
    // Subtracting the dialog's local centre from the screen's centre puts its top-left corner
    // where the dialog ends up centred on the primary screen's usable area.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    move(screen.center() - rect().center());
    show();
    // The address text is selected, so typing replaces it.
    txtAddress->setFocus();
    txtAddress->selectAll();
}

void wServers::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The description column takes what the name column leaves.
    const int rest = lvwServers->viewport()->width() - lvwServers->columnWidth(0) - 85 / kTwipsPerPixel;
    // For example, a 400-pixel viewport with a 140-pixel name column leaves 260 pixels minus the
    // fixed margin. The description column never drops below 40.
    lvwServers->setColumnWidth(1, std::max(rest, 40));
}

void wServers::selectSection(Section section)
{
    // Skips reloading, which would clear the list and lose the selected row.
    if (section == m_section)
        return;
    showSection(section);
}

void wServers::showSection(Section section)
{
    // Public shows one placeholder row and disables remove. Recent and Favourites reload from the
    // book. None leaves the list empty.
    lvwServers->clear();
    if (section == Section::Public) {
        auto* row = new QTreeWidgetItem(lvwServers, {S(text::kPublicPlaceholder), S(text::kPublicPlaceholderNote)});
        row->setIcon(0, KeyedIcon(QStringLiteral("_exclamation")));
        cmdRemoveServer->setEnabled(false);
    } else if (section == Section::Recent) {
        addServerRows(m_book.LoadServerHistory());
    } else if (section == Section::Favourites) {
        addServerRows(m_book.LoadServerFavourites());
    }
    // Set only after the rows are built, so removeServer and serverClicked see the section now
    // shown.
    m_section = section;
    lvwServers->resizeColumnToContents(0);
    // Sizes the name column to its contents, but never below 140 pixels.
    lvwServers->setColumnWidth(0, std::max(lvwServers->columnWidth(0), 140));
}

void wServers::addServerRows(const QList<ServerEntry>& entries)
{
    for (const ServerEntry& entry : entries) {
        // The address goes into kAddressRole instead of a column; serverClicked and removeServer
        // read it back from there.
        auto* row = new QTreeWidgetItem(lvwServers, {FromWire(entry.name), FromWire(entry.description)});
        row->setIcon(0, KeyedIcon(QStringLiteral("_server")));
        row->setData(0, kAddressRole, FromWire(entry.address));
        row->setData(0, kKeyRole, entry.Key());
    }
}

bool wServers::isPlaceholder(const QTreeWidgetItem* row) const
{
    // The placeholder is recognised by its text together with an empty address, so a saved server
    // that happens to share that name still counts as a server.
    return row->text(0) == S(text::kPublicPlaceholder) && row->data(0, kAddressRole).toString().isEmpty();
}

void wServers::serverClicked(QTreeWidgetItem* row)
{
    // Ignores a null row and the placeholder, so clicking the placeholder leaves the boxes and the
    // remove button unchanged.
    if (!row || isPlaceholder(row))
        return;
    txtName->setText(row->text(0));
    txtDescription->setText(row->text(1));
    txtAddress->setText(row->data(0, kAddressRole).toString());
    // Remove is enabled only where rows come from the book.
    cmdRemoveServer->setEnabled(m_section == Section::Recent || m_section == Section::Favourites);
}

void wServers::serverDoubleClicked(QTreeWidgetItem* row)
{
    // The double click connects with whatever the boxes hold, which the click that starts it has
    // already filled from this row.
    if (row && !isPlaceholder(row))
        connectToServer();
}

ServerEntry wServers::boxes() const
{
    // The fields go in the order address, name, description, the same order removeServer uses when
    // it rebuilds entries.
    return {ToWire(txtAddress->text()), ToWire(txtName->text()), ToWire(txtDescription->text())};
}

void wServers::connectToServer()
{
    // An empty address shows a message, puts the focus back in the address box and connects
    // nothing.
    if (txtAddress->text().isEmpty()) {
        m_dialogs.information(this, S(text::kNoIpTitle), S(text::kNoIpText));
        txtAddress->setFocus();
        return;
    }
    const ServerEntry entry = boxes();
    // The entry goes into the history before connecting, so it is recorded even if the connection
    // then fails.
    m_book.AddToServerHistory(entry);
    // The dialog is hidden before the session connects and closed afterwards, which deletes it.
    hide();
    m_session.ConnectToServer(entry.address);
    close();
}

void wServers::addToFavourites()
{
    struct Check {
        QLineEdit* box;
        const char* message;
    };
    // The boxes are checked in order: the first empty one is named in a warning, gets the focus,
    // and stops the add.
    for (const Check& check : {Check{txtAddress, text::kNeedAddress}, Check{txtName, text::kNeedName},
                               Check{txtDescription, text::kNeedDescription}}) {
        if (check.box->text().isEmpty()) {
            m_dialogs.warning(this, S(text::kCantAddTitle), S(check.message));
            check.box->setFocus();
            return;
        }
    }
    // A false result from AddToServerFavourites means nothing was added, and the player is told
    // the entry already exists.
    if (!m_book.AddToServerFavourites(boxes()))
        m_dialogs.warning(this, S(text::kExistsTitle), S(text::kExistsText));
    // The Favourites view is reloaded only when it is the one shown, so a new favourite appears at
    // once.
    if (m_section == Section::Favourites)
        showSection(Section::Favourites);
}

void wServers::removeServer()
{
    QTreeWidgetItem* selected = lvwServers->currentItem();
    // Works only in Recent or Favourites, and only with a current row.
    if ((m_section != Section::Recent && m_section != Section::Favourites) || !selected)
        return;
    // Deleting the item takes it out of the tree, so the loop below sees only the rows that
    // remain, in their shown order.
    delete selected;
    QList<ServerEntry> rows;
    // Each remaining row is rebuilt from its stored address, name and description, and the whole
    // list is saved over the section's old one.
    for (int i = 0; i < lvwServers->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = lvwServers->topLevelItem(i);
        rows.append({ToWire(row->data(0, kAddressRole).toString()), ToWire(row->text(0)), ToWire(row->text(1))});
    }
    if (m_section == Section::Recent)
        m_book.SaveServerHistory(rows);
    else
        m_book.SaveServerFavourites(rows);
    cmdRemoveServer->setEnabled(false);
    // Reloads from the book, so the view shows what was actually saved.
    showSection(m_section);
}

} // namespace dv::client
