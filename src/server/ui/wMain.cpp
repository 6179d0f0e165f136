/*
 * Builds and runs the operator's console window: its menus, a toolbar switching among three pages,
 * the connection list, three size-capped logs and three status panels. The core drives the window
 * through the ConsoleEffects methods. Rows are kept in m_rows by their key, and byte counts and
 * log scrolling are only recorded, then applied together by a single-shot timer. Operator actions
 * run the other way: menu handlers take the selected row, turn it into a connection id and call
 * the core. load() supplies the core; until then most handlers check m_core and do nothing.
 */
#include "server/ui/wMain.h"

#include "server/ui/ConsoleTexts.h"
#include "shared/Constants.h"
#include "shared/services/Dialogs.h"
#include "server/core/ServerCore.h"
#include "shared/Text.h"
#include "shared/services/UpdateCheck.h"
#include "shared/Version.h"
#include "shared/services/mAPI.h"
#include "shared/services/wAbout.h"
#include "server/ui/wDenyMsg.h"
#include "server/ui/wUserInfo.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QStatusBar>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace dv {
namespace {

// Column indices of lvwSockList, in the order of its header labels.
enum Column { ColNum, ColIp, ColName, ColStatus, ColBytes };

} // namespace

// The digits of the magnitude get a comma before every third digit from the right, and then the
// sign is put back. For example, -1234567 gives "1234567", then "1234,567", then "1,234,567", and
// finally "-1,234,567".
QString FormatThousands(std::int64_t value)
{
    QString digits = QString::number(value < 0 ? -value : value);
    // The i > 0 test keeps a comma from landing in front of the first digit: for "123", i starts
    // at 0 and nothing is inserted.
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    return value < 0 ? QLatin1Char('-') + digits : digits;
}

// The wall clock stamps log entries until setClock replaces it.
wMain::wMain(Dialogs& dialogs, QWidget* parent)
    : QMainWindow(parent), m_dialogs(dialogs), m_clock([] { return QTime::currentTime(); })
{
    setObjectName("wMain");
    createMenus();
    createPages();
    createStatusBar();

    // scheduleRefresh starts this timer, and refresh() empties what built up while it ran.
    m_refresh = new QTimer(this);
    m_refresh->setSingleShot(true);
    m_refresh->setInterval(kRefreshMs);
    connect(m_refresh, &QTimer::timeout, this, &wMain::refresh);

    // mCHECKVERSION stays disabled from connected until finished, so a second check cannot begin
    // while one is running.
    m_updateCheck = new UpdateCheck(kServerUpdatePath, VersionNumber(), this);
    connect(m_updateCheck, &UpdateCheck::connected, this, [this] { mCHECKVERSION->setEnabled(false); });
    connect(m_updateCheck, &UpdateCheck::upToDate, this, [this] { setGeneralStatus(console::kUpToDate); });
    connect(m_updateCheck, &UpdateCheck::newVersionAvailable, this, [this] {
        OfferDownload(this, console::kUpdateAvailable, m_links.downloadUrl(), console::kDownloadNotConfigured,
                      m_dialogs);
    });
    connect(m_updateCheck, &UpdateCheck::failed, this, [this](int code, const QString& description) {
        setGeneralStatus(console::kUpdateError);
        log(LogKind::Connections, LogIcon::Error,
            QString(console::kUpdateErrorLog).arg(code).arg(description));
    });
    connect(m_updateCheck, &UpdateCheck::finished, this, [this] { mCHECKVERSION->setEnabled(true); });
}

wMain::~wMain() = default;

