#pragma once
// The server browser: sections Public (a placeholder), Recent and
// Favourites; the address, name and description boxes; Connect, "Add server
// to favourites" and "Remove server". Connecting hands the address to the
// session's connection and records it in the history.

#include "client/core/ServerBook.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace dv {
class Dialogs;
}

namespace dv::client {

class ClientSession;

class wServers final : public QDialog {
    Q_OBJECT
public:
    wServers(ClientSession& session, Dialogs& dialogs, QWidget* parent);

    // Fills the sections, preselects Recent when there is a history, shows
    // the window and selects the address text.
    void showBrowser();

    QTreeWidget* lvwSections;
    QTreeWidget* lvwServers;
    QLineEdit* txtAddress;
    QLineEdit* txtName;
    QLineEdit* txtDescription;
    QPushButton* cmdConnect;
    QPushButton* cmdAddToFavourites;
    QPushButton* cmdRemoveServer;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class Section { None, Public, Recent, Favourites };

    void selectSection(Section section);
    void showSection(Section section);
    void addServerRows(const QList<ServerEntry>& entries);
    void serverClicked(QTreeWidgetItem* row);
    void serverDoubleClicked(QTreeWidgetItem* row);
    bool isPlaceholder(const QTreeWidgetItem* row) const;
    ServerEntry boxes() const;
    void connectToServer();
    void addToFavourites();
    void removeServer();

    ClientSession& m_session;
    Dialogs& m_dialogs;
    ServerBook m_book;
    Section m_section = Section::None;
};

} // namespace dv::client
