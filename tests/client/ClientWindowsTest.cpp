/*
 * Drives the client's main window, profile editor, server browser, user information and about
 * windows through Qt Test, against a ScriptedServer that plays the server's side of each
 * conversation. Each test builds a TestClient with its own settings file, acts through menu
 * actions, clicks and typed keys, and checks widget state, recorded dialog boxes, transcript lines
 * and stored INI values. The ClientWindows fixture owns the server and gives the shared login
 * path: connectThroughBrowser, then acceptLogin, then sendUserList, in that order. ExpectPhase
 * compares seven enabled flags at once, so every phase of a connection is checked the same way.
 */
#include "ClientTestKit.h"

#include "client/core/ClientTexts.h"
#include "shared/Ini.h"
#include "client/ui/PadWidget.h"
#include "client/ui/ProfileWindows.h"
#include "shared/services/wAbout.h"
#include "client/ui/wServers.h"

#include <QApplication>
#include <QRadioButton>
#include <QTextDocumentFragment>
#include <gtest/gtest.h>

using namespace dv;
using namespace dv::client;
using namespace dv::client::testing;
namespace s2c = dv::msg::s2c;

namespace {

// Builds one user-list group in the order id, name, away flag and a fixed "0". The away flag
// defaults to "0" and is "1" for an away player.
QList<QByteArray> Player(int id, const QByteArray& name, const QByteArray& away = "0")
{
    return {QByteArray::number(id), name, away, "0"};
}

// The client's main-window controls in one phase.
struct Phase {
    // Brace-initialised by the callers in this field order, so each ExpectPhase call lists its
    // seven flags as connect, disconnect, loadImage, pad, autoSkip, gameButton, chat.
    bool connect, disconnect, loadImage, pad, autoSkip, gameButton, chat;
};

// Uses EXPECT rather than ASSERT, so a wrong phase reports every flag that differs, not only the
// first.
void ExpectPhase(wMain& w, const Phase& p)
{
    EXPECT_EQ(w.mCONNECT->isEnabled(), p.connect);
    EXPECT_EQ(w.mDISCONNECT->isEnabled(), p.disconnect);
    EXPECT_EQ(w.mLOADIMAGE->isEnabled(), p.loadImage);
    EXPECT_EQ(w.picPad->isEnabled(), p.pad);
    EXPECT_EQ(w.chkAutoSkipGo->isEnabled(), p.autoSkip);
    EXPECT_EQ(w.cmdStartGameSkipGo->isEnabled(), p.gameButton);
    EXPECT_EQ(w.txtChat->isEnabled(), p.chat);
}

// Each test gets a fresh ScriptedServer through the fixture. The helpers depend on one another:
// acceptLogin waits for the greeting that connectThroughBrowser's click sets off, and it returns
// once the client asks for the user list, which only sendUserList answers.
class ClientWindows : public ::testing::Test {
protected:
    // Opens the browser from the menu, fills the boxes and presses Connect.
    void connectThroughBrowser(TestClient& client, const QString& name = "Local", const QString& note = "Test room")
    {
        // The port must be set before the click further down, because the browser's Connect starts
        // the connection at once.
        client.app->connection.setPort(server.port());
        client.main().mCONNECT->trigger();
        wServers* browser = client.main().serverBrowser();
        // An ASSERT inside a void helper ends only the helper, so the calling test goes on after a
        // failure here.
        ASSERT_NE(browser, nullptr);
        ASSERT_TRUE(browser->isVisible());
        browser->txtAddress->setText("127.0.0.1");
        browser->txtName->setText(name);
        browser->txtDescription->setText(note);
        QTest::mouseClick(browser->cmdConnect, Qt::LeftButton);
    }

    // Runs the server's side of the login up to "PASSOK".
    void acceptLogin(TestClient& client, int id)
    {
        // Everything waits on the server's side, so a test fails on timeout instead of hanging
        // when the client sends nothing.
        const auto greeting = server.waitFor(kClientGreeting);
        ASSERT_TRUE(greeting);
        EXPECT_EQ(greeting->data, "099305");
        // While logging in, both Connect and Disconnect are off, and loading a picture onto the
        // pad is allowed again.
        ExpectPhase(client.main(), {false, false, true, true, false, false, true});  // logging in
        Snapshot(&client.main(), "wMain-logging-in");
        server.send(msg::Build(s2c::Greeting, {"099"}));
        ASSERT_TRUE(server.waitFor("USER"));
        server.send(msg::Build(s2c::UserOk, {QByteArray::number(id)}));
        const auto pass = server.waitFor("PASS");
        ASSERT_TRUE(pass);
        EXPECT_EQ(pass->data, "<none>");
        // As the room tests read it, PassOk carries the MOTD, the room name, the word, the round
        // and the number of rounds. Those tests show "1" and "10" as "1 of 10".
        server.send(msg::Build(s2c::PassOk, {"Have fun", "Sketch Club", "-", "1", "10"}));
        ASSERT_TRUE(server.waitFor("ULISTREQ"));
    }