void wMain::createMenus()
{
    mMAIN = menuBar()->addMenu(console::kMenuMain);
    mMAIN->setObjectName("mMAIN");
    mCONNECTIONS = mMAIN->addMenu(console::kMenuConnections);
    mCONNECTIONS->setObjectName("mCONNECTIONS");
    // Index i selects ListenerState(i), and showListenerState checks item int(state), so this
    // order must follow the enum's values.
    const char* stateNames[] = {console::kMenuAccept, console::kMenuDeny, console::kMenuOffline};
    const QKeySequence stateKeys[] = {QKeySequence("Ctrl+A"), QKeySequence("Ctrl+D"), QKeySequence("Ctrl+O")};
    for (int i = 0; i < 3; ++i) {
        QAction* action = mCONNECTIONS->addAction(stateNames[i]);
        action->setObjectName(QStringLiteral("mLISTENSTATE_%1").arg(i));
        action->setCheckable(true);
        action->setShortcut(stateKeys[i]);
        connect(action, &QAction::triggered, this, [this, i] { chooseListenerState(ListenerState(i)); });
        mLISTENSTATE[std::size_t(i)] = action;
    }
    // Accept stays marked until the core reports its state through showListenerState.
    mLISTENSTATE[0]->setChecked(true);
    mMAIN->addSeparator();
    mRELOAD = mMAIN->addAction(console::kMenuReload, QKeySequence("Ctrl+R"), this,
                               [this] { Q_EMIT reloadSettingsRequested(); });
    mRELOAD->setObjectName("mRELOAD");
    mMAIN->addSeparator();
    mQUIT = mMAIN->addAction(console::kMenuQuit, QKeySequence("Ctrl+Q"), this, [this] { quit(); });
    mQUIT->setObjectName("mQUIT");

    mABOUTMENU = menuBar()->addMenu(console::kMenuAbout);
    mABOUTMENU->setObjectName("mABOUTMENU");
    mFORUM = mABOUTMENU->addAction(console::kMenuForum, this, [this] {
        OpenMenuLink(this, m_links.forumUrl(), console::kForumNotConfigured, m_dialogs);
    });
    mFORUM->setObjectName("mFORUM");
    mWEBSITE = mABOUTMENU->addAction(console::kMenuWebsite, this, [this] {
        OpenMenuLink(this, m_links.websiteAddress(), console::kWebsiteNotConfigured, m_dialogs);
    });
    mWEBSITE->setObjectName("mWEBSITE");
    mABOUTMENU->addSeparator();
    mCHECKVERSION = mABOUTMENU->addAction(console::kMenuCheckVersion, this, [this] { checkForNewVersion(); });
    mCHECKVERSION->setObjectName("mCHECKVERSION");
    mABOUTMENU->addSeparator();
    mABOUT = mABOUTMENU->addAction(console::kMenuAbout, this, [this] {
        wAbout::ShowAbout(this)->cmdClose->setToolTip(console::kAboutCloseTip);
    });
    mABOUT->setObjectName("mABOUT");

    // Never in the menu bar: the connection list's context menu. Its actions
    // also sit on the window so their shortcuts work on the selected row.
    mOPMENU = new QMenu(console::kMenuOp, this);
    mOPMENU->setObjectName("mOPMENU");
    mUSERINFO =
        mOPMENU->addAction(console::kMenuUserInfo, QKeySequence("Ctrl+U"), this, [this] { userInfo(); });
    mUSERINFO->setObjectName("mUSERINFO");
    mOPMENU->addSeparator();
    mMESSAGE = mOPMENU->addMenu(console::kMenuMessage);
    mMESSAGE->setObjectName("mMESSAGE");
    mMESSAGEUSER = mMESSAGE->addAction(console::kMenuMessageUser, this, [this] { messageUser(); });
    mMESSAGEUSER->setObjectName("mMESSAGEUSER");
    mMESSAGEALL = mMESSAGE->addAction(console::kMenuMessageAll, this, [this] { messageAll(); });
    mMESSAGEALL->setObjectName("mMESSAGEALL");
    mKICKUSER =
        mOPMENU->addAction(console::kMenuKickUser, QKeySequence("Ctrl+K"), this, [this] { kickUser(); });
    mKICKUSER->setObjectName("mKICKUSER");
    addActions({mUSERINFO, mKICKUSER});
}

