/*
 * Drives the server's console window end to end. SetUp lays out a program folder with one word
 * list and points the data path at it. startServer() then builds a ServerProgram on a local port
 * with recorded dialogs and a virtual clock, and each test works menus, dialogs, panels and log
 * lists while loopback clients connect and log in. The recorded dialogs take their replies from
 * the fixture, so operator actions run unattended. Settings come from Data/Server.ini, which tests
 * write before the start or before triggering Reload, and cells refreshed later are waited for
 * with qWaitFor.
 */
#include "server/ui/ConsoleTexts.h"
#include "shared/DataPath.h"
#include "HttpResponder.h"
#include "RecordingDialogs.h"
#include "server/core/ServerCore.h"
#include "server/ui/ServerProgram.h"
#include "LoopbackClient.h"
#include "shared/Messages.h"
#include "shared/Timer.h"
#include "shared/services/mAPI.h"
#include "shared/services/wAbout.h"
#include "server/ui/wDenyMsg.h"
#include "server/ui/wMain.h"
#include "server/ui/wUserInfo.h"

#include <QDir>
#include <algorithm>
#include <QFile>
#include <QHostInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace dv {
// Readable failure output.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
} // namespace dv

namespace {

using dv::test::LoopbackClient;
using dv::test::RecordingDialogs;
namespace console = dv::console;

class ConsoleTest : public ::testing::Test {
protected:
    // The word list is needed: start-up ends when the word lists cannot be scanned.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkpath("Data/Wordlists"));
        writeFile("Data/Wordlists/Animals.txt", "cat\r\ndog\r\nhorse\r\n");
        // From here DataPath() resolves inside the temporary folder, so Server.ini and Wordlists
        // are the test's own.
        dv::SetProgramDirForTesting(dir.path());
    }
    void TearDown() override
    {
        // The program goes first, while the link opener and program folder it may use are still
        // set.
        program.reset();
        dv::mShellExe::SetOpenerForTesting(nullptr);
        dv::SetProgramDirForTesting(QString());
    }

