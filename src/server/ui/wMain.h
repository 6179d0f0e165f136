#pragma once
// The operator's console: the connection list, the three logs, the status
// panels and the menus. It shows what the core reports through
// ConsoleEffects and hands the operator's choices to the core.

#include "server/core/ServerEffects.h"
#include "shared/services/mShellExe.h"

#include <QHash>
#include <QIcon>
#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <QTime>
#include <array>
#include <functional>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QTabWidget;
class QTimer;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace dv {

class Dialogs;
class ServerCore;
class UpdateCheck;
class wDenyMsg;

class wMain final : public QMainWindow, public ConsoleEffects {
    Q_OBJECT
public:
    explicit wMain(Dialogs& dialogs, QWidget* parent = nullptr);
    ~wMain() override;

    // The load handler: caption, pages lined up, size rule. The listener
    // opens next, once the window is laid out for its entries.
    void load(ServerCore& core);
    void setLinks(const LinkSettings& links);
    // The splash stays on top while the program loads; a fatal box must not
    // end up under it.
    void setSplash(QWidget* splash) { m_splash = splash; }
    // Where log entries take their time of day from (tests fix it).
    void setClock(std::function<QTime()> clock) { m_clock = std::move(clock); }

    int currentPage() const { return m_pageTag; }
    void showPage(int page); // a click on toolbar button 1, 2 or 3
    // The connection list's right-button release: Op Menu at the pointer.
    void showOpMenu(const QPoint& globalPos);
    QString panelText(const char* key) const;
    UpdateCheck& updateCheck() { return *m_updateCheck; }

    // ConsoleEffects
    void addRow(const ConsoleRow& row) override;
    void updateRow(const QString& key, const QString& name, const QString& status) override;
    void setRowBytes(const QString& key, std::int64_t bytes) override;
    void removeRow(const QString& key) override;
    void setConnectionCount(int connections) override;
    void setGeneralStatus(const QString& text) override;
    void setListenerPanel(ListenerPanel code) override;
    void showListenerState(ListenerState state) override;
    void showDenyDialog(const QByteArray& denyMessage) override;
    void log(LogKind kind, LogIcon icon, const QString& text) override;
    void fatalError(const QString& title, const QString& text) override;

    // The newest entries kept per log, by count and by their characters
    // together; older ones are dropped.
    static constexpr int kMaxLogEntries = 5000;
    static constexpr qsizetype kMaxLogCharacters = 1'000'000;
    // How often at most the "Bytes Received" cells are redrawn and the logs
    // scrolled to their newest entry while events pour in: a changed cell
    // costs a text layout and a scroll a layout of the whole log, which no
    // single frame or log entry should pay for.
    static constexpr int kRefreshMs = 250;
    // Design size in twips.
    static constexpr int kWidthTwips = 10095;
    static constexpr int kHeightTwips = 3900;

    // Controls, named as in the design.
    QToolBar* tbrMain = nullptr;
    std::array<QAction*, 3> tbrButtons{};
    std::array<QWidget*, 3> picTab{};
    QTreeWidget* lvwSockList = nullptr;
    QTabWidget* tabLists = nullptr;
    QTabWidget* tabLogs = nullptr;
    QTreeWidget* lvwLogging_Connections = nullptr;
    QTreeWidget* lvwLogging_General = nullptr;
    QTreeWidget* lvwLogging_Chat = nullptr;
    QStatusBar* stbStatus = nullptr;
    QMenu* mMAIN = nullptr;
    QMenu* mCONNECTIONS = nullptr;
    std::array<QAction*, 3> mLISTENSTATE{};
    QAction* mRELOAD = nullptr;
    QAction* mQUIT = nullptr;
    QMenu* mABOUTMENU = nullptr;
    QAction* mFORUM = nullptr;
    QAction* mWEBSITE = nullptr;
    QAction* mCHECKVERSION = nullptr;
    QAction* mABOUT = nullptr;
    QMenu* mOPMENU = nullptr;
    QAction* mUSERINFO = nullptr;
    QMenu* mMESSAGE = nullptr;
    QAction* mMESSAGEUSER = nullptr;
    QAction* mMESSAGEALL = nullptr;
    QAction* mKICKUSER = nullptr;

    // Roles of a connection row's data (column 0).
    static constexpr int kSlotRole = Qt::UserRole;
    // Role of a log entry's icon number.
    static constexpr int kIconRole = Qt::UserRole + 1;

Q_SIGNALS:
    void reloadSettingsRequested();
    // The window closed (close box or "Quit"): the server ends.
    void closed();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createMenus();
    void createPages();
    void createStatusBar();
    void layOut();
    QTreeWidget* createLog(const char* name, const char* title);
    QTreeWidget* logList(LogKind kind) const;
    QIcon icon(int number) const;
    QLabel* panel(const char* key) const;

    // The row the operator acts on; nullptr for the listener's row or none.
    QTreeWidgetItem* selectedConnectionRow() const;
    std::int32_t connectionIdOf(const QTreeWidgetItem* row) const;
    static void setStatusText(QTreeWidgetItem* item, const QString& status);
    void updateOpMenu();
    void scheduleRefresh();
    void refresh();

    void chooseListenerState(ListenerState state);
    void userInfo();
    void messageUser();
    void messageAll();
    void kickUser();
    void quit();
    void checkForNewVersion();

    Dialogs& m_dialogs;
    ServerCore* m_core = nullptr;
    UpdateCheck* m_updateCheck = nullptr;
    LinkSettings m_links;
    std::function<QTime()> m_clock;
    QHash<QString, QTreeWidgetItem*> m_rows;
    QHash<QString, QLabel*> m_panels;
    // What m_refresh brings up to date: counts not yet shown, by row key, and
    // logs with entries not yet scrolled to.
    QHash<QString, std::int64_t> m_unshownBytes;
    QSet<QTreeWidget*> m_logsToScroll;
    mutable QHash<int, QIcon> m_icons; // by icon number, asked of the style once
    QHash<QTreeWidget*, qsizetype> m_logCharacters;
    QTimer* m_refresh = nullptr;
    QPointer<wDenyMsg> m_denyDialog;
    QPointer<QWidget> m_splash;
    int m_pageTag = 1;
    bool m_closing = false;
};

// "#,###,###,###,##0"
QString FormatThousands(std::int64_t value);

} // namespace dv