void wMain::createPages()
{
    tbrMain = addToolBar("tbrMain");
    tbrMain->setObjectName("tbrMain");
    tbrMain->setMovable(false);
    tbrMain->setFloatable(false);
    tbrMain->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Hiding the toggle action takes the toolbar out of the window's context menu, so the operator
    // cannot hide it.
    tbrMain->toggleViewAction()->setVisible(false);
    const char* names[] = {console::kPageConnections, console::kPageLists, console::kPageLogs};
    const char* tips[] = {console::kPageConnectionsTip, console::kPageListsTip, console::kPageLogsTip};
    const QStyle::StandardPixmap pictures[] = {QStyle::SP_DriveNetIcon, QStyle::SP_FileDialogListView,
                                               QStyle::SP_FileDialogDetailedView};
    // Pages are numbered 1 to 3 for showPage and m_pageTag, while the arrays count from 0.
    for (int i = 0; i < 3; ++i) {
        QAction* button = tbrMain->addAction(style()->standardIcon(pictures[i]), names[i]);
        button->setObjectName(QStringLiteral("tbrMain_%1").arg(i + 1));
        button->setToolTip(tips[i]);
        button->setCheckable(true);
        connect(button, &QAction::triggered, this, [this, i] { showPage(i + 1); });
        tbrButtons[std::size_t(i)] = button;
    }
    tbrButtons[0]->setChecked(true);

    auto* central = new QWidget(this);
    central->setObjectName("picTabs");
    setCentralWidget(central);
    // The pages are unmanaged children of the central widget; layOut sizes them. Only page 1
    // starts visible, matching m_pageTag = 1.
    for (int i = 0; i < 3; ++i) {
        picTab[std::size_t(i)] = new QWidget(central);
        picTab[std::size_t(i)]->setObjectName(QStringLiteral("picTab_%1").arg(i));
        picTab[std::size_t(i)]->setVisible(i == 0);
    }

    lvwSockList = new QTreeWidget(picTab[0]);
    lvwSockList->setObjectName("lvwSockList");
    lvwSockList->setHeaderLabels({"Num", "IP Address", "Name", "Status", "Bytes Received"});
    lvwSockList->setRootIsDecorated(false);
    lvwSockList->setUniformRowHeights(true);
    lvwSockList->setToolTip(console::kSockListTip);
    lvwSockList->header()->resizeSection(ColNum, 64);
    lvwSockList->header()->resizeSection(ColIp, 104);
    lvwSockList->header()->resizeSection(ColName, 150);
    lvwSockList->header()->resizeSection(ColStatus, 240);
    // eventFilter turns a right-button release on the list into the Op Menu.
    lvwSockList->viewport()->installEventFilter(this);
    connect(lvwSockList, &QTreeWidget::currentItemChanged, this, [this] { updateOpMenu(); });
    // No row is current yet, so this disables every connection action.
    updateOpMenu();

    tabLists = new QTabWidget(picTab[1]);
    tabLists->setObjectName("tabLists");
    // The Lists page holds only a placeholder tab.
    auto* banned = new QLabel(console::kNotImplemented);
    banned->setObjectName("labNotImplemented");
    banned->setAlignment(Qt::AlignCenter);
    tabLists->addTab(banned, console::kBannedIps);

    tabLogs = new QTabWidget(picTab[2]);
    tabLogs->setObjectName("tabLogs");
    lvwLogging_Connections = createLog("lvwLogging_Connections", console::kLogConnections);
    lvwLogging_General = createLog("lvwLogging_General", console::kLogGeneral);
    lvwLogging_Chat = createLog("lvwLogging_Chat", console::kLogChat);
    // A double click shows the entry's whole text in a box, time stamp included, even when the
    // column cuts it short.
    connect(lvwLogging_Connections, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        m_dialogs.information(this, console::kConnectionLogTitle, item->text(0));
    });
}

QTreeWidget* wMain::createLog(const char* name, const char* title)
{
    // The page has no parent until addTab reparents it under tabLogs.
    auto* page = new QWidget;
    auto* list = new QTreeWidget(page);
    list->setObjectName(name);
    list->setHeaderLabels({console::kLogEntries});
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(list);
    tabLogs->addTab(page, title);
    return list;
}

