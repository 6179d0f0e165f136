/*
 * Runs a whole test client against a scripted game server and a local web responder, driving the
 * chat box with simulated keys and menu actions. ConfiguredClient starts a client from settings
 * text and swaps its audio player for one that records file names, so tests check which sounds
 * would play. LogInWithConnectCommand plays the server side of the login, waiting for each client
 * frame before sending the answer. VersionCheckMenu replaces the URL opener with a recorder in its
 * constructor and restores the real one in its destructor. Its check() triggers the menu command
 * and waits for the update check to finish.
 */
#include "client/ui/Audio.h"
#include "ClientTestKit.h"
#include "EventBarrier.h"
#include "HttpResponder.h"
#include "client/ui/ProfileWindows.h"
#include "client/ui/VersionCheck.h"

#include "shared/DataPath.h"
#include "client/ui/PadWidget.h"
#include "shared/services/mShellExe.h"
#include "shared/services/wAbout.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextCursor>
#include <gtest/gtest.h>

using namespace dv;
using namespace dv::client;
using namespace dv::client::testing;
namespace s2c = dv::msg::s2c;

namespace {

// A client started on a settings file with the given text, whose sounds are
// recorded instead of played.
struct ConfiguredClient : TestClient {
    explicit ConfiguredClient(const QByteArray& settings) : TestClient("Painter", false, settings)
    {
        // Only the file name is kept, so expectations such as "join.wav" do not depend on the
        // folder sounds are loaded from.
        main().audio().setPlayerForTesting([this](const QString& path) { played.append(QFileInfo(path).fileName()); });
    }

    QColor lastColour()
    {
        // A cursor at the document's end reports the format of the final character, which is the
        // colour of the newest line's end.
        QTextCursor cursor(&session().chat().transcript().document());
        cursor.movePosition(QTextCursor::End);
        return cursor.charFormat().foreground().color();
    }
    void type(const QString& text)
    {
        // Goes through real key events on txtChat, so the same handling as a user's typing runs,
        // key-click sounds included.
        QTest::keyClicks(main().txtChat, text);
        QTest::keyClick(main().txtChat, Qt::Key_Return);
    }