    void writeFile(const QString& relative, const QByteArray& bytes)
    {
        QFile file(QDir(dir.path()).filePath(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    void writeIni(const QByteArray& text) { writeFile("Data/Server.ini", text); }

    // Port 0 lets the system choose, and port() reads back the one in use. The program is kept
    // even when start() fails, so tests can still look at its window and dialogs.
    bool startServer(quint16 port = 0)
    {
        program = std::make_unique<dv::ServerProgram>(
            dv::ServerProgram::Options{port, QHostAddress::LocalHost, &dialogs, &clock, quint16(0)});
        return program->start();
    }
    dv::wMain& console() { return program->window(); }
    quint16 port() { return program->network().serverPort(); }
    QString panel(const char* key) { return console().panelText(key); }

    // Entries without their time of day.
    QStringList entries(QTreeWidget* log)
    {
        QStringList texts;
        for (int i = 0; i < log->topLevelItemCount(); ++i)
            texts << log->topLevelItem(i)->text(0).mid(11);
        return texts;
    }
    int lastIcon(QTreeWidget* log)
    {
        const int n = log->topLevelItemCount();
        // -1 marks an empty log.
        return n ? log->topLevelItem(n - 1)->data(0, dv::wMain::kIconRole).toInt() : -1;
    }
    QTreeWidgetItem* rowOf(int index) { return console().lvwSockList->topLevelItem(index); }
    void select(int rowIndex) { console().lvwSockList->setCurrentItem(rowOf(rowIndex)); }

    // The frames received so far that start with the readable prefix.
    static std::vector<std::string> receivedFrames(const LoopbackClient& client, const std::string& prefix)
    {
        std::vector<std::string> frames;
        std::copy_if(client.received.begin(), client.received.end(), std::back_inserter(frames),
                     [&](const std::string& frame) { return frame.rfind(prefix, 0) == 0; });
        return frames;
    }

    // Links go to `opened` instead of a browser.
    void captureOpenedLinks()
    {
        dv::mShellExe::SetOpenerForTesting([this](const QUrl& url) {
            // Returning true reports the link as opened.
            opened << url.toString();
            return true;
        });
    }

    bool waitForRows(int rows)
    {
        // Counts include the listener row, so one client makes two rows.
        return QTest::qWaitFor([&] { return console().lvwSockList->topLevelItemCount() == rows; }, 5000);
    }

    // Members are destroyed in reverse order, so program goes before the dir, dialogs and clock it
    // was given.
    dv::VirtualClock clock;
    RecordingDialogs dialogs;
    QTemporaryDir dir;
    std::unique_ptr<dv::ServerProgram> program;
    QStringList opened;
};

TEST_F(ConsoleTest, StartUpShowsTheConsoleListening)
{
    ASSERT_TRUE(startServer());
    dv::wMain& w = console();
    EXPECT_EQ(w.windowTitle(), "Doodlevox - Server v0.99 (build#305) Beta");
    EXPECT_TRUE(w.isVisible());
    // The splash shows over the console with its timer running.
    ASSERT_TRUE(program->splash());
    EXPECT_TRUE(program->splash()->isVisible());
    EXPECT_TRUE(program->splash()->tmrSplash->isActive());

    const auto limits = dv::mAPI::SizeRuleLimits(&w);
    ASSERT_TRUE(limits);
    // The minimum width comes from kWidthTwips and the height from 4800 twips, each turned into
    // pixels for this screen.
    EXPECT_EQ(limits->minimum,
              QSize(dv::mAPI::TwipsToPixelsX(dv::wMain::kWidthTwips, &w), 4800 / dv::mAPI::TwipsPerPixelY(&w)));

    ASSERT_EQ(w.lvwSockList->topLevelItemCount(), 1);
    QTreeWidgetItem* listener = rowOf(0);
    EXPECT_EQ(listener->text(0), "#000");
    EXPECT_TRUE(listener->font(0).bold());
    EXPECT_TRUE(listener->font(2).bold());
    EXPECT_EQ(listener->text(2), "Master Socket - " + QHostInfo::localHostName());
    EXPECT_EQ(listener->text(3), "Listening for connections...");

    EXPECT_EQ(panel(console::kPanelMain), "Master socket ready and waiting for incoming connections...");
    EXPECT_EQ(panel(console::kPanelConnections), "Connections: 0");
    EXPECT_EQ(panel(console::kPanelListener), "ACCEPT");
    EXPECT_EQ(entries(w.lvwLogging_Connections),
              QStringList{"Master socket ready and waiting for incoming connections..."});
    // Icon 1 is the value LogIcon::Information gives, as the log test shows.
    EXPECT_EQ(lastIcon(w.lvwLogging_Connections), 1);

    EXPECT_TRUE(w.mLISTENSTATE[0]->isChecked());
    EXPECT_FALSE(w.mLISTENSTATE[1]->isChecked());
    EXPECT_FALSE(w.mLISTENSTATE[2]->isChecked());
    // Pages count from 1 and picTab from 0, so page 1 shows picTab[0].
    EXPECT_EQ(w.currentPage(), 1);
    EXPECT_TRUE(w.picTab[0]->isVisible());
    EXPECT_FALSE(w.picTab[1]->isVisible());
    EXPECT_EQ(w.tabLists->tabText(0), "Banned IPs");
    EXPECT_EQ(w.tabLogs->count(), 3);
    EXPECT_EQ(w.tabLogs->tabText(2), "Chat");
}

TEST_F(ConsoleTest, MenusCarryTheirShortcuts)
{
    ASSERT_TRUE(startServer());
    dv::wMain& w = console();
    const std::pair<QAction*, const char*> shortcuts[] = {
        {w.mLISTENSTATE[0], "Ctrl+A"}, {w.mLISTENSTATE[1], "Ctrl+D"}, {w.mLISTENSTATE[2], "Ctrl+O"},
        {w.mRELOAD, "Ctrl+R"},         {w.mQUIT, "Ctrl+Q"},           {w.mUSERINFO, "Ctrl+U"},
        {w.mKICKUSER, "Ctrl+K"}};
    for (const auto& [action, keys] : shortcuts)
        EXPECT_EQ(action->shortcut(), QKeySequence(keys)) << action->text().toStdString();
    // The operator menu is reached only as a pop-up on the connection list.
    EXPECT_FALSE(w.menuBar()->actions().contains(w.mOPMENU->menuAction()));
}

TEST_F(ConsoleTest, SettingsComeFromServerIniOverDefaults)
{
    struct Case {
        const char* name;
        QByteArray ini;
        QByteArray serverName, motd, denyMessage;
    } cases[] = {
        {"no file",
         {},
         "Doodlevox Server!",
         "Doodlevox Server v0.99, enjoy your stay.",
         "The server is currently offline, please try again later!"},
        {"long MOTD", "[Information]\r\nServer Name=Friday Doodles\r\nMOTD=" + QByteArray(300, 'm') + "\r\n",
         "Friday Doodles", QByteArray(254, 'm'), "The server is currently offline, please try again later!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed first so each case starts from no file at all.
        QFile::remove(dv::DataPath("Server.ini"));
        if (!c.ini.isEmpty())
            writeIni(c.ini);
        ASSERT_TRUE(startServer());
        const dv::ServerSettings& settings = program->core().settings();
        EXPECT_EQ(settings.serverName, c.serverName);
        // A 300-character MOTD is cut to 254.
        EXPECT_EQ(settings.motd, c.motd);
        EXPECT_EQ(settings.denyMessage, c.denyMessage);
        // The lowest client version is the same with or without a file.
        EXPECT_EQ(settings.minClientVersion, 99304);
        program.reset();
    }
}

TEST_F(ConsoleTest, LimitsComeFromTheirSectionOverDocumentedDefaults)
{
    ASSERT_TRUE(startServer());
    const dv::ServerSettings defaults = program->core().settings();
    EXPECT_EQ(defaults.loginDeadlineMs, 60000);
    EXPECT_EQ(defaults.maxConnections, 256);
    EXPECT_EQ(defaults.maxConnectionsPerAddress, 16);
    EXPECT_EQ(defaults.exemptAddresses, QList<QByteArray>{"127.0.0.1"});
    EXPECT_EQ(defaults.drawingPace.rate, 500);
    EXPECT_EQ(defaults.drawingPace.burst, 2000);
    EXPECT_EQ(defaults.chatPace.rate, 5);
    EXPECT_EQ(defaults.chatPace.burst, 20);
    EXPECT_EQ(defaults.gamePace.rate, 0.5);
    EXPECT_EQ(defaults.gamePace.burst, 3);

    // A non-number keeps its default, and 0 turns a limit off. Addresses split on commas and
    // spaces, and a burst given alone leaves its rate as it was.
    writeIni("[Limits]\r\nLogin Deadline=30\r\nMax Connections=0\r\nMax Connections Per Address=x\r\n"
             "Exempt Addresses=127.0.0.1, 10.0.0.5 10.0.0.6\r\nDrawing Rate=0\r\nChat Burst=40\r\n"
             "Game Command Rate=0.25\r\n");
    // Reload reads the file again into the core's settings while the server runs.
    console().mRELOAD->trigger();
    const dv::ServerSettings& read = program->core().settings();
    EXPECT_EQ(read.loginDeadlineMs, 30000);
    EXPECT_EQ(read.maxConnections, 0);
    EXPECT_EQ(read.maxConnectionsPerAddress, 16); // not a number: the default
    EXPECT_EQ(read.exemptAddresses, (QList<QByteArray>{"127.0.0.1", "10.0.0.5", "10.0.0.6"}));
    EXPECT_EQ(read.drawingPace.rate, 0);
    EXPECT_EQ(read.chatPace.burst, 40);
    EXPECT_EQ(read.chatPace.rate, 5);
    EXPECT_EQ(read.gamePace.rate, 0.25);
}

TEST_F(ConsoleTest, ASettingsFileThatCannotBeReadStopsTheStartAndIsKeptOnReload)
{
    // A folder in the file's place cannot be read, whoever runs the test.
    ASSERT_TRUE(QDir(dir.path()).mkdir("Data/Server.ini"));
    // An unreadable file stops the start with a critical box, before the listener opens.
    EXPECT_FALSE(startServer());
    ASSERT_FALSE(dialogs.boxes.empty());
    EXPECT_EQ(dialogs.boxes.back().kind, "critical");
    EXPECT_EQ(dialogs.boxes.back().title, "Server settings");
    EXPECT_FALSE(program->network().isListening());
    program.reset();
    ASSERT_TRUE(QDir(dir.path()).rmdir("Data/Server.ini"));

    // Once running, a file that turns unreadable leaves the settings in force.
    writeIni("[Information]\r\nRoom Password=secret\r\n");
    ASSERT_TRUE(startServer());
    ASSERT_TRUE(QFile::remove(dv::DataPath("Server.ini")));
    // The running server's file is swapped for an unreadable folder before Reload.
    ASSERT_TRUE(QDir(dir.path()).mkdir("Data/Server.ini"));
    console().mRELOAD->trigger();
    // The password read at start-up is still in force.
    EXPECT_EQ(program->core().settings().roomPassword, "secret");
    EXPECT_NE(panel(console::kPanelMain), "Server details and settings reloaded.");
    const QStringList general = entries(console().lvwLogging_General);
    ASSERT_FALSE(general.isEmpty());
    EXPECT_TRUE(general.last().contains("Server.ini cannot be read: ")) << general.last().toStdString();
    EXPECT_TRUE(general.last().endsWith(" The settings in force are kept.")) << general.last().toStdString();
    EXPECT_EQ(lastIcon(console().lvwLogging_General), int(dv::LogIcon::Error));
}

TEST_F(ConsoleTest, ReloadSettingsPutsBackTheFilesDenyMessage)
{
    writeIni("[Information]\r\nServer Name=First\r\n");
    ASSERT_TRUE(startServer());
    ASSERT_TRUE(program->core().confirmDenyMessage("Back at nine"));
    writeIni("[Information]\r\nServer Name=Second\r\nDeny Message=Closed for painting\r\n");
    // A deny message set by the operator is replaced by the file's on Reload, and no backup copy
    // is left beside the file.
    console().mRELOAD->trigger();
    EXPECT_EQ(panel(console::kPanelMain), "Server details and settings reloaded.");
    EXPECT_EQ(program->core().settings().serverName, "Second");
    EXPECT_EQ(program->core().settings().denyMessage, "Closed for painting");
    EXPECT_FALSE(QFile::exists(dv::DataPath("Server.ini") + ".bak"));
}

TEST_F(ConsoleTest, StartUpEndsWhenTheWordListsCannotBeScanned)
{
    // With no word-list folder, start() fails with a critical box and the console never shows.
    ASSERT_TRUE(QDir(dv::DataPath("Wordlists")).removeRecursively());
    EXPECT_FALSE(startServer());
    ASSERT_FALSE(dialogs.boxes.empty());
    EXPECT_EQ(dialogs.boxes.back().kind, "critical");
    EXPECT_EQ(dialogs.boxes.back().title, "ScanWordlist()");
    EXPECT_FALSE(console().isVisible());
    EXPECT_FALSE(program->splash() && program->splash()->isVisible());  // not over the box
}

TEST_F(ConsoleTest, AcceptWhileAcceptingChangesNothing)
{
    ASSERT_TRUE(startServer());
    const int before = console().lvwLogging_Connections->topLevelItemCount();
    console().mLISTENSTATE[0]->trigger(); // a click would uncheck it
    EXPECT_TRUE(console().mLISTENSTATE[0]->isChecked());
    // Nothing is logged and the listener stays in Accept.
    EXPECT_EQ(console().lvwLogging_Connections->topLevelItemCount(), before);
    EXPECT_EQ(panel(console::kPanelListener), "ACCEPT");
}

TEST_F(ConsoleTest, OfflineThenAcceptLetsClientsInAgain)
{
    ASSERT_TRUE(startServer());
    dv::wMain& w = console();
    const quint16 listenPort = port();
    w.mLISTENSTATE[2]->trigger();
    EXPECT_TRUE(w.mLISTENSTATE[2]->isChecked());
    EXPECT_FALSE(w.mLISTENSTATE[0]->isChecked());
    EXPECT_EQ(panel(console::kPanelListener), "OFFLINE");
    EXPECT_EQ(panel(console::kPanelMain),
              "Server has been taken offline. Future connections will be ignored.");
    EXPECT_EQ(entries(w.lvwLogging_Connections).last(), panel(console::kPanelMain));
    EXPECT_EQ(lastIcon(w.lvwLogging_Connections), 3);
    // Offline closes the listener, so a new connection is not taken.
    LoopbackClient refused(listenPort);
    EXPECT_FALSE(refused.socket.waitForConnected(5000));

    w.mLISTENSTATE[0]->trigger();
    EXPECT_EQ(panel(console::kPanelListener), "ACCEPT");
    EXPECT_EQ(panel(console::kPanelMain), "Server is now online. Future connections will be accepted.");
    EXPECT_EQ(entries(w.lvwLogging_Connections).last(), panel(console::kPanelMain));
    EXPECT_EQ(lastIcon(w.lvwLogging_Connections), 3);
    LoopbackClient player(port());
    ASSERT_TRUE(waitForRows(2));
    // The first connection is #001 and shows as Unknown User until it logs in.
    EXPECT_EQ(rowOf(1)->text(0), "#001");
    EXPECT_EQ(rowOf(1)->text(2), "Unknown User");
    // A status longer than its column is cut short on screen; its tooltip holds all of it.
    EXPECT_FALSE(rowOf(1)->text(3).isEmpty());
    EXPECT_EQ(rowOf(1)->toolTip(3), rowOf(1)->text(3));
    EXPECT_EQ(panel(console::kPanelConnections), "Connections: 1");
}

TEST_F(ConsoleTest, DenyThenCancelGoesBackToAccept)
{
    ASSERT_TRUE(startServer());
    dv::wMain& w = console();
    w.mLISTENSTATE[1]->trigger();
    // The deny dialog is a non-modal child found by type. It opens with the current deny message
    // fully selected, so typing replaces it.
    auto* deny = w.findChild<dv::wDenyMsg*>();
    ASSERT_TRUE(deny);
    EXPECT_TRUE(deny->isVisible());
    EXPECT_FALSE(deny->isModal());
    EXPECT_EQ(deny->windowTitle(), "Deny...");
    EXPECT_EQ(deny->txtDenyMessage->text(), "The server is currently offline, please try again later!");
    EXPECT_EQ(deny->txtDenyMessage->selectedText(), deny->txtDenyMessage->text());
    EXPECT_EQ(panel(console::kPanelMain), "Please set the Deny message...");
    EXPECT_TRUE(w.mLISTENSTATE[1]->isChecked());

    QTest::mouseClick(deny->cmdCancel, Qt::LeftButton);
    EXPECT_TRUE(w.mLISTENSTATE[0]->isChecked());
    EXPECT_FALSE(w.mLISTENSTATE[1]->isChecked());
    EXPECT_EQ(panel(console::kPanelListener), "ACCEPT");
    EXPECT_EQ(panel(console::kPanelMain), "Deny mode cancelled, server is back in online mode.");
    EXPECT_EQ(program->core().listenerState(), dv::ListenerState::Accept);
}

TEST_F(ConsoleTest, DenyDialogWantsAMessageAndClosingItCancels)
{
    ASSERT_TRUE(startServer());
    dv::wMain& w = console();
    w.mLISTENSTATE[1]->trigger();
    QPointer<dv::wDenyMsg> deny = w.findChild<dv::wDenyMsg*>();
    ASSERT_TRUE(deny);
    // A message of only spaces counts as none: a warning box appears, the dialog stays and the
    // setting is unchanged.
    deny->txtDenyMessage->setText("   ");
    QTest::mouseClick(deny->cmdAccept, Qt::LeftButton);
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_EQ(dialogs.boxes[0].kind, "warning");
    EXPECT_EQ(dialogs.boxes[0].title, "cmdAccept");
    EXPECT_EQ(dialogs.boxes[0].text,
              "You need to put in a deny message!\r\n\r\nClick Cancel if you want to exit Deny mode.");
    EXPECT_TRUE(deny->isVisible());
    EXPECT_EQ(program->core().settings().denyMessage,
              "The server is currently offline, please try again later!");

    // Closing the dialog is the same as Cancel: back to Accept.
    deny->close();
    EXPECT_TRUE(w.mLISTENSTATE[0]->isChecked());
    EXPECT_EQ(program->core().listenerState(), dv::ListenerState::Accept);

    // The dialog is deleted later, so a QPointer waits for it to go.
    EXPECT_TRUE(QTest::qWaitFor([&] { return deny.isNull(); }, 5000));

    // Escape is the close box too.
    w.mLISTENSTATE[1]->trigger();
    deny = w.findChild<dv::wDenyMsg*>();
    ASSERT_TRUE(deny);
    QTest::keyClick(deny, Qt::Key_Escape);
    EXPECT_FALSE(deny && deny->isVisible());
    EXPECT_TRUE(w.mLISTENSTATE[0]->isChecked());
    EXPECT_TRUE(QTest::qWaitFor([&] { return deny.isNull(); }, 5000));

    // Choosing another state while the dialog is open takes the dialog away.
    w.mLISTENSTATE[1]->trigger();
    deny = w.findChild<dv::wDenyMsg*>();
    ASSERT_TRUE(deny);
    w.mLISTENSTATE[2]->trigger();
    EXPECT_FALSE(deny && deny->isVisible());
    EXPECT_TRUE(w.mLISTENSTATE[2]->isChecked());
    EXPECT_EQ(program->core().listenerState(), dv::ListenerState::Offline);
    EXPECT_EQ(panel(console::kPanelListener), "OFFLINE");
}

TEST_F(ConsoleTest, ClientsConnectingInDenyModeGetTheMessageAndAreDisconnected)
{
    ASSERT_TRUE(startServer());
    dv::wMain& w = console();
    // A player logged in before Deny mode stays connected.
    LoopbackClient present(port());
    ASSERT_TRUE(present.login("Ana"));

    w.mLISTENSTATE[1]->trigger();
    auto* deny = w.findChild<dv::wDenyMsg*>();
    ASSERT_TRUE(deny);
    deny->txtDenyMessage->setText("Closed for the tournament, back at 9!");
    QTest::mouseClick(deny->cmdAccept, Qt::LeftButton);
    EXPECT_EQ(panel(console::kPanelListener), "DENY");
    EXPECT_EQ(
        panel(console::kPanelMain),
        "Server has been placed in Deny mode. Clients will be given the message and then disconnected.");

    LoopbackClient late(port());
    // A connection arriving in Deny mode gets the message as its only frame and is then closed.
    ASSERT_TRUE(late.waitClosed());
    EXPECT_EQ(late.received, std::vector<std::string>{"SERVERMSG Closed for the tournament, back at 9!"});
    EXPECT_EQ(w.lvwSockList->topLevelItemCount(), 2); // no row for the refused one
    EXPECT_EQ(present.socket.state(), QAbstractSocket::ConnectedState);
}

TEST_F(ConsoleTest, AcceptOnATakenPortShowsTheErrorAndKeepsRunning)
{
    quint16 fixedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        fixedPort = probe.serverPort();
    }
    ASSERT_TRUE(startServer(fixedPort));
    dv::wMain& w = console();
    // Offline frees the port so the blocker can take it, which makes the next Accept fail.
    w.mLISTENSTATE[2]->trigger();
    auto blocker = std::make_unique<QTcpServer>();
    ASSERT_TRUE(blocker->listen(QHostAddress::LocalHost, fixedPort));

    w.mLISTENSTATE[0]->trigger();
    EXPECT_EQ(panel(console::kPanelListener), "!ERROR!");
    EXPECT_EQ(lastIcon(w.lvwLogging_Connections), 4);
    // A failed listen shows !ERROR!, icon 4 and the error text in the connection log, and the
    // program keeps running.
    EXPECT_TRUE(entries(w.lvwLogging_Connections).last().startsWith("InitialiseMasterSocket() Error - "));

    blocker.reset();
    // With the port free again, Offline and then Accept listen once more.
    w.mLISTENSTATE[2]->trigger();
    w.mLISTENSTATE[0]->trigger();
    EXPECT_EQ(panel(console::kPanelListener), "ACCEPT");
    LoopbackClient player(fixedPort);
    EXPECT_TRUE(player.socket.waitForConnected(5000));
}

TEST_F(ConsoleTest, PanelsCountAndExplainThemselves)
{
    struct Case {
        std::int64_t value;
        const char* text;
    } cases[] = {{0, "0"},        {999, "999"},           {1000, "1,000"},
                 {1234, "1,234"}, {1234567, "1,234,567"}, {1000000000000, "1,000,000,000,000"}};
    // Groups of three digits are split by commas: 1234567 gives 1,234,567.
    for (const Case& c : cases)
        EXPECT_EQ(dv::FormatThousands(c.value), c.text) << c.value;

    ASSERT_TRUE(startServer());
    dv::wMain& w = console();
    // Three connections and the listener make four rows.
    LoopbackClient first(port()), second(port()), third(port());
    ASSERT_TRUE(waitForRows(4));
    EXPECT_EQ(panel(console::kPanelConnections), "Connections: 3");

    // The first double-click reports the three live connections.
    QTest::mouseDClick(w.findChild<QLabel*>(console::kPanelConnections), Qt::LeftButton);
    // A count set directly is what the next double-click reports, in the same format.
    w.setConnectionCount(1234);
    QTest::mouseDClick(w.findChild<QLabel*>(console::kPanelConnections), Qt::LeftButton);
    QTest::mouseDClick(w.findChild<QLabel*>(console::kPanelListener), Qt::LeftButton);
    QTest::mouseDClick(w.findChild<QLabel*>(console::kPanelMain), Qt::LeftButton);
    // Each double-clicked panel shows one box with its text; the listener and main panels carry
    // their current status.
    ASSERT_EQ(dialogs.boxes.size(), 4);
    EXPECT_EQ(dialogs.boxes[0].title, "Panel information..");
    EXPECT_EQ(dialogs.boxes[0].text, "Total open Connections: 3");
    EXPECT_EQ(dialogs.boxes[1].text, "Total open Connections: 1,234");
    EXPECT_EQ(dialogs.boxes[2].text, "Master socket status: ACCEPT");
    EXPECT_EQ(dialogs.boxes[3].text,
              "General server status: Master socket ready and waiting for incoming connections...");
}

TEST_F(ConsoleTest, BytesReceivedCellsCatchUpWithTheCounts)
{
    ASSERT_TRUE(startServer());
    const dv::ServerCore& core = program->core();
    LoopbackClient ana(port()), bob(port());
    ASSERT_TRUE(ana.login("Ana"));
    ASSERT_TRUE(bob.login("Bob"));
    ASSERT_TRUE(waitForRows(3));
    // The cells are redrawn a few times a second, not per frame: wait for them.
    const auto shows = [&](int rowIndex, std::int64_t bytes) {
        return QTest::qWaitFor([&] { return rowOf(rowIndex)->text(4) == dv::FormatThousands(bytes); }, 5000);
    };

    QByteArray burst;
    // 300 Nop frames push the count past 999, so the cell shows a separator.
    for (int i = 0; i < 300; ++i)
        burst += dv::msg::Build(dv::msg::c2s::Nop);
    ana.sendRaw(burst);
    // Waiting for ULISTEND gives the server time to handle the burst sent ahead of it.
    ana.send("ULISTREQ", "-");
    ASSERT_TRUE(ana.waitFor("ULISTEND"));
    const std::int64_t anaBytes = core.slotTable()[core.slotOf(ana.id())].session.bytesReceived;
    ASSERT_GT(anaBytes, 999);
    EXPECT_TRUE(shows(1, anaBytes)) << rowOf(1)->text(4).toStdString();
    EXPECT_TRUE(shows(2, core.slotTable()[core.slotOf(bob.id())].session.bytesReceived));
    // Row 0, the listener, shows the total for all connections.
    EXPECT_TRUE(shows(0, core.totalBytesReceived()));

    // A row that leaves before its count is shown takes the count with it.
    bob.sendRaw(burst);
    // Bob sends another burst and leaves; the total row and Ana's row still have to match the
    // core's counts.
    bob.socket.disconnectFromHost();
    ASSERT_TRUE(waitForRows(2));
    EXPECT_TRUE(shows(0, core.totalBytesReceived()));
    EXPECT_TRUE(shows(1, anaBytes));
}

TEST_F(ConsoleTest, LogEntriesAreStampedBoundedAndReadable)
{
    ASSERT_TRUE(startServer());
    dv::wMain& w = console();
    // A fixed clock makes every stamp 09:05:07.
    w.setClock([] { return QTime(9, 5, 7); });
    w.log(dv::LogKind::Chat, dv::LogIcon::Information, "Ana: hello");
    QTreeWidgetItem* chat = w.lvwLogging_Chat->topLevelItem(0);
    // The entry text is the stamp, a dash and then the message; Information gives icon 1.
    EXPECT_EQ(chat->text(0), "09:05:07 - Ana: hello");
    EXPECT_EQ(chat->data(0, dv::wMain::kIconRole).toInt(), 1);

    // The protocol's control bytes are shown, not swallowed.
    w.log(dv::LogKind::Connections, dv::LogIcon::Error, QString("XYZ") + QChar(2) + "data");
    QTreeWidget* connections = w.lvwLogging_Connections;
    QTreeWidgetItem* last = connections->topLevelItem(connections->topLevelItemCount() - 1);
    // Control character 2 shows as U+2402, its symbol in Unicode's control-pictures block; Error
    // gives icon 4.
    EXPECT_EQ(last->text(0), QString("09:05:07 - XYZ") + QChar(0x2402) + "data");
    EXPECT_EQ(last->data(0, dv::wMain::kIconRole).toInt(), 4);

    w.showPage(3);
    QCoreApplication::processEvents(); // lays the shown page out
    const QPoint firstRow = connections->visualItemRect(connections->topLevelItem(0)).center();
    QTest::mouseClick(connections->viewport(), Qt::LeftButton, {}, firstRow);
    // The click selects the row first; the double-click then opens a box with the entry's full
    // text.
    QTest::mouseDClick(connections->viewport(), Qt::LeftButton, {}, firstRow);
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_EQ(dialogs.boxes[0].title, "Connection Log...");
    EXPECT_EQ(dialogs.boxes[0].text, connections->topLevelItem(0)->text(0));

    QTreeWidget* general = w.lvwLogging_General;
    w.tabLogs->setCurrentWidget(general->parentWidget());
    // Three entries past the cap push out the three oldest, so the first row left is entry 3.
    for (int i = 0; i < dv::wMain::kMaxLogEntries + 3; ++i)
        w.log(dv::LogKind::General, dv::LogIcon::Information, QString::number(i));
    EXPECT_EQ(general->topLevelItemCount(), dv::wMain::kMaxLogEntries);
    EXPECT_EQ(general->topLevelItem(0)->text(0), "09:05:07 - 3");
    // Long entries are bounded by their characters too, keeping the newest.
    QTreeWidget* chatLog = w.lvwLogging_Chat;
    // Each entry is about 1000 characters, so these entries come to about three times the
    // character cap. The total kept must be within one entry of the cap and end with the newest.
    const int longEntries = 3 * int(dv::wMain::kMaxLogCharacters / 1000);
    for (int i = 0; i < longEntries; ++i)
        w.log(dv::LogKind::Chat, dv::LogIcon::Information, QString::number(i) + QString(1000, 'x'));
    qsizetype characters = 0;
    for (int i = 0; i < chatLog->topLevelItemCount(); ++i)
        characters += chatLog->topLevelItem(i)->text(0).size();
    EXPECT_LE(characters, dv::wMain::kMaxLogCharacters);
    EXPECT_GT(characters, dv::wMain::kMaxLogCharacters - 1100);
    EXPECT_TRUE(chatLog->topLevelItem(chatLog->topLevelItemCount() - 1)->text(0).startsWith(
        "09:05:07 - " + QString::number(longEntries - 1) + "x"));
    // The newest entry comes into view once the burst has passed.
    QTreeWidgetItem* newest = general->topLevelItem(dv::wMain::kMaxLogEntries - 1);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return general->viewport()->rect().contains(general->visualItemRect(newest)); }, 5000));
}