void wMain::createStatusBar()
{
    stbStatus = statusBar();
    stbStatus->setObjectName("stbStatus");
    stbStatus->setSizeGripEnabled(true);
    struct PanelSpec {
        const char* key;
        const char* tip;
        QString text;
    } specs[] = {{console::kPanelMain, console::kPanelMainTip, QString()},
                 {console::kPanelConnections, console::kPanelConnectionsTip,
                  console::kConnectionsPrefix + QString("0")},
                 {console::kPanelListener, console::kPanelListenerTip, "UNDEFINED"}};
    // Each panel's key is also its object name and its key in m_panels. Each panel is filtered so
    // that a double click opens its info box.
    for (const PanelSpec& spec : specs) {
        auto* label = new QLabel(spec.text, stbStatus);
        label->setObjectName(spec.key);
        label->setToolTip(spec.tip);
        label->setFrameShape(QFrame::StyledPanel);
        label->setFrameShadow(QFrame::Sunken);
        label->installEventFilter(this);
        // Only the first panel stretches with the bar; the others sit at the right with a minimum
        // width of 120.
        if (m_panels.isEmpty()) {
            stbStatus->addWidget(label, 1);
        } else {
            label->setMinimumWidth(120);
            label->setAlignment(Qt::AlignCenter);
            stbStatus->addPermanentWidget(label);
        }
        m_panels.insert(spec.key, label);
    }
}

void wMain::load(ServerCore& core)
{
    // Set before any handler that needs the core can run.
    m_core = &core;
    setWindowTitle(WindowCaption(QStringLiteral("Server")));
    // The pages share one place; only the shown one is visible.
    for (QWidget* page : picTab)
        page->move(picTab[0]->pos());
    // The window is sized before it is centred, so the frame used below has its final size.
    resize(mAPI::TwipsToPixelsX(kWidthTwips, this), mAPI::TwipsToPixelsY(kHeightTwips, this));
    mAPI::InstallSizeRule(this, mAPI::WidthRule::AtLeastCurrent, mAPI::kServerMinHeightTwips);
    // Centred on the available area of the window's screen, or of the primary screen; with
    // neither, it stays where it is.
    if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    layOut();
}

void wMain::setLinks(const LinkSettings& links)
{
    m_links = links;
}

// For example, going from page 1 to 2 unchecks button 1, hides picTab[0], shows picTab[1], sets
// m_pageTag to 2 and lays the page out. Numbers outside 1 to 3 are ignored.
void wMain::showPage(int page)
{
    if (page < 1 || page > 3)
        return;
    // A click unchecks a checked action by itself. This line checks the button again, even when
    // the shown page's own button was clicked.
    tbrButtons[std::size_t(page - 1)]->setChecked(true);
    if (page == m_pageTag)
        return;
    tbrButtons[std::size_t(m_pageTag - 1)]->setChecked(false);
    picTab[std::size_t(m_pageTag - 1)]->hide();
    picTab[std::size_t(page - 1)]->show();
    m_pageTag = page;
    layOut();
}

// Does nothing while minimized or before a central widget exists.
void wMain::layOut()
{
    if (isMinimized() || !centralWidget())
        return;
    // The toolbar and status bar sit outside the central area, which the
    // visible page fills; tab strips keep a small margin inside their page.
    const QSize inner = centralWidget()->size();
    QWidget* page = picTab[std::size_t(m_pageTag - 1)];
    page->setGeometry(0, 0, inner.width(), inner.height());
    const int marginX = mAPI::TwipsToPixelsX(90, this);
    const int marginY = mAPI::TwipsToPixelsY(45, this);
    switch (m_pageTag) {
    case 1:
        lvwSockList->setGeometry(page->rect());
        break;
    case 2:
        // The list sits marginX/2 from the left and is marginX narrower than the page, so both
        // sides get half the margin. With a marginX of 6 and a page 500 wide, that is x 3 and
        // width 494. qMax keeps sizes at 0 or more on a tiny window.
        tabLists->setGeometry(marginX / 2, 0, qMax(0, page->width() - marginX),
                              qMax(0, page->height() - marginY));
        break;
    case 3:
        tabLogs->setGeometry(marginX / 2, 0, qMax(0, page->width() - marginX),
                             qMax(0, page->height() - marginY));
        break;
    }
}

void wMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    layOut();
}