    QStringList played;
};

// Logs the client into a room of two through the connect command.
void LogInWithConnectCommand(ConfiguredClient& client, ScriptedServer& server)
{
    client.app->connection.setPort(server.port());
    client.type("/connect 127.0.0.1");
    ASSERT_TRUE(server.waitFor(kClientGreeting));
    EXPECT_TRUE(client.main().picPad->isEnabled());  // the command leaves the pad alone
    // The handshake order is Greeting, USER answered by UserOk with the id, PASS answered by
    // PassOk with "Hi" as the MOTD, then ULISTREQ answered by a two-user list and its end. Login
    // counts as done once the MOTD line appears.
    server.send(msg::Build(s2c::Greeting, {"099"}));
    ASSERT_TRUE(server.waitFor("USER"));
    server.send(msg::Build(s2c::UserOk, {"100001"}));
    ASSERT_TRUE(server.waitFor("PASS"));
    server.send(msg::Build(s2c::PassOk, {"Hi", "Den", "-", "1", "10"}));
    ASSERT_TRUE(server.waitFor("ULISTREQ"));
    server.sendAll(msg::BuildGroups(s2c::UList, {{"100000", "@Host", "0", "0"}, {"100001", "Painter", "0", "0"}}));
    server.send(msg::Build(s2c::UListEnd));
    ASSERT_TRUE(client.waitForLine("<SERVER>: MOTD - Hi"));
}

TEST(ChatWindow, TypedLinesGoOutUpRecallsAndQuitSaysGoodbye)
{
    ConfiguredClient client("");
    ScriptedServer server;
    QLineEdit* txtChat = client.main().txtChat;
    client.type("too early");
    // A line typed before connecting is refused in the transcript and still cleared from the box.
    EXPECT_EQ(client.lastLine(), "<SYSTEM>: Cannot send, not connected to a server.");
    EXPECT_TRUE(txtChat->text().isEmpty());

    LogInWithConnectCommand(client, server);
    client.type("hello there");
    const auto say = server.waitFor("SAY");
    ASSERT_TRUE(say);
    EXPECT_EQ(say->data, "hello there");
    EXPECT_TRUE(txtChat->text().isEmpty());

    QTest::keyClicks(txtChat, "half");
    QTest::keyClick(txtChat, Qt::Key_Up);
    EXPECT_EQ(txtChat->text(), "hello there");
    // 11 is the length of "hello there": the cursor is placed at the end of the recalled text.
    EXPECT_EQ(txtChat->cursorPosition(), 11);
    QTest::keyClick(txtChat, Qt::Key_Up);
    EXPECT_EQ(txtChat->text(), "half");

    // Enter on an empty box does nothing at all.
    txtChat->clear();
    // Counted before pressing Enter so the check below proves that no line, not even a refusal,
    // was added.
    const int lines = client.session().chat().transcript().lineCount();
    QTest::keyClick(txtChat, Qt::Key_Return);
    EXPECT_EQ(client.session().chat().transcript().lineCount(), lines);

    // With default switches only the join sounds; key presses stay silent.
    server.send(msg::Build(s2c::Join, {"100002", "Guest", "0"}));
    ASSERT_TRUE(client.waitForLine("<SYSTEM>: ** Guest has joined the room!"));
    EXPECT_EQ(client.played, QStringList{"join.wav"});

    // The goodbye must leave before the program ends with its window.
    client.type("/quit");
    EXPECT_FALSE(client.main().isVisible());
    // PART is waited for only after the application object is destroyed, so the frame must already
    // have been written during /quit.
    client.app.reset();
    const auto part = server.waitFor("PART");
    ASSERT_TRUE(part);
    EXPECT_EQ(part->data, "Quitting (via CLI).");
}

TEST(ChatWindow, SoundSwitchesFromTheSettings)
{
    struct Case {
        const char* name;
        QByteArray settings;
        QStringList played;
    } cases[] = {
        {"defaults: keys and buttons are silent", "", {}},
        {"clicks switched on",
         "[Sounds]\nEvent - Key Click=1\nEvent - Mouse Click=1\n",
         {"keyclick.wav", "keyclick.wav", "keyclick.wav", "keyclick.wav", "mouseclick.wav", "mouseclick.wav",
          "mouseclick.wav"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConfiguredClient client(c.settings);
        // Three keys: a letter, Enter and the Up arrow.
        QTest::keyClick(client.main().txtChat, Qt::Key_A);
        QTest::keyClick(client.main().txtChat, Qt::Key_Return);
        QTest::keyClick(client.main().txtChat, Qt::Key_Up);
        // Enter on the empty box still clicks.
        client.main().txtChat->clear();
        QTest::keyClick(client.main().txtChat, Qt::Key_Return);

        // The profile editor is opened twice because each button press closes it.
        client.main().ShowProfileEditor();
        QTest::mouseClick(client.main().profileEditor()->cmdOK, Qt::LeftButton);
        client.main().ShowProfileEditor();
        QTest::mouseClick(client.main().profileEditor()->cmdCancel, Qt::LeftButton);
        client.main().mABOUT->trigger();
        auto* about = client.main().findChild<wAbout*>();
        ASSERT_NE(about, nullptr);
        QTest::mouseClick(about->cmdClose, Qt::LeftButton);
        EXPECT_EQ(client.played, c.played);
    }
}

TEST(ChatWindow, MissingSoundsAreSilentAndUnknownEventsAreNamed)
{
    ConfiguredClient client("[Sounds]\nEvent - Key Click=1\n");
    const int lines = client.session().chat().transcript().lineCount();
    // Pointing the program folder at an empty temporary folder means no sound file is found. Both
    // events then stay silent and add no line, and the folder is reset afterwards for later tests.
    QTemporaryDir noSounds;
    SetProgramDirForTesting(noSounds.path());
    client.main().audio().PlaySoundEvent(SoundEvent::Join);
    client.main().audio().PlaySoundEvent(SoundEvent::KeyClick);
    SetProgramDirForTesting({});
    EXPECT_TRUE(client.played.isEmpty());
    EXPECT_EQ(client.session().chat().transcript().lineCount(), lines);

    // A value the sound code does not handle is named in a magenta PLAYSOUND line, and nothing is
    // played.
    client.main().audio().PlaySoundEvent(static_cast<SoundEvent>(6));
    EXPECT_EQ(client.lastLine(), "<PLAYSOUND>: An unknown sound event was passed: 6.");
    EXPECT_EQ(client.lastColour(), QColor(255, 0, 255));
    EXPECT_TRUE(client.played.isEmpty());
}

TEST(ChatWindow, TheRealPlayerReturnsAtOnceAndSaysNothing)
{
    // Whether or not this machine has an audio device.
    ConfiguredClient client("[Sounds]\nEvent - Key Click=1\nEvent - Mouse Click=1\n");
    // nullptr restores the real player. Posted events are then drained, so any late report from
    // playback would show up in the line count.
    client.main().audio().setPlayerForTesting(nullptr);
    const int lines = client.session().chat().transcript().lineCount();
    for (SoundEvent event :
         {SoundEvent::Join, SoundEvent::KeyClick, SoundEvent::KeyClick, SoundEvent::MouseClick, SoundEvent::Join})
        client.main().audio().PlaySoundEvent(event);
    ASSERT_TRUE(dv::test::PostedEventsHandled());
    EXPECT_EQ(client.session().chat().transcript().lineCount(), lines);
}

// ---- the version check ---------------------------------------------------------------------------

class VersionCheckMenu : public ::testing::Test {
protected:
    VersionCheckMenu()
    {
        // Each opened URL is recorded, and the opener reports success so the code goes on as if a
        // browser had opened.
        mShellExe::SetOpenerForTesting([this](const QUrl& url) {
            opened.append(url.toString());
            return true;
        });
    }
    ~VersionCheckMenu() override { mShellExe::SetOpenerForTesting(nullptr); }

    // A client whose update host is a web host on the given loopback port.
    static QByteArray Links(quint16 port)
    {
        // The update host is a plain http URL on loopback, so the web responder receives the
        // request. The download host is used to build the download page address.
        return "[Links]\nUpdate Host=http://127.0.0.1:" + QByteArray::number(port) +
               "\nDownload Host=download.example\n";
    }

    // Runs the menu command and waits for its answer.
    void check(ConfiguredClient& client)
    {
        auto* versionCheck = client.main().findChild<VersionCheck*>();
        ASSERT_NE(versionCheck, nullptr);
        // The spy is made before the trigger so a finished signal emitted during the trigger is
        // not missed. The menu item must be enabled again afterwards.
        QSignalSpy finished(&versionCheck->check(), &UpdateCheck::finished);
        client.main().mCHECKVERSION->trigger();
        ASSERT_TRUE(finished.wait(kWaitMs));
        EXPECT_TRUE(client.main().mCHECKVERSION->isEnabled());
    }

    QStringList opened;
};

TEST_F(VersionCheckMenu, EqualVersionIsCurrent)
{
    // The responder answers with the client's own version. The request must be a GET for the
    // update text file with a Host header naming the loopback port.
    test::HttpResponder web(test::HttpResponse("99305"));
    ConfiguredClient client(Links(web.port()));
    check(client);
    EXPECT_TRUE(web.request.startsWith("GET /quillhaus/!updates/doodlevox/doodlevox_client.txt HTTP/1.1\r\n"
                                       "Host: 127.0.0.1:" + QByteArray::number(web.port()) + "\r\n"));
    EXPECT_EQ(client.lastLine(), "<UPDATE>: You are already running the latest version of the client.");
    EXPECT_EQ(client.lastColour(), QColor(255, 0, 255));
    EXPECT_TRUE(client.dialogs.boxes.isEmpty());
}

TEST_F(VersionCheckMenu, NewerVersionOffersTheDownloadPage)
{
    // A higher version raises one yes/no box. Answering yes opens the download page built from the
    // download host and minimises the main window, and no transcript line is added.
    test::HttpResponder web(test::HttpResponse("100000"));
    ConfiguredClient client(Links(web.port()));
    client.dialogs.yesNo = {true};
    const int lines = client.session().chat().transcript().lineCount();
    check(client);
    ASSERT_EQ(client.dialogs.boxes.size(), 1);
    EXPECT_EQ(client.dialogs.boxes[0].title, "New version available..");
    EXPECT_EQ(client.dialogs.boxes[0].text, "There is an updated Doodlevox client available for download!\r\n"
                                            "Would you like to be taken to the download page?");
    EXPECT_EQ(opened, QStringList{"http://download.example/quillhaus/prods/downloads/index.html"});
    EXPECT_TRUE(client.main().isMinimized());
    EXPECT_EQ(client.session().chat().transcript().lineCount(), lines);
}

TEST_F(VersionCheckMenu, UnreachableHostIsReportedAndTheGameConnectionStays)
{
    quint16 closedPort = 0;
    {
        // Listening on port 0 gets a free port; closing the probe at the end of the scope leaves
        // that port refusing connections.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    ConfiguredClient client(Links(closedPort));
    ScriptedServer server;
    LogInWithConnectCommand(client, server);
    check(client);
    // The refusal appears in blue with Qt's socket error number, while the game session stays
    // connected and InRoom.
    EXPECT_EQ(client.lastLine(), "<SYSTEM>: There was an error checking for an update - " +
                                     QString::number(QAbstractSocket::ConnectionRefusedError) +
                                     ": Connection refused.");
    EXPECT_EQ(client.lastColour(), QColor(0, 0, 255));
    EXPECT_EQ(client.session().phase(), ConnectionPhase::InRoom);
    EXPECT_TRUE(client.session().IsConnected());
}

TEST_F(VersionCheckMenu, WithoutAnUpdateHostNothingIsAsked)
{
    // Without an update host the menu only prints a hint line, and no check is started.
    ConfiguredClient client("");
    client.main().mCHECKVERSION->trigger();
    EXPECT_EQ(client.lastLine(),
              "<SYSTEM>: No update host is set. Add \"Update Host\" to the [Links] section of Client.ini.");
    EXPECT_FALSE(client.main().findChild<VersionCheck*>()->check().isRunning());
}

} // namespace