TEST_F(ConsoleTest, ToolbarPagesShareOnePlace)
{
    ASSERT_TRUE(startServer());
    dv::wMain& w = console();
    w.showPage(3);
    EXPECT_EQ(w.currentPage(), 3);
    EXPECT_TRUE(w.picTab[2]->isVisible());
    EXPECT_FALSE(w.picTab[0]->isVisible());
    EXPECT_TRUE(w.tbrButtons[2]->isChecked());
    EXPECT_FALSE(w.tbrButtons[0]->isChecked());
    const QRect pageGeometry = w.picTab[2]->geometry();
    // All pages sit in the same place, so the Logs page has the first page's geometry.
    EXPECT_EQ(pageGeometry, w.picTab[0]->geometry());

    w.showPage(3); // pressing Logs again changes nothing
    EXPECT_EQ(w.currentPage(), 3);
    EXPECT_TRUE(w.tbrButtons[2]->isChecked());
    EXPECT_EQ(w.picTab[2]->geometry(), pageGeometry);

    const int centralWidth = w.centralWidget()->width();
    // After a resize the page still fills the central widget, and the log tabs sit inside it.
    w.resize(w.width() + 100, w.height() + 80);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.centralWidget()->width() > centralWidth; })); // laid out anew
    EXPECT_EQ(w.picTab[2]->size(), w.centralWidget()->size());
    EXPECT_LT(w.tabLogs->width(), w.picTab[2]->width());
}