// A right-button release on the list's viewport opens the Op Menu and is consumed. A double click
// on any of the three status panels shows its info text followed by the panel's current text. All
// other events go to the base class.
bool wMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lvwSockList->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            showOpMenu(mouse->globalPosition().toPoint());
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        const char* prefixes[][2] = {{console::kPanelMain, console::kPanelInfoMain},
                                     {console::kPanelConnections, console::kPanelInfoConnections},
                                     {console::kPanelListener, console::kPanelInfoListener}};
        for (const auto& [key, prefix] : prefixes) {
            if (watched == panel(key)) {
                m_dialogs.information(this, console::kPanelInfoTitle, prefix + panel(key)->text());
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Enablement is refreshed before the menu pops up, so it matches the current row. The list's
// tooltip is cleared here and not set again.
void wMain::showOpMenu(const QPoint& globalPos)
{
    updateOpMenu();
    lvwSockList->setToolTip(QString());
    mOPMENU->popup(globalPos);
}

void wMain::updateOpMenu()
{
    // All four actions need a connection row, Message All included; messageAll checks the same
    // thing.
    const bool onConnection = selectedConnectionRow() != nullptr;
    for (QAction* action : {mUSERINFO, mMESSAGEUSER, mMESSAGEALL, mKICKUSER})
        action->setEnabled(onConnection);
}

QTreeWidgetItem* wMain::selectedConnectionRow() const
{
    QTreeWidgetItem* row = lvwSockList->currentItem();
    // Slot 0 marks the listener's own row, which cannot be acted on.
    if (!row || row->data(ColNum, kSlotRole).toInt() == 0)
        return nullptr;
    return row;
}

std::int32_t wMain::connectionIdOf(const QTreeWidgetItem* row) const
{
    // Reverse lookup of the row's key. The first two characters are dropped and the rest is read
    // as the id. An unknown row gives an empty key and so an id of 0.
    return m_rows.key(const_cast<QTreeWidgetItem*>(row)).mid(2).toInt();
}

QLabel* wMain::panel(const char* key) const
{
    // An unknown key gives nullptr. panelText guards against it; the setters below do not.
    return m_panels.value(key);
}

QString wMain::panelText(const char* key) const
{
    QLabel* label = panel(key);
    return label ? label->text() : QString();
}

// ---- ConsoleEffects ------------------------------------------------------------

void wMain::addRow(const ConsoleRow& row)
{
    auto* item = new QTreeWidgetItem(lvwSockList);
    item->setText(ColNum, row.text);
    // Icon 5 falls to the network icon in icon().
    item->setIcon(ColNum, icon(5));
    item->setData(ColNum, kSlotRole, row.slot);
    item->setText(ColIp, row.ipAddress);
    item->setText(ColName, Printable(row.name));
    setStatusText(item, row.status);
    // The listener's total is shown only once something has arrived.
    if (row.slot != 0 || row.bytesReceived != 0)
        item->setText(ColBytes, FormatThousands(row.bytesReceived));
    item->setTextAlignment(ColBytes, Qt::AlignRight | Qt::AlignVCenter);
    if (row.bold) {
        QFont font = item->font(ColNum);
        font.setBold(true);
        // The bytes column is never bold.
        for (int column : {ColNum, ColIp, ColName, ColStatus})
            item->setFont(column, font);
    }
    // The row is known by its key from here on, for updateRow, setRowBytes and removeRow.
    m_rows.insert(row.key, item);
}

void wMain::updateRow(const QString& key, const QString& name, const QString& status)
{
    QTreeWidgetItem* item = m_rows.value(key);
    // Unknown keys are ignored. An empty name or status leaves that cell as it is.
    if (!item)
        return;
    if (!name.isEmpty())
        item->setText(ColName, Printable(name));
    if (!status.isEmpty())
        setStatusText(item, status);
}

// A status often runs past its column and is cut short, hiding its end (the
// " (browser)" of a browser's row): the whole text is the cell's tooltip.
void wMain::setStatusText(QTreeWidgetItem* item, const QString& status)
{
    item->setText(ColStatus, status);
    item->setToolTip(ColStatus, status);
}

void wMain::setRowBytes(const QString& key, std::int64_t bytes)
{
    // Called for every frame received: only remembered here.
    m_unshownBytes.insert(key, bytes);
    scheduleRefresh();
}

void wMain::scheduleRefresh()
{
    // Started by the first change, not restarted by later ones.
    if (!m_refresh->isActive())
        m_refresh->start();
}

// Only the latest count per row is drawn. If 40 frames arrive within kRefreshMs, the row's cell is
// set once. Keys of rows already removed find no item and are skipped.
void wMain::refresh()
{
    for (auto it = m_unshownBytes.cbegin(); it != m_unshownBytes.cend(); ++it) {
        if (QTreeWidgetItem* item = m_rows.value(it.key()))
            item->setText(ColBytes, FormatThousands(it.value()));
    }
    m_unshownBytes.clear();
    // Each log that received entries scrolls once, to its last item.
    for (QTreeWidget* list : std::as_const(m_logsToScroll))
        list->scrollToItem(list->topLevelItem(list->topLevelItemCount() - 1));
    m_logsToScroll.clear();
}

void wMain::removeRow(const QString& key)
{
    // The pending count goes with the row, so refresh() has nothing left for it.
    m_unshownBytes.remove(key);
    // take() yields nullptr for an unknown key, and deleting nullptr does nothing. Deleting an
    // item also takes it out of the list.
    delete m_rows.take(key);
    // The deleted row may have been the current one.
    updateOpMenu();
}

void wMain::setConnectionCount(int connections)
{
    // For example, 1234 shows as the prefix followed by "1,234".
    panel(console::kPanelConnections)->setText(console::kConnectionsPrefix + FormatThousands(connections));
}

void wMain::setGeneralStatus(const QString& text)
{
    panel(console::kPanelMain)->setText(text);
}

void wMain::setListenerPanel(ListenerPanel code)
{
    QString text;
    switch (code) {
    // Starting and Accepting show the same word. Values not listed leave the panel unchanged.
    case ListenerPanel::Starting:
    case ListenerPanel::Accepting:
        text = "ACCEPT";
        break;
    case ListenerPanel::Denying:
        text = "DENY";
        break;
    case ListenerPanel::Offline:
        text = "OFFLINE";
        break;
    case ListenerPanel::Error:
        text = "!ERROR!";
        break;
    case ListenerPanel::Undefined:
        text = "UNDEFINED";
        break;
    default:
        return;
    }
    panel(console::kPanelListener)->setText(text);
}

void wMain::showListenerState(ListenerState state)
{
    // Exactly the item for the core's state ends up checked.
    for (int i = 0; i < 3; ++i)
        mLISTENSTATE[std::size_t(i)]->setChecked(i == int(state));
    // A deny message confirmed after leaving Deny would deny with Offline checked.
    if (state != ListenerState::Deny && m_denyDialog)
        m_denyDialog->dismiss();
}

void wMain::showDenyDialog(const QByteArray& denyMessage)
{
    // A dialog closed earlier may still wait for its deletion.
    if (!m_denyDialog || !m_denyDialog->isVisible())
        m_denyDialog = new wDenyMsg(*m_core, m_dialogs, FromWire(denyMessage), this);
    m_denyDialog->show();
    m_denyDialog->raise();
    m_denyDialog->activateWindow();
}

void wMain::log(LogKind kind, LogIcon logIcon, const QString& text)
{
    QTreeWidget* list = logList(kind);
    auto* entry = new QTreeWidgetItem(list);
    entry->setText(0, m_clock().toString("HH:mm:ss") + QStringLiteral(" - ") + Printable(text));
    entry->setIcon(0, icon(int(logIcon)));
    // The icon number is stored beside the picture.
    entry->setData(0, kIconRole, int(logIcon));
    qsizetype& characters = m_logCharacters[list];
    characters += entry->text(0).size();
    // Oldest entries go first until at most kMaxLogEntries remain and their characters fit
    // kMaxLogCharacters. The character limit never removes the last entry, so a single
    // 1,200,000-character entry stays on its own. Adding entry 5001 drops entry 1.
    while (list->topLevelItemCount() > kMaxLogEntries ||
           (characters > kMaxLogCharacters && list->topLevelItemCount() > 1)) {
        QTreeWidgetItem* oldest = list->takeTopLevelItem(0);
        // The per-list running total follows every removal, so it is never recounted.
        characters -= oldest->text(0).size();
        delete oldest;
    }
    m_logsToScroll.insert(list);
    scheduleRefresh();
}

void wMain::fatalError(const QString& title, const QString& text)
{
    if (m_splash)
        m_splash->close();
    m_dialogs.critical(this, title, text);
}

QTreeWidget* wMain::logList(LogKind kind) const
{
    switch (kind) {
    case LogKind::General:
        return lvwLogging_General;
    case LogKind::Chat:
        return lvwLogging_Chat;
    // Connections, and any value not listed, go to the connections log.
    case LogKind::Connections:
        break;
    }
    return lvwLogging_Connections;
}

QIcon wMain::icon(int number) const
{
    // Each asked of the style once: a lookup per row and log entry was a
    // visible share of a burst of logins.
    QIcon& cached = m_icons[number];
    // Numbers 1, 3 and 4 have their own pictures; all others, 5 included, get the network icon.
    if (cached.isNull()) {
        switch (number) {
        case 1:
            cached = style()->standardIcon(QStyle::SP_MessageBoxInformation);
            break;
        case 3:
            cached = style()->standardIcon(QStyle::SP_BrowserReload);
            break;
        case 4:
            cached = style()->standardIcon(QStyle::SP_MessageBoxCritical);
            break;
        default:
            cached = style()->standardIcon(QStyle::SP_DriveNetIcon);
            break;
        }
    }
    return cached;
}

// ---- operator actions ------------------------------------------------------------

void wMain::chooseListenerState(ListenerState state)
{
    if (m_core)
        m_core->selectListenerState(state);
    // A click toggles the item by itself; the core's state decides the mark.
    showListenerState(m_core ? m_core->listenerState() : ListenerState::Accept);
}

void wMain::userInfo()
{
    QTreeWidgetItem* row = selectedConnectionRow();
    if (!row || !m_core)
        return;
    // The id is turned back into a slot. Slot 0 means the connection is gone by now.
    const int slot = m_core->slotOf(connectionIdOf(row));
    if (slot == 0)
        return;
    // The info window shows the slot table entry and is shown modeless.
    auto* info = new wUserInfo(m_core->slotTable()[slot], this);
    info->show();
}

void wMain::messageUser()
{
    QTreeWidgetItem* row = selectedConnectionRow();
    if (!row || !m_core)
        return;
    // The row's connection is fixed before the box opens.
    const std::int32_t id = connectionIdOf(row);
    const std::optional<QString> reply =
        m_dialogs.getText(this, console::kMessageUserTitle,
                          QString(console::kMessageUserPrompt).arg(row->text(ColName)), QString());
    // Cancelling the box gives no value, and nothing is sent.
    if (reply)
        m_core->messageUser(id, ToWire(*reply));
}

void wMain::messageAll()
{
    // Requires a selected connection row even though it sends to everyone, matching updateOpMenu.
    if (!selectedConnectionRow() || !m_core)
        return;
    const std::optional<QString> reply =
        m_dialogs.getText(this, console::kMessageAllTitle, console::kMessageAllPrompt, QString());
    if (reply)
        m_core->messageAll(ToWire(*reply));
}

void wMain::kickUser()
{
    QTreeWidgetItem* row = selectedConnectionRow();
    if (!row || !m_core)
        return;
    // As in messageUser, the id is taken before the box opens. The box starts with a default
    // reason.
    const std::int32_t id = connectionIdOf(row);
    const std::optional<QString> reply =
        m_dialogs.getText(this, console::kKickTitle, QString(console::kKickPrompt).arg(row->text(ColName)),
                          console::kKickDefaultReason);
    if (reply)
        m_core->kickUser(id, ToWire(*reply));
}

void wMain::quit()
{
    // The core is told first; close() then emits closed().
    if (m_core)
        m_core->quit();
    close();
}

void wMain::checkForNewVersion()
{
    // A blank or whitespace-only host only sets a status message, and no check starts.
    if (m_links.updateHost.trimmed().isEmpty()) {
        setGeneralStatus(console::kUpdateNotConfigured);
        return;
    }
    m_updateCheck->setHost(m_links.updateHost);
    m_updateCheck->start();
}

void wMain::closeEvent(QCloseEvent* event)
{
    // m_closing makes a second close event skip dismissing the dialog, removing the size rule and
    // emitting closed(). The base handler still runs each time.
    if (!m_closing) {
        m_closing = true;
        if (m_denyDialog)
            m_denyDialog->dismiss();
        mAPI::RemoveSizeRule(this);
        Q_EMIT closed();
    }
    QMainWindow::closeEvent(event);
}

} // namespace dv