    // Sends every player as its own UList group, then a single UListEnd that closes the list.
    void sendUserList(const QList<QList<QByteArray>>& players)
    {
        server.sendAll(msg::BuildGroups(s2c::UList, players));
        server.send(msg::Build(s2c::UListEnd));
    }

    ScriptedServer server;
};

TEST_F(ClientWindows, FirstStartWithoutSettingsOffersAProfileAndStaysOffline)
{
    TestClient client("", true);
    wMain& w = client.main();
    // A start without settings shows exactly one box: the offer to create a profile.
    ASSERT_EQ(client.dialogs.boxes.size(), 1);
    EXPECT_EQ(client.dialogs.boxes[0].title, "Create profile...");
    EXPECT_EQ(client.dialogs.boxes[0].kind, "yesno");
    EXPECT_TRUE(client.dialogs.boxes[0].text.endsWith("Would you like to edit your profile now?"));
    EXPECT_TRUE(client.app->splash.isNull() || !client.app->splash->isVisible());  // closed at once
    EXPECT_EQ(w.profileEditor(), nullptr);  // answered No

    EXPECT_EQ(w.windowTitle(), "Doodlevox - Client v0.99 (build#305) Beta");
    EXPECT_TRUE(client.session().chat().transcript().lineText(0).startsWith("  Doodlevox v0.99"));
    EXPECT_TRUE(client.lastLine().startsWith("<SYSTEM>: Please note that this is an early beta release"));
    // The offline phase: Connect, load image, pad and chat are on, and everything tied to a room
    // is off.
    ExpectPhase(w, {true, false, true, true, false, false, true});
    EXPECT_EQ(w.cmdStartGameSkipGo->text(), "Setup Game...");
    EXPECT_EQ(w.labRoomName->text(), " -");
    EXPECT_EQ(w.lvwUsers->model()->rowCount(), 0);
    EXPECT_TRUE(w.tbrTools->findChild<QAction*>("FREEHAND")->isChecked());
    // The palette is built as 24 labels that share one object name.
    EXPECT_EQ(w.findChildren<QLabel*>("labPalette").size(), 24);
    EXPECT_FALSE(w.mOPTIONS->isEnabled());
    EXPECT_EQ(w.width(), 576);
    Snapshot(&w, "wMain-offline");

    // The default nickname cannot connect: Yes opens the profile editor.
    client.dialogs.yesNo.push_back(true);
    w.mCONNECT->trigger();
    EXPECT_EQ(client.dialogs.boxes.last().title, "Reserved Nickname...");
    EXPECT_EQ(client.dialogs.boxes.last().kind, "yesno-warning");
    EXPECT_TRUE(client.dialogs.boxes.last().text.endsWith("so you can edit your nickname."));
    // The browser does not open. The editor opens with the default nickname selected, ready to be
    // typed over.
    EXPECT_EQ(w.serverBrowser(), nullptr);
    ASSERT_NE(w.profileEditor(), nullptr);
    EXPECT_TRUE(w.profileEditor()->isVisible());
    EXPECT_EQ(w.profileEditor()->fraInformation->txtPlayerName->selectedText(), "un-named");
}

TEST_F(ClientWindows, ProfileEditorRefusesReservedNamesAndSavesTheRest)
{
    // An empty nickname and a false flag give a fresh settings file with no prior answers queued.
    TestClient client("", false);
    client.main().ShowProfileEditor();
    wUserProfile* editor = client.main().profileEditor();
    ASSERT_NE(editor, nullptr);
    ProfileFields& f = *editor->fraInformation;
    // These are the typing limits that the next test checks against longer stored values.
    EXPECT_EQ(f.txtPlayerName->maxLength(), 20);
    EXPECT_EQ(f.txtPlayerAge->maxLength(), 2);
    EXPECT_EQ(f.txtLocation->maxLength(), 64);
    EXPECT_EQ(editor->cmdOK->text(), "Save ");
    EXPECT_TRUE(f.optGender[0]->isChecked());
    Snapshot(editor, "wUserProfile");

    // A reserved name is refused with a warning. The editor stays open with the name selected, and
    // the settings file is not even created.
    f.txtPlayerName->setText("TheAdminGuy");
    QTest::mouseClick(editor->cmdOK, Qt::LeftButton);
    EXPECT_EQ(client.dialogs.boxes.last().title, "Reserved Nickname...");
    EXPECT_EQ(client.dialogs.boxes.last().kind, "warning");
    EXPECT_TRUE(client.dialogs.boxes.last().text.endsWith("Click OK and please change your nickname."));
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(f.txtPlayerName->selectedText(), "TheAdminGuy");
    EXPECT_FALSE(QFile::exists(client.settingsPath));

    f.txtPlayerName->setText("Painter");
    // The age "7x" is saved as 7: the session holds 7.0 and the file stores "7".
    f.txtPlayerAge->setText("7x");
    // Gender button 1 maps to "Female" in both the session and the file.
    f.optGender[1]->setChecked(true);
    f.txtLocation->setText("Harbour");
    QTest::mouseClick(editor->cmdOK, Qt::LeftButton);
    // The editor closes asynchronously, so the test waits until the main window no longer holds
    // one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.main().profileEditor() == nullptr; }, kWaitMs));
    EXPECT_EQ(client.session().state().nickname(), "Painter");
    EXPECT_EQ(client.session().state().profile().profileAge, 7.0f);
    EXPECT_EQ(client.session().state().profile().profileGender, "Female");
    EXPECT_EQ(INI::ReadValue("Player Information", "Age", "", client.settingsPath), "7");
    EXPECT_EQ(INI::ReadValue("Player Information", "Gender", "", client.settingsPath), "Female");

    // Cancel changes nothing.
    client.main().ShowProfileEditor();
    editor = client.main().profileEditor();
    // The reopened editor shows the saved gender, which proves it reads back the stored profile.
    EXPECT_TRUE(editor->fraInformation->optGender[1]->isChecked());
    editor->fraInformation->txtPlayerName->setText("Other");
    QTest::mouseClick(editor->cmdCancel, Qt::LeftButton);
    EXPECT_EQ(client.session().state().nickname(), "Painter");
    EXPECT_EQ(INI::ReadValue("Player Information", "Nickname", "", client.settingsPath), "Painter");
}

TEST_F(ClientWindows, ProfileEditorKeepsStoredValuesLongerThanItsTypingLimits)
{
    // A nickname set by "/nick" is kept whole and written at unload; an age
    // of three digits can only come from the file. Saving keeps both.
    const QByteArray nickname = "PainterOfTheLongestNames";
    // The third argument adds settings text, here an age of three digits against a limit of two.
    TestClient client(nickname, false, "Age=100\n");
    client.main().ShowProfileEditor();
    wUserProfile* editor = client.main().profileEditor();
    ASSERT_NE(editor, nullptr);
    ProfileFields& f = *editor->fraInformation;
    EXPECT_EQ(f.txtPlayerName->text(), QString::fromLatin1(nickname));
    EXPECT_EQ(f.txtPlayerAge->text(), "100");
    QTest::mouseClick(editor->cmdOK, Qt::LeftButton);
    EXPECT_EQ(INI::ReadValue("Player Information", "Nickname", "", client.settingsPath), nickname);
    EXPECT_EQ(INI::ReadValue("Player Information", "Age", "", client.settingsPath), "100");

    // What is typed keeps the typing limits: a long value may be shortened
    // but not grown, and typed anew it stops at the limit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.main().profileEditor() == nullptr; }, kWaitMs));
    client.main().ShowProfileEditor();
    ProfileFields& g = *client.main().profileEditor()->fraInformation;
    // The cursor goes to the end of the 24-character name. Because 24 is already above the limit
    // of 20, typing "xy" adds nothing.
    g.txtPlayerName->end(false);
    QTest::keyClicks(g.txtPlayerName, "xy");
    EXPECT_EQ(g.txtPlayerName->text(), QString::fromLatin1(nickname));
    // Backspace leaves 23 characters, still above 20, so "xy" is refused again and the text equals
    // the name less its last character.
    QTest::keyClick(g.txtPlayerName, Qt::Key_Backspace);
    QTest::keyClicks(g.txtPlayerName, "xy");
    EXPECT_EQ(g.txtPlayerName->text(), QString::fromLatin1(nickname.chopped(1)));
    g.txtPlayerName->selectAll();
    // Typing over a selection of all text stops at the limit: 25 keys give 20 'q's, and "123"
    // gives "12".
    QTest::keyClicks(g.txtPlayerName, QString(25, QLatin1Char('q')));
    EXPECT_EQ(g.txtPlayerName->text(), QString(20, QLatin1Char('q')));
    g.txtPlayerAge->selectAll();
    QTest::keyClicks(g.txtPlayerAge, "123");
    EXPECT_EQ(g.txtPlayerAge->text(), "12");
}

TEST_F(ClientWindows, ProfileEditorLeftOpenShowsANicknameChangedByCommand)
{
    TestClient client;
    client.main().ShowProfileEditor();
    wUserProfile* editor = client.main().profileEditor();
    ASSERT_NE(editor, nullptr);
    // "/nick" typed in chat changes the nickname while the editor is open. The editor's field
    // follows the change, so OK saves "Sketcher" instead of the older name.
    QTest::keyClicks(client.main().txtChat, "/nick Sketcher");
    QTest::keyClick(client.main().txtChat, Qt::Key_Return);
    EXPECT_EQ(client.session().state().nickname(), "Sketcher");
    EXPECT_EQ(editor->fraInformation->txtPlayerName->text(), "Sketcher");
    QTest::mouseClick(editor->cmdOK, Qt::LeftButton);
    EXPECT_EQ(client.session().state().nickname(), "Sketcher");
    EXPECT_EQ(INI::ReadValue("Player Information", "Nickname", "", client.settingsPath), "Sketcher");
}

TEST_F(ClientWindows, RoomLabelsShowServerTextAsTyped)
{
    TestClient client;
    const QByteArray room = "<b>D</b><img src=x>";
    // The built message loses its last byte and goes straight to the session, without the socket.
    // The room name and word contain markup, to show how the labels treat it.
    client.session().HandleServerMessage(msg::Build(s2c::PassOk, {"Hi", room, "<i>w</i>", "1", "10"}).chopped(1));
    wMain& w = client.main();
    for (QLabel* label : {w.labRoomName, w.labAdmin, w.labWord, w.labRounds})
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
    // The label shows the bytes exactly as sent, markup included.
    EXPECT_EQ(w.labRoomName->text(), QString::fromLatin1(room));
    // What a tool tip shows is its text read as rich text.
    EXPECT_EQ(QTextDocumentFragment::fromHtml(w.labRoomName->toolTip()).toPlainText(), QString::fromLatin1(room));
    // Parsing the tool tip back as HTML must give the raw text. For that, the tip has to carry the
    // markup escaped, not as formatting.
    EXPECT_EQ(QTextDocumentFragment::fromHtml(w.labWord->toolTip()).toPlainText(), "<i>w</i>");
}

TEST_F(ClientWindows, LoginThroughTheBrowserIntoARoomOfTwentyFive)
{
    TestClient client;
    wMain& w = client.main();
    connectThroughBrowser(client);
    EXPECT_TRUE(!w.serverBrowser() || !w.serverBrowser()->isVisible());  // closed
    EXPECT_EQ(client.lastLine(), "<SYSTEM>: Connecting to server 127.0.0.1 ...");
    ExpectPhase(w, {true, false, false, false, false, false, true});  // connecting: no picture onto the pad that is off
    Snapshot(&w, "wMain-connecting");
    // The history entry stores address, name and description joined by the separator byte shown.
    EXPECT_EQ(INI::ReadValue("Server History", "Server History[1]", "", client.settingsPath),
              "127.0.0.1\xACLocal\xACTest room");

    // Id 100024 is the id of the last player built below (100000 + 24), so the client finds itself
    // in the list.
    acceptLogin(client, 100024);
    QList<QList<QByteArray>> players;
    for (int i = 0; i < 25; ++i)
        players.append(Player(100000 + i, (i == 0 ? "@Host" : "Player") + QByteArray::number(i), i == 5 ? "1" : "0"));
    sendUserList(players);
    // The MOTD line comes after the list has ended, so seeing it means the login is complete.
    ASSERT_TRUE(client.waitForLine("<SERVER>: MOTD - Have fun"));

    // In a room, only Disconnect, the pad, auto-skip and chat are on. The game button stays off in
    // this room, whose PassOk named no admin.
    ExpectPhase(w, {false, true, false, true, true, false, true});  // in room
    EXPECT_EQ(w.lvwUsers->model()->rowCount(), 25);
    // The "@" prefix is not shown: the host appears as "Host0", in bold, and is named as admin.
    // The away player 5 is not bold.
    EXPECT_EQ(w.lvwUsers->model()->index(0, 0).data().toString(), "Host0");
    EXPECT_TRUE(w.lvwUsers->model()->index(0, 0).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(w.lvwUsers->model()->index(5, 0).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(w.labAdmin->text(), "Host0");
    EXPECT_EQ(w.labRoomName->text(), "Sketch Club");
    EXPECT_EQ(w.labRoomName->toolTip(), "Sketch Club");
    EXPECT_EQ(w.labRounds->text(), "1 of 10");
    // The focus check also passes when no window is active, since focus cannot be given then.
    EXPECT_TRUE(w.txtChat->hasFocus() || !QApplication::activeWindow());
    Snapshot(&w, "wMain-in-room");

    // Disconnect: "PART", then the server closes and the window resets.
    w.mDISCONNECT->trigger();
    // Disconnect sends PART with "Quitting.". The window resets only once the server closes the
    // socket.
    const auto part = server.waitFor("PART");
    ASSERT_TRUE(part);
    EXPECT_EQ(part->data, "Quitting.");
    server.dropClient();
    ASSERT_TRUE(client.waitForLine("<SYSTEM>: Disconnected from server."));
    ExpectPhase(w, {true, false, true, true, false, false, true});
    EXPECT_EQ(w.lvwUsers->model()->rowCount(), 0);
    EXPECT_EQ(w.labRoomName->text(), "Sketch Club");  // labels keep their values
}

TEST_F(ClientWindows, AloneInARoomThenOthersJoinAndLeave)
{
    TestClient client;
    wMain& w = client.main();
    connectThroughBrowser(client);
    acceptLogin(client, 100000);
    // With the client as the only player, the client itself sends ADMIN with its own name and
    // becomes admin.
    sendUserList({Player(100000, "Painter")});
    const auto admin = server.waitFor("ADMIN");
    ASSERT_TRUE(admin);
    EXPECT_EQ(admin->data, "Painter");
    ASSERT_TRUE(client.waitForLine("<SERVER>: MOTD - Have fun"));
    EXPECT_EQ(w.labAdmin->text(), "Painter");
    EXPECT_TRUE(w.mADMINISTRATE->isEnabled());
    // One player cannot start a game, so the button stays off until someone joins.
    EXPECT_FALSE(w.cmdStartGameSkipGo->isEnabled());

    // Join carries id, name and away flag, the same order as a user-list group.
    server.send(msg::Build(s2c::Join, {"100001", "Guest", "0"}));
    ASSERT_TRUE(client.waitForLine("<SYSTEM>: ** Guest has joined the room!"));
    EXPECT_TRUE(w.cmdStartGameSkipGo->isEnabled());
    // Once a second player is in, the game button turns on with a green face.
    EXPECT_EQ(w.cmdStartGameSkipGo->palette().color(QPalette::Button), QColor(0, 255, 0));
    EXPECT_EQ(w.cmdStartGameSkipGo->text(), "Setup Game...");
    Snapshot(&w, "wMain-two-players");

    // User information for the selected player, shown in its window.
    w.lvwUsers->setCurrentIndex(w.lvwUsers->model()->index(1, 0));
    w.mUSERINFORMATION->trigger();
    const auto ask = server.waitFor("USERINFO");
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->data, "100001");
    // UserInfo gives name, age, gender, location, a link and a quote. The window shows them with
    // the gender buttons disabled and the quote read-only.
    server.send(msg::Build(s2c::UserInfo, {"Guest", "31", "Female", "Lighthouse", "http://guest.example", "Hi!"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.userInfoWindow() && w.userInfoWindow()->isVisible(); }, kWaitMs));
    ProfileFields& info = *w.userInfoWindow()->fraInformation;
    EXPECT_EQ(info.txtPlayerName->text(), "Guest");
    EXPECT_EQ(info.txtLocation->text(), "Lighthouse");
    EXPECT_TRUE(info.optGender[1]->isChecked());
    EXPECT_FALSE(info.optGender[0]->isEnabled());
    EXPECT_TRUE(info.txtQuote->isReadOnly());
    EXPECT_EQ(w.userInfoWindow()->windowTitle(), "User Information");
    Snapshot(w.userInfoWindow(), "wUserInfo");

    // Kick with a long reason: cut to 64.
    client.dialogs.replies.push_back(QString(80, 'r'));
    w.mKICKUSER->trigger();
    EXPECT_EQ(client.dialogs.boxes.last().title, "Kick User..");
    EXPECT_EQ(client.dialogs.boxes.last().text,
              "Enter the reason why you are kicking Guest. You are limited to 64 characters.");
    EXPECT_EQ(client.dialogs.boxes.last().defaultText, "You are the weakest link, goodbye!");
    const auto kick = server.waitFor("KICK");
    ASSERT_TRUE(kick);
    // KICK carries the target id and the reason cut from 80 characters to the first 64.
    EXPECT_EQ(kick->fields(), (QList<QByteArray>{"100001", QByteArray(64, 'r')}));

    server.send(msg::Build(s2c::Part, {"100001", "Kicked"}));
    // Part with a reason adds that reason in brackets to the line.
    ASSERT_TRUE(client.waitForLine("<SERVER>: Guest has left (Kicked)."));
    // With one player left, the game button goes off again, the pad stays on, and the client sends
    // ADMIN once more.
    EXPECT_FALSE(w.cmdStartGameSkipGo->isEnabled());
    EXPECT_TRUE(w.picPad->isEnabled());
    EXPECT_TRUE(server.waitFor("ADMIN"));
}

TEST_F(ClientWindows, RefusedConnectionShowsItsTextAndAllowsConnectAgain)
{
    quint16 closedPort = 0;
    {
        // The probe takes a free port from the system and releases it when its scope ends, so a
        // connection to that port is refused.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    TestClient client;
    client.app->connection.setPort(closedPort);
    client.session().ConnectToServer("127.0.0.1");
    // The refusal text appears as a SYSTEM line, and the window returns to the offline phase.
    ASSERT_TRUE(client.waitForLine(QStringLiteral("<SYSTEM>: ") + QLatin1String(text::kRefused)));
    ExpectPhase(client.main(), {true, false, true, true, false, false, true});
}

TEST_F(ClientWindows, OldVersionAnswerEndsTheLogin)
{
    TestClient client;
    client.app->connection.setPort(server.port());
    client.main().mCONNECT->trigger();
    wServers* browser = client.main().serverBrowser();
    ASSERT_NE(browser, nullptr);
    browser->txtAddress->setText("127.0.0.1");
    // Return in the address box connects just like the button, so no name or description is
    // needed.
    QTest::keyClick(browser->txtAddress, Qt::Key_Return);  // Enter connects too
    ASSERT_TRUE(server.waitFor(kClientGreeting));
    // An OldVersion answer to the greeting ends the login. The client goes offline and Connect is
    // available again.
    server.send(msg::Build(s2c::OldVersion, {"99400"}));
    ASSERT_TRUE(client.waitForLine("<SYSTEM>: Disconnected from server."));
    EXPECT_TRUE(client.main().mCONNECT->isEnabled());
    EXPECT_EQ(client.session().phase(), ConnectionPhase::Offline);
}

TEST_F(ClientWindows, AServerFloodingWithoutATerminatorIsCutOff)
{
    TestClient client;
    connectThroughBrowser(client);
    acceptLogin(client, 100000);
    // The data is 1000 bytes more than the reader accepts without a terminator. The client reports
    // the overflow and closes the socket instead of buffering on.
    server.send(QByteArray(FrameReader::kMaxUnterminated + 1000, 'z'));
    ASSERT_TRUE(client.waitForLine(QStringLiteral("<SYSTEM>: ") + QLatin1String(text::kReceiveOverflow)));
    EXPECT_TRUE(client.main().mCONNECT->isEnabled());
    EXPECT_EQ(client.app->connection.state(), SocketState::Closed);
}

TEST_F(ClientWindows, ServerBrowserSectionsAndFavourites)
{
    TestClient client;
    client.main().mCONNECT->trigger();
    wServers* b = client.main().serverBrowser();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->windowTitle(), "Server Browser");
    // The three sections are, by index, public (0), history (1) and favourites (2). History is the
    // one the next test preselects.
    EXPECT_EQ(b->lvwSections->topLevelItemCount(), 3);
    EXPECT_EQ(b->lvwSections->currentItem(), nullptr);  // no history: nothing preselected
    EXPECT_TRUE(b->txtAddress->text().isEmpty());
    EXPECT_FALSE(b->cmdRemoveServer->isEnabled());

    // Connect with an empty address warns and keeps the browser open.
    QTest::mouseClick(b->cmdConnect, Qt::LeftButton);
    EXPECT_EQ(client.dialogs.boxes.last().title, "No IP Entered..");
    EXPECT_TRUE(b->isVisible());

    // The three checks of "Add server to favourites".
    QTest::mouseClick(b->cmdAddToFavourites, Qt::LeftButton);
    EXPECT_EQ(client.dialogs.boxes.last().text, "You need to enter an IP address for this entry!");
    b->txtAddress->setText("a.example");
    QTest::mouseClick(b->cmdAddToFavourites, Qt::LeftButton);
    EXPECT_EQ(client.dialogs.boxes.last().text, "You need to enter a name for this entry!");
    b->txtName->setText("A");
    QTest::mouseClick(b->cmdAddToFavourites, Qt::LeftButton);
    EXPECT_EQ(client.dialogs.boxes.last().text, "You need to enter a description for this entry!");
    EXPECT_EQ(client.dialogs.boxes.last().title, "Can't add favourite..");

    auto addFavourite = [&](const QString& address, const QString& name) {
        b->txtAddress->setText(address);
        b->txtName->setText(name);
        b->txtDescription->setText("d");
        QTest::mouseClick(b->cmdAddToFavourites, Qt::LeftButton);
    };
    addFavourite("a.example", "A");
    addFavourite("b.example", "B");
    addFavourite("c.example", "C");
    const int boxes = client.dialogs.boxes.size();
    addFavourite("b.example", "B");
    // Adding a favourite that exists raises exactly one new box.
    ASSERT_EQ(client.dialogs.boxes.size(), boxes + 1);
    EXPECT_EQ(client.dialogs.boxes.last().text, "This favourite already exists!");

    // Favourites: remove the second of three.
    QTreeWidgetItem* favourites = b->lvwSections->topLevelItem(2);
    b->lvwSections->setCurrentItem(favourites);
    // setCurrentItem does not emit itemClicked, so the signal is emitted by hand to run the
    // browser's click handling.
    emit b->lvwSections->itemClicked(favourites, 0);
    ASSERT_EQ(b->lvwServers->topLevelItemCount(), 3);
    QTreeWidgetItem* second = b->lvwServers->topLevelItem(1);
    b->lvwServers->setCurrentItem(second);
    emit b->lvwServers->itemClicked(second, 0);
    EXPECT_EQ(b->txtAddress->text(), "b.example");
    EXPECT_TRUE(b->cmdRemoveServer->isEnabled());
    Snapshot(b, "wServers");
    // After B is removed, C moves from index 2 to index 1. The file's count drops to 2, and entry
    // [2] now holds C, so the entries are renumbered.
    QTest::mouseClick(b->cmdRemoveServer, Qt::LeftButton);
    EXPECT_FALSE(b->cmdRemoveServer->isEnabled());
    ASSERT_EQ(b->lvwServers->topLevelItemCount(), 2);
    EXPECT_EQ(b->lvwServers->topLevelItem(1)->text(0), "C");
    EXPECT_EQ(INI::ReadValue("Server Favourites", "Server Favourites Count", "", client.settingsPath), "2");
    EXPECT_EQ(INI::ReadValue("Server Favourites", "Server Favourites[2]", "", client.settingsPath),
              "c.example\xAC" "C\xAC" "d");

    // Public holds only the placeholder, which neither fills the boxes nor connects.
    b->txtAddress->clear();
    QTreeWidgetItem* publicSection = b->lvwSections->topLevelItem(0);
    emit b->lvwSections->itemClicked(publicSection, 0);
    ASSERT_EQ(b->lvwServers->topLevelItemCount(), 1);
    QTreeWidgetItem* placeholder = b->lvwServers->topLevelItem(0);
    EXPECT_EQ(placeholder->text(0), "Not supported yet.");
    EXPECT_EQ(placeholder->text(1), "I need a fast 24/7 host, contact me!");
    emit b->lvwServers->itemClicked(placeholder, 0);
    emit b->lvwServers->itemDoubleClicked(placeholder, 0);
    EXPECT_TRUE(b->txtAddress->text().isEmpty());
    // Neither a click nor a double-click on the placeholder starts a connection, so the session
    // stays offline.
    EXPECT_EQ(client.session().phase(), ConnectionPhase::Offline);
}

TEST_F(ClientWindows, BrowserPreselectsTheNewestServerOfTheHistory)
{
    TestClient client;
    ServerBook book(client.settingsPath);
    book.AddToServerHistory({"old.example", "Old", "first"});
    book.AddToServerHistory({"new.example", "New", "second"});
    client.main().mCONNECT->trigger();
    wServers* b = client.main().serverBrowser();
    ASSERT_NE(b, nullptr);
    // The history section is selected and both entries are listed. The boxes hold the later-added
    // entry, with its address selected.
    EXPECT_EQ(b->lvwSections->currentItem(), b->lvwSections->topLevelItem(1));
    EXPECT_EQ(b->lvwServers->topLevelItemCount(), 2);
    EXPECT_EQ(b->txtAddress->text(), "new.example");
    EXPECT_EQ(b->txtName->text(), "New");
    EXPECT_EQ(b->txtDescription->text(), "second");
    EXPECT_EQ(b->txtAddress->selectedText(), "new.example");
}

TEST_F(ClientWindows, AnAddressWithAPortReachesThatPortFromTheHistory)
{
    TestClient client;
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    // An address without a port goes to the default one, here closed.
    client.app->connection.setPort(closedPort);
    const QByteArray withPort = "127.0.0.1:" + QByteArray::number(server.port());
    ServerBook book(client.settingsPath);
    book.AddToServerHistory({"127.0.0.1", "Default port", "first"});
    book.AddToServerHistory({withPort, "Second room", "same host"});
    client.main().mCONNECT->trigger();
    wServers* b = client.main().serverBrowser();
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->lvwServers->topLevelItemCount(), 2);
    Snapshot(b, "wServers-host-port");
    QTreeWidgetItem* second = b->lvwServers->topLevelItem(1);
    ASSERT_EQ(second->text(0), "Second room");
    emit b->lvwServers->itemClicked(second, 0);
    // The double-click connects, and the greeting arriving at the scripted server shows that the
    // port in the address was used.
    emit b->lvwServers->itemDoubleClicked(second, 0);
    ASSERT_TRUE(server.waitFor(kClientGreeting));
    // Connecting from the history keeps both entries in their order.
    EXPECT_EQ(book.LoadServerHistory(),
              (QList<ServerEntry>{{"127.0.0.1", "Default port", "first"}, {withPort, "Second room", "same host"}}));

    // A plain address still means the default port (/connect goes the same way).
    client.session().ConnectToServer("127.0.0.1", false);
    // A plain address goes to the closed default port and is refused.
    ASSERT_TRUE(client.waitForLine(QStringLiteral("<SYSTEM>: ") + QLatin1String(text::kRefused)));
}

TEST_F(ClientWindows, AboutWindowTellsAJokeOnADoubleClick)
{
    TestClient client;
    client.main().mABOUT->trigger();
    auto* about = client.main().findChild<wAbout*>();
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    // A double-click on the picture shows the joke in an information box, and Close hides the
    // window.
    QTest::mouseDClick(about->picAbout, Qt::LeftButton);
    ASSERT_FALSE(client.dialogs.boxes.isEmpty());
    EXPECT_EQ(client.dialogs.boxes.last().kind, "information");
    EXPECT_EQ(client.dialogs.boxes.last().text, QLatin1String(text::kJokeText));
    Snapshot(about, "wAbout");
    QTest::mouseClick(about->cmdClose, Qt::LeftButton);
    EXPECT_FALSE(about->isVisible());
}

TEST_F(ClientWindows, LoadRestoresTheStoredWindowMetrics)
{
    // The stored values are 15 times the pixel values: 9750 gives 650, 1500 gives 100, and 3000
    // gives 200. The width stays fixed at 576 whatever the file holds.
    TestClient client("Painter", false, "[Window Metrics]\nMain Height=9750\nMain Top=1500\nMain Left=3000\n");
    const QRect frame = client.main().frameGeometry();
    EXPECT_EQ(frame.height(), 650);
    EXPECT_EQ(frame.top(), 100);
    EXPECT_EQ(frame.left(), 200);
    EXPECT_EQ(client.main().width(), 576);
}

TEST_F(ClientWindows, UnloadStoresTheWindowAndTheProfile)
{
    TestClient client;
    // Closing stores the window metrics and the profile held in the session.
    client.main().resize(client.main().width(), 400);  // lower than the rule allows
    Profile profile = client.session().state().profile();
    profile.profileQuote = "Saved on exit";
    client.session().state().SetProfile(profile);
    client.main().close();
    // The stored height is at least 8130, which is 542 pixels at the ratio of 15 used when
    // loading, even though the window was 400 pixels high.
    EXPECT_GE(INI::ReadValue("Window Metrics", "Main Height", "", client.settingsPath).toInt(), 8130);
    EXPECT_FALSE(INI::ReadValue("Window Metrics", "Main Top", "", client.settingsPath).isEmpty());
    EXPECT_EQ(INI::ReadValue("Player Information", "Quote", "", client.settingsPath), "Saved on exit");
}

} // namespace