TEST_F(ConsoleTest, OpMenuIsOnlyForConnectionRows)
{
    ASSERT_TRUE(startServer());
    dv::wMain& w = console();
    LoopbackClient player(port());
    ASSERT_TRUE(waitForRows(2));

    select(0);
    // A right-click on the listener row shows the menu with every per-user action off and no
    // tooltip.
    QTest::mouseRelease(w.lvwSockList->viewport(), Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_TRUE(w.mOPMENU->isVisible());
    for (QAction* action : {w.mUSERINFO, w.mMESSAGEUSER, w.mMESSAGEALL, w.mKICKUSER})
        EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
    EXPECT_TRUE(w.lvwSockList->toolTip().isEmpty());
    w.mOPMENU->hide();

    select(1);
    // On a connection row the same actions are on.
    w.showOpMenu(QPoint(10, 10));
    for (QAction* action : {w.mUSERINFO, w.mMESSAGEUSER, w.mMESSAGEALL, w.mKICKUSER})
        EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
    w.mOPMENU->hide();
}

TEST_F(ConsoleTest, KickedPlayerIsToldAndLeavesWithTheReason)
{
    ASSERT_TRUE(startServer());
    LoopbackClient ana(port()), bob(port());
    ASSERT_TRUE(ana.login("Ana"));
    ASSERT_TRUE(bob.login("Bob"));
    ASSERT_TRUE(waitForRows(3));

    select(2);
    // The recorded input box returns this reply, which becomes the kick reason; the box's default
    // text is [no reason given].
    dialogs.replies = {QString("drawing rude words")};
    console().mKICKUSER->trigger();
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_EQ(dialogs.boxes[0].title, "Kick User...");
    EXPECT_EQ(
        dialogs.boxes[0].text,
        "If you are sure you want to kick Bob, then please enter a reason and press Return. Otherwise press "
        "Escape or click Cancel. You are limited to 512 characters.");
    EXPECT_EQ(dialogs.boxes[0].defaultText, "[no reason given]");

    EXPECT_TRUE(ana.waitFor("NOTICE Bob has been kicked by the sever operator: drawing rude words"));
    // Bob gets KICKOP with the reason, and Ana gets the notice naming him.
    EXPECT_TRUE(bob.waitFor("KICKOP drawing rude words"));
    // The notice went out before KICKOP, so it would be here by now.
    EXPECT_TRUE(receivedFrames(bob, "NOTICE").empty());
    EXPECT_EQ(bob.socket.state(), QAbstractSocket::ConnectedState);

    // The kicked connection stays open until it sends again. Then it is closed, and the others get
    // PART with its id and the reason.
    bob.send("SAY", "still here");
    ASSERT_TRUE(bob.waitClosed());
    EXPECT_TRUE(ana.waitFor("PART " + std::to_string(bob.id()) +
                            "|Kicked by the server operator: drawing rude words"));
    EXPECT_TRUE(waitForRows(2));
}

TEST_F(ConsoleTest, OperatorMessagesReachTheirPlayers)
{
    ASSERT_TRUE(startServer());
    LoopbackClient ana(port()), greeter(port());
    ASSERT_TRUE(ana.login("Ana"));
    // The greeter sends only the greeting and gets the server's greeting back, so it is connected
    // but not logged in.
    greeter.send(dv::kClientGreeting, dv::VersionText());
    ASSERT_TRUE(greeter.waitFor(dv::kServerGreeting));
    ASSERT_TRUE(waitForRows(3));

    // A connection that has only greeted still gets a personal message;
    // a cancelled or blank one sends nothing.
    select(2);
    // Four replies for four triggers: a message, a cancel, one of spaces and another message, so
    // only Welcome! and Second are sent.
    dialogs.replies = {QString("Welcome!"), std::nullopt, QString("   "), QString("Second")};
    for (int i = 0; i < 4; ++i)
        console().mMESSAGEUSER->trigger();
    EXPECT_EQ(dialogs.boxes[0].title, "Message User...");
    EXPECT_EQ(dialogs.boxes[0].text,
              "Enter the message to send to Unknown User. You are limited to maximum of 512 characters.");
    EXPECT_TRUE(greeter.waitFor("SERVERMSG Second"));
    EXPECT_EQ(receivedFrames(greeter, "SERVERMSG"),
              (std::vector<std::string>{"SERVERMSG Welcome!", "SERVERMSG Second"}));

    // To every logged-in player, cut to 512; the greeter is not logged in.
    dialogs.replies = {QString(600, 'x'), QString("Last")};
    // The 600-character reply is cut to 512; Last is left for the next trigger.
    console().mMESSAGEALL->trigger();
    EXPECT_EQ(dialogs.boxes.back().title, "Message All Users...");
    EXPECT_TRUE(ana.waitFor("SERVERMSG "));
    EXPECT_EQ(receivedFrames(ana, "SERVERMSG"),
              std::vector<std::string>{"SERVERMSG " + std::string(512, 'x')});
    console().mMESSAGEUSER->trigger();
    EXPECT_TRUE(greeter.waitFor("SERVERMSG Last"));
    // The greeter got nothing from Message All, only its three personal messages.
    EXPECT_EQ(receivedFrames(greeter, "SERVERMSG").size(), 3u);
}

TEST_F(ConsoleTest, UserInfoShowsThePlayersProfile)
{
    ASSERT_TRUE(startServer());
    LoopbackClient ana(port());
    ana.send(dv::kClientGreeting, dv::VersionText());
    // Each profile field sent here appears in its own box of the info window.
    ana.send("USER", dv::JoinFields({"Ana", "0", "25", "Female", "Lisbon", "http://home.test", "Hi!"}));
    ana.send("PASS", dv::msg::c2s::kNoPassword);
    ASSERT_TRUE(ana.waitFor("PASSOK"));
    ASSERT_TRUE(waitForRows(2));
    select(1);
    console().mUSERINFO->trigger();
    auto* info = console().findChild<dv::wUserInfo*>();
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->isVisible());
    EXPECT_FALSE(info->isModal());
    EXPECT_EQ(info->windowTitle(), "User Information");
    EXPECT_EQ(info->txtPlayerName->text(), "Ana");
    EXPECT_EQ(info->txtAge->text(), "25");
    EXPECT_EQ(info->txtLocation->text(), "Lisbon");
    EXPECT_EQ(info->txtHomepage->text(), "http://home.test");
    EXPECT_EQ(info->txtQuote->text(), "Hi!");
    EXPECT_TRUE(info->optFemale->isChecked());
    // The profile cannot be edited: the sex options are disabled and the text boxes are read-only.
    EXPECT_FALSE(info->optMale->isEnabled());
    EXPECT_TRUE(info->txtAge->isReadOnly());
}

TEST_F(ConsoleTest, QuitTellsEveryPlayerBeforeTheEnd)
{
    ASSERT_TRUE(startServer());
    LoopbackClient first(port()), second(port()), third(port());
    ASSERT_TRUE(first.login("P1"));
    ASSERT_TRUE(second.login("P2"));
    ASSERT_TRUE(third.login("P3"));
    // Quit closes the console and tells each logged-in player.
    console().mQUIT->trigger();
    EXPECT_FALSE(console().isVisible());
    for (LoopbackClient* player : {&first, &second, &third}) {
        ASSERT_TRUE(player->waitClosed());
        ASSERT_FALSE(player->received.empty());
        // SERVERQUIT is the last frame each player receives before the close.
        EXPECT_EQ(player->received.back(), "SERVERQUIT Server has been closed.");
    }
}

TEST_F(ConsoleTest, TheCloseBoxEndsTheServerSilently)
{
    ASSERT_TRUE(startServer());
    LoopbackClient ana(port());
    ASSERT_TRUE(ana.login("Ana"));
    const std::size_t seen = ana.received.size();
    // The close box ends every connection without any farewell frame.
    console().close();
    ASSERT_TRUE(ana.waitClosed());
    EXPECT_EQ(ana.received.size(), seen);
}

TEST_F(ConsoleTest, VersionCheckReportsInThePanelAndTheLog)
{
    using dv::test::HttpResponder;
    using dv::test::HttpResponse;
    ASSERT_TRUE(startServer());
    dv::wMain& w = console();
    captureOpenedLinks();
    // Points the update check at a local responder and reloads. It then clears the main panel so
    // the new status can be seen, and waits until the check turns its action back on.
    auto checkAgainst = [&](quint16 responderPort) {
        writeIni(
            QStringLiteral("[Links]\r\nUpdate Host=http://127.0.0.1:%1\r\nDownload Host=dl.example.test\r\n")
                .arg(responderPort)
                .toLatin1());
        w.mRELOAD->trigger();
        w.setGeneralStatus(QString());
        w.mCHECKVERSION->trigger();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !panel(console::kPanelMain).isEmpty(); }, 10000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.mCHECKVERSION->isEnabled(); }, 10000));
    };

    // Both the same version number and an empty body read as up to date.
    for (const QByteArray& body : {QByteArray("99305"), QByteArray()}) {
        HttpResponder current(HttpResponse(body));
        checkAgainst(current.port());
        EXPECT_EQ(panel(console::kPanelMain),
                  "Check done. You are already running the latest version of the server.");
        // The request is a plain HTTP/1.1 GET for the fixed update file path.
        EXPECT_TRUE(current.request.startsWith(
            "GET /quillhaus/!updates/doodlevox/doodlevox_server.txt HTTP/1.1\r\n"));
    }

    // A higher number brings a question, and a yes opens the download page built from Download
    // Host; here Update Host has no scheme.
    HttpResponder newer(HttpResponse("100000"));
    dialogs.yesNo = {true};
    writeIni(QStringLiteral("[Links]\r\nUpdate Host=127.0.0.1:%1\r\nDownload Host=dl.example.test\r\n")
                 .arg(newer.port())
                 .toLatin1());
    w.mRELOAD->trigger();
    w.mCHECKVERSION->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.isEmpty(); }, 10000));
    EXPECT_EQ(dialogs.boxes.back().title, "New version available..");
    EXPECT_EQ(dialogs.boxes.back().text, "There is an updated Doodlevox server available for download!\r\n"
                                         "Would you like to be taken to the download page?");
    EXPECT_EQ(opened, QStringList{"http://dl.example.test/quillhaus/prods/downloads/index.html"});
    // Opening the link minimizes the console.
    EXPECT_TRUE(w.isMinimized());
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.mCHECKVERSION->isEnabled(); }, 10000));

    // A port freed at scope end refuses connections, so the check ends in an error logged with
    // icon 4.
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    checkAgainst(closedPort);
    EXPECT_EQ(panel(console::kPanelMain), "Error checking for update! Please check the logs!");
    EXPECT_EQ(lastIcon(w.lvwLogging_Connections), 4);
    // The log entry carries Qt's error number for a refused connection, then its text.
    EXPECT_EQ(entries(w.lvwLogging_Connections).last(),
              QStringLiteral(
                  "There was an error checking for a newer version of the server - %1: Connection refused.")
                  .arg(int(QAbstractSocket::ConnectionRefusedError)));
}

TEST_F(ConsoleTest, VersionCheckAndLinksSayWhenTheyAreNotConfigured)
{
    ASSERT_TRUE(startServer());
    dv::wMain& w = console();
    captureOpenedLinks();
    w.mCHECKVERSION->trigger();
    // With no Update Host the check says so at once and leaves its action on.
    EXPECT_EQ(panel(console::kPanelMain), console::kUpdateNotConfigured);
    EXPECT_TRUE(w.mCHECKVERSION->isEnabled());

    w.mFORUM->trigger();
    w.mWEBSITE->trigger();
    ASSERT_EQ(dialogs.boxes.size(), 2);
    EXPECT_EQ(dialogs.boxes[0].title, "Link not configured..");
    EXPECT_EQ(dialogs.boxes[0].text, console::kForumNotConfigured);
    EXPECT_EQ(dialogs.boxes[1].text, console::kWebsiteNotConfigured);
    EXPECT_TRUE(opened.isEmpty());

    writeIni("[Links]\r\nForum Host=forum.example.test\r\nForum Board=doodlevox\r\n");
    w.mRELOAD->trigger();
    w.mFORUM->trigger();
    // The forum link is built from Forum Host and Forum Board.
    EXPECT_EQ(opened, QStringList{"http://forum.example.test/index.cgi?pbuser=doodlevox"});
    EXPECT_TRUE(w.isMinimized());
}

TEST_F(ConsoleTest, AboutShowsItsTextOrTheError)
{
    ASSERT_TRUE(startServer());
    console().mABOUT->trigger();
    auto* about = console().findChild<dv::wAbout*>();
    ASSERT_TRUE(about);
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(about->cmdClose->toolTip(), "Dismiss this window");
    // With no Misc/About.dat the window shows the error with the file's full path.
    EXPECT_EQ(about->rtbAbout->toPlainText(),
              "There was an error loading: " + dv::DataPath("Misc/About.dat"));
}

} // namespace
