// The real Doodlevox_Server run with --headless, as a service manager runs it:
// no DISPLAY, no QT_QPA_PLATFORM, its own folder with a Data folder and a
// Server.ini the test writes. Players are bots on real sockets.

#include "GamePort.h"
#include "LoopbackClient.h"
#include "bot/Bot.h"
#include "shared/Constants.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>

using namespace dv;
using dv::bot::Bot;

namespace {

// Runs the built server as a child process in a temporary folder and checks it from outside: the
// frames that players get over real sockets, the timestamped log on standard output, its exit
// codes and how it reacts to signals. HeadlessServer copies the binary into the folder and removes
// the display variables from its environment. Each test then calls shipWordLists and
// writeServerName as needed before startListening, which blocks until the ready line appears on
// standard output. Player wraps a Bot and records every frame so tests can look up command words
// from a chosen index. Room starts the windowless program on its own, for the tests with two
// hosts, and kWaitMs bounds every wait.
constexpr int kWaitMs = 10000;

// An empty DV_BIN_DIR counts as unset, so the binaries and Data/Wordlists are then looked for next
// to the test executable.
QString BinDir()
{
    const QString dir = qEnvironmentVariable("DV_BIN_DIR");
    return dir.isEmpty() ? QCoreApplication::applicationDirPath() : dir;
}

// Copies only the plain files at the top of the folder, not subfolders, and returns false at the
// first copy that fails. QFile::copy does not overwrite, so copying twice into the same folder
// fails; the result of mkpath is ignored because a missing target shows up as a failed copy.
bool CopyFolder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QFileInfo& entry : QDir(from).entryInfoList(QDir::Files))
        if (!QFile::copy(entry.filePath(), to + QLatin1Char('/') + entry.fileName()))
            return false;
    return true;
}

// A bot that keeps every frame it receives.
struct Player {
    // The lambda captures this and appends in the order the signal fires, so frames keeps arrival
    // order and indexes into it stay valid as more frames arrive.
    explicit Player(const QByteArray& nickname) : bot(Profile(nickname))
    {
        QObject::connect(&bot, &Bot::frameReceived,
                         [this](const QByteArray& command, const QByteArray& data) { frames.append({command, data}); });
    }
    // Only the nickname is set; every other profile field keeps its default.
    static dv::bot::Profile Profile(const QByteArray& nickname)
    {
        dv::bot::Profile profile;
        profile.nickname = nickname;
        return profile;
    }
    // The spy is created before connectTo so a loggedIn emitted early is still caught; false means
    // no login within kWaitMs.
    bool logIn(quint16 port = kGamePort)
    {
        QSignalSpy loggedIn(&bot, &Bot::loggedIn);
        bot.connectTo(QStringLiteral("127.0.0.1"), port);
        return loggedIn.wait(kWaitMs);
    }
    // The data of the first frame with that command word since `from`.
    std::optional<QByteArray> received(const QByteArray& command, qsizetype from = 0) const
    {
        // Callers pass a size of frames taken earlier as `from`, so only frames that arrived after
        // that point are searched.
        for (qsizetype i = from; i < frames.size(); ++i)
            if (frames[i].first == command)
                return frames[i].second;
        return std::nullopt;
    }
    bool waitFor(const QByteArray& command, qsizetype from = 0)
    {
        // qWaitFor keeps the event loop running, which is what delivers the bot's frames while
        // waiting.
        return QTest::qWaitFor([&] { return received(command, from).has_value(); }, kWaitMs);
    }
    // The nicknames of the players this one saw join.
    QList<QByteArray> joined() const
    {
        // JOIN data is fields split on '\x03', with the nickname second: "7\x03Bob\x030" gives
        // "Bob". value(1) yields an empty name when a frame has fewer fields.
        QList<QByteArray> names;
        for (const auto& frame : frames)
            if (frame.first == "JOIN")
                names.append(frame.second.split('\x03').value(1));
        return names;
    }
    // Repeated words are kept, so indexOf on the result finds the first time a command arrived.
    QList<QByteArray> commands() const
    {
        QList<QByteArray> words;
        for (const auto& frame : frames)
            words.append(frame.first);
        return words;
    }

    Bot bot;
    QList<std::pair<QByteArray, QByteArray>> frames;
};

// The folder, copied program and process live for one test; members are destroyed in reverse
// order, so m_server goes before m_dir deletes the folder.
class HeadlessServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The path is kept so the assertion message can show where the binary was looked for.
        m_built = QDir(BinDir()).filePath(QStringLiteral("Doodlevox_Server"));
        ASSERT_TRUE(QFile::exists(m_built)) << "Doodlevox_Server is not built (looked for " << m_built.toStdString()
                                            << ")";
        // The program runs from a folder of its own, so its Data folder and
        // Server.ini are the test's.
        ASSERT_TRUE(m_dir.isValid());
        m_program = m_dir.filePath(QStringLiteral("Doodlevox_Server"));
        ASSERT_TRUE(QFile::copy(m_built, m_program));
        // Data starts empty: word lists appear only if the test calls shipWordLists, and
        // MissingWordListsAreFatal relies on their absence.
        QDir().mkpath(m_dir.filePath(QStringLiteral("Data")));

        // Removing these variables means the program can only start if it needs no display
        // connection.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QLatin1String(name));
        m_server.setProcessEnvironment(environment);
        // The working directory is the temporary folder, so relative --settings paths and the
        // "Settings read from" line resolve there.
        m_server.setWorkingDirectory(m_dir.path());
    }

    void TearDown() override
    {
        // Tests that already ended the server through expectCleanExit leave nothing to kill here.
        if (m_server.state() != QProcess::NotRunning) {
            m_server.kill();
            m_server.waitForFinished(kWaitMs);
        }
    }

    void shipWordLists()
    {
        // Needed before any start that should reach listening, since without word lists the server
        // exits with code 1.
        ASSERT_TRUE(CopyFolder(QDir(BinDir()).filePath(QStringLiteral("Data/Wordlists")),
                               m_dir.filePath(QStringLiteral("Data/Wordlists"))));
    }
    // WriteOnly truncates, so a second call replaces the file; the tests call it before a start or
    // before a SIGHUP so the new name is what gets read.
    void writeServerName(const QByteArray& name, const QString& file = QStringLiteral("Data/Server.ini"))
    {
        QFile ini(m_dir.filePath(file));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Information]\r\nServer Name=" + name + "\r\n");
    }
    void startListening(const QStringList& more = {})
    {
        // Checking the game port first keeps a leftover server from answering this test's logins.
        ASSERT_TRUE(dv::test::GamePortIsFree());
        // Extra arguments go after --headless, for example --settings room.ini.
        m_server.start(m_program, QStringList{QStringLiteral("--headless")} + more);
        ASSERT_TRUE(m_server.waitForStarted(kWaitMs));
        // On failure the message shows the standard output collected so far and any standard
        // error.
        ASSERT_TRUE(waitForOutput("[Connections] Master socket ready and waiting for incoming connections..."))
            << m_output.toStdString() << m_server.readAllStandardError().toStdString();
    }
    bool waitForOutput(const QString& text)
    {
        return QTest::qWaitFor(
            [&] {
                // Output is added to m_output on every poll, so text read during an earlier wait
                // still matches and the whole log can be checked at the end.
                m_output += QString::fromUtf8(m_server.readAllStandardOutput());
                return m_output.contains(text);
            },
            kWaitMs);
    }
    // A server that never started has process id 0, and kill(0, ...) would
    // signal this test's whole process group (ctest with it).
    void signal(int number)
    {
        const pid_t pid = pid_t(m_server.processId());
        ASSERT_GT(pid, 0) << "the server is not running";
        // kill must return 0, so a signal that could not be delivered fails the test here rather
        // than at a later wait.
        ASSERT_EQ(::kill(pid, number), 0);
    }
    void expectCleanExit()
    {
        // The process may have ended already while the players waited.
        ASSERT_TRUE(m_server.state() == QProcess::NotRunning || m_server.waitForFinished(kWaitMs));
        // A normal exit with code 0 shows the server handled the signal and returned, rather than
        // being ended by it.
        EXPECT_EQ(m_server.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(m_server.exitCode(), 0);
    }

    QTemporaryDir m_dir;
    QString m_built;
    QString m_program;
    QProcess m_server;
    // Everything read from the server's standard output so far, in order.
    QString m_output;
};

TEST_F(HeadlessServer, PlaysAGameReloadsOnHangupAndTellsEveryoneOnTerminate)
{
    shipWordLists();
    writeServerName("Before");
    startListening();

    Player ann("Ann"), bob("Bob");
    ASSERT_TRUE(ann.logIn());
    ASSERT_TRUE(bob.logIn());
    // The second '\x03' field of PASSOK is the server name read from Server.ini.
    EXPECT_EQ(ann.received("PASSOK")->split('\x03').value(1), "Before");

    // A one-round game: the artist draws, the other finds the word.
    ann.bot.session().startGame(1, {"Animals"});
    ASSERT_TRUE(ann.waitFor("NEWARTIST"));
    // NEWARTIST carries the artist's connection id, so comparing it with Ann's id decides the two
    // roles.
    const bool annDraws = ann.received("NEWARTIST") == QByteArray::number(ann.bot.connectionId());
    Player& artist = annDraws ? ann : bob;
    Player& guesser = annDraws ? bob : ann;
    ASSERT_TRUE(artist.waitFor("NEWWORD"));
    // The guesser is expected to get the same FH frame with the artist's id put in front of the
    // four numbers.
    artist.bot.draw({DrawCode::FH, {10, 20, 11, 21}});
    ASSERT_TRUE(guesser.waitFor("FH"));
    EXPECT_EQ(guesser.received("FH"), QByteArray::number(artist.bot.connectionId()) + "\x03" "10\x03" "20\x03" "11\x03" "21");
    // The artist's session knows the secret word, so the guesser can say it exactly.
    guesser.bot.say(artist.bot.session().secretWord());
    // RESETSCORES marks the end of the game; the checks after it compare where each command first
    // arrived.
    for (Player* player : {&ann, &bob}) {
        ASSERT_TRUE(player->waitFor("RESETSCORES")) << player->commands().join(' ').toStdString();
        const QList<QByteArray> words = player->commands();
        const auto at = [&](const char* word) { return words.indexOf(QByteArray(word)); };
        EXPECT_LT(at("NEWARTIST"), at("WORDFOUND"));
        EXPECT_LT(at("WORDFOUND"), at("POINTSCHG"));
        EXPECT_LT(at("POINTSCHG"), at("ENDOFROUND"));
        EXPECT_LT(at("ENDOFROUND"), at("WINNER"));
        EXPECT_EQ(player->received("WINNER"), QByteArray::number(guesser.bot.connectionId()));
    }
    // The finder's score as the players were told it; the artist has none.
    const QByteArray found = guesser.received("POINTSCHG").value_or(QByteArray()).split('\x03').value(1);
    const QByteArray annScore = annDraws ? QByteArray("0") : found;
    const QByteArray bobScore = annDraws ? found : QByteArray("0");

    // SIGHUP reads Server.ini again, as "Reload Settings" does.
    writeServerName("After");
    signal(SIGHUP);
    ASSERT_TRUE(waitForOutput("[General] Server details and settings reloaded."));
    Player cy("Cy");
    // Frames counted now, so the JOIN wait below only sees what reached Ann after Cy logged in.
    const qsizetype annBefore = ann.frames.size();
    ASSERT_TRUE(cy.logIn());
    EXPECT_EQ(cy.received("PASSOK")->split('\x03').value(1), "After");
    ASSERT_TRUE(ann.waitFor("JOIN", annBefore));

    // SIGTERM is "Quit": every player is told, and the server ends with 0.
    signal(SIGTERM);
    for (Player* player : {&ann, &bob, &cy}) {
        ASSERT_TRUE(player->waitFor("SERVERQUIT"));
        EXPECT_EQ(player->received("SERVERQUIT"), "Server has been closed.");
    }
    expectCleanExit();

    // Every entry is one line: date, time, the log it belongs to, the text.
    m_output += QString::fromUtf8(m_server.readAllStandardOutput());
    // "2024-01-02 03:04:05 " is 10 + 1 + 8 + 1 = 20 characters, which is why each entry is cut at
    // mid(20).
    const QRegularExpression stamp(QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d )"));
    // One of these is expected for each login: Ann, Bob and later Cy.
    const QString connected = QStringLiteral("[Connections] Doodlevox client (v99305) connected, from IP address: 127.0.0.1");
    // The settings path is canonical so it matches the resolved path the server prints for the
    // temporary folder.
    const QStringList expected = {
        "[General] Settings read from " + QDir(m_dir.path()).canonicalPath() + "/Data/Server.ini",
        QStringLiteral("[Connections] Master socket ready and waiting for incoming connections..."),
        QStringLiteral("[Connections] Players with a browser open http://127.0.0.1:2021/"),
        connected, connected,
        QStringLiteral("[General] The game is over. Final scores: Ann (ID %1) %2, Bob (ID %3) %4.")
            .arg(ann.bot.connectionId())
            .arg(QString::fromLatin1(annScore))
            .arg(bob.bot.connectionId())
            .arg(QString::fromLatin1(bobScore)),
        QStringLiteral("[General] Server details and settings reloaded."),
        connected,
    };
    QStringList entries;
    // SkipEmptyParts drops the empty piece after the final newline.
    for (const QString& line : m_output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        EXPECT_TRUE(stamp.match(line).hasMatch()) << line.toStdString();
        entries.append(line.mid(20));
    }
    EXPECT_EQ(entries, expected) << m_output.toStdString();
}

TEST_F(HeadlessServer, ALateJoinerSeesThePictureAndAReturningPlayerKeepsItsScore)
{
    shipWordLists();
    startListening();
    Player ann("Ann"), bob("Bob"), cy("Cy");
    for (Player* player : {&ann, &bob, &cy})
        ASSERT_TRUE(player->logIn());
    ann.bot.session().startGame(3, {"Animals"});
    ASSERT_TRUE(ann.waitFor("NEWWORD")) << "the first artist is the first to log in";
    const QByteArray annId = QByteArray::number(ann.bot.connectionId());
    // Three drawing frames from the artist; the late joiner must get these back in this order
    // after its login.
    ann.bot.draw({DrawCode::PA, {5}});
    ann.bot.draw({DrawCode::CU, {}});
    ann.bot.draw({DrawCode::LI, {1, 2, 30, 40}});
    // Waiting for LI at Cy ensures the server has taken all three before Bob guesses.
    ASSERT_TRUE(cy.waitFor("LI"));

    // Bob finds the word, loses its connection and comes back as Bob.
    bob.bot.say(ann.bot.session().secretWord());
    ASSERT_TRUE(cy.waitFor("POINTSCHG"));
    // Bob's score as Cy saw it, reused to check what the returning Bob gets.
    const QByteArray score = cy.received("POINTSCHG")->split('\x03').value(1);
    bob.bot.disconnectFromServer();
    // Waiting for PART means the server has dropped Bob before the new connection with the same
    // nickname arrives.
    ASSERT_TRUE(cy.waitFor("PART"));
    const qsizetype cyBefore = cy.frames.size();
    Player bobAgain("Bob");
    ASSERT_TRUE(bobAgain.logIn());
    const QByteArray bobAgainId = QByteArray::number(bobAgain.bot.connectionId());
    ASSERT_TRUE(cy.waitFor("POINTSCHG", cyBefore));
    // The returning player joins with score 0 and the kept score follows at once as its own
    // POINTSCHG under the new id.
    EXPECT_EQ(cy.frames.mid(cyBefore, 2),
              (QList<std::pair<QByteArray, QByteArray>>{{"JOIN", bobAgainId + "\x03" "Bob\x03" "0"},
                                                       {"POINTSCHG", bobAgainId + "\x03" + score}}));

    // The one who came back, like anyone joining now, gets the picture after
    // its login: a clear, the colour chosen before, the drawing since.
    const QList<QByteArray> words = bobAgain.commands();
    const qsizetype running = words.indexOf("GAMERUNNING");
    ASSERT_GE(running, 0);
    // Needs GAMERUNNING plus the four picture frames: with running at 3, frames 4 to 7 must exist,
    // so size must reach 8.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bobAgain.frames.size() >= running + 5; }, kWaitMs));
    EXPECT_EQ(bobAgain.frames.mid(running + 1, 4),
              (QList<std::pair<QByteArray, QByteArray>>{{"CL", "-"},
                                                       {"PA", annId + "\x03" "5"},
                                                       {"CU", annId + "\x03" "-"},
                                                       {"LI", annId + "\x03" "1\x03" "2\x03" "30\x03" "40"}}));
}

QString WindowlessProgram()
{
    // A second program, apart from Doodlevox_Server, taken from the same binary folder.
    return QDir(BinDir()).filePath(QStringLiteral("doodlevox-server"));
}

// The windowless program from a folder of its own with the shipped word
// lists and a Server.ini the test writes.
struct Room {
    // Any setup step that fails returns before start, leaving the process NotRunning, so
    // listening() then reports false.
    Room(const QByteArray& ini, const QStringList& arguments)
    {
        const QString program = dir.filePath(QStringLiteral("doodlevox-server"));
        if (!QFile::copy(WindowlessProgram(), program) ||
            !CopyFolder(QDir(BinDir()).filePath(QStringLiteral("Data/Wordlists")),
                        dir.filePath(QStringLiteral("Data/Wordlists"))))
            return;
        QFile file(dir.filePath(QStringLiteral("Data/Server.ini")));
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(ini);
        file.close();
        // Merged channels put standard error into the same output, so a fatal message shows up in
        // output and readAll.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
    }
    ~Room()
    {
        // Killed and awaited in the destructor body, before the members go, so the folder is
        // removed after the process ended.
        process.kill();
        process.waitForFinished(kWaitMs);
    }
    bool listening()
    {
        // Stops waiting when the ready text appears or the process has ended, and succeeds only if
        // it is still running: a fatal settings error gives false at once.
        return QTest::qWaitFor(
            [&] {
                output += process.readAll();
                return output.contains("Master socket ready") || process.state() == QProcess::NotRunning;
            },
            kWaitMs) && process.state() == QProcess::Running;
    }

    // Holds the program copy, Data/Wordlists and Data/Server.ini for this room.
    QTemporaryDir dir;
    QProcess process;
    // Everything the process printed so far, standard error included.
    QByteArray output;
};

quint16 FreePort()
{
    // Port 0 lets the system pick a free port; the probe closes on return so the server can bind
    // it, and 0 means listen failed.
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

TEST(HostingRooms, TwoRoomsOnOneHostKeepTheirPlayersAndGames)
{
    ASSERT_TRUE(QFile::exists(WindowlessProgram())) << "doodlevox-server is not built";
    const quint16 portA = FreePort();
    quint16 portB = FreePort();
    // Two calls can return the same port, so B draws again until the rooms differ.
    while (portB == portA)
        portB = FreePort();
    // One room takes its port from the settings, the other from --port.
    Room a("[Information]\nServer Name=Room A\n[Hosting]\nPort=" + QByteArray::number(portA) + "\n", {});
    Room b("[Information]\nServer Name=Room B\n", {QStringLiteral("--port"), QString::number(portB)});
    ASSERT_TRUE(a.listening()) << a.output.toStdString();
    ASSERT_TRUE(b.listening()) << b.output.toStdString();

    Player ann("Ann"), bob("Bob"), cy("Cy"), dee("Dee");
    for (Player* player : {&ann, &bob})
        ASSERT_TRUE(player->logIn(portA));
    for (Player* player : {&cy, &dee})
        ASSERT_TRUE(player->logIn(portB));
    EXPECT_EQ(ann.received("PASSOK")->split('\x03').value(1), "Room A");
    EXPECT_EQ(cy.received("PASSOK")->split('\x03').value(1), "Room B");

    // A game in each room: each artist is one of that room's own players.
    ann.bot.session().startGame(1, {"Animals"});
    ASSERT_TRUE(bob.waitFor("NEWARTIST"));
    cy.bot.session().startGame(1, {"Food"});
    ASSERT_TRUE(dee.waitFor("NEWARTIST"));
    const auto ids = [](std::initializer_list<Player*> players) {
        QList<QByteArray> list;
        for (Player* player : players)
            list.append(QByteArray::number(player->bot.connectionId()));
        return list;
    };
    // Each room's artist must be one of that room's two players.
    EXPECT_TRUE(ids({&ann, &bob}).contains(*bob.received("NEWARTIST")));
    EXPECT_TRUE(ids({&cy, &dee}).contains(*dee.received("NEWARTIST")));
    // Nobody hears of the other room's players.
    EXPECT_TRUE(ann.joined().contains("Bob"));
    EXPECT_TRUE(cy.joined().contains("Dee"));
    for (Player* player : {&ann, &bob})
        for (const QByteArray& name : player->joined())
            EXPECT_TRUE(name == "Ann" || name == "Bob") << name.toStdString();
    for (Player* player : {&cy, &dee})
        for (const QByteArray& name : player->joined())
            EXPECT_TRUE(name == "Cy" || name == "Dee") << name.toStdString();
}

TEST(HostingRooms, APortSettingThatIsNoPortIsFatal)
{
    ASSERT_TRUE(QFile::exists(WindowlessProgram())) << "doodlevox-server is not built";
    // 70000 is above 65535, so the server must end with code 1 before listening.
    Room room("[Hosting]\nPort=70000\n", {});
    ASSERT_TRUE(room.process.waitForFinished(kWaitMs));
    EXPECT_EQ(room.process.exitCode(), 1);
    const QString output = QString::fromUtf8(room.process.readAll());
    // The message names the value, the full settings path and the allowed range.
    EXPECT_TRUE(output.contains("Server.ini: Port: \"70000\" in " + room.dir.filePath("Data/Server.ini") +
                                " is not a port number (1 to 65535).\n"))
        << output.toStdString();
}

// A room of our server with a client of the original game (the bot) and two
// raw sockets that answer the extension offer as our client does.
TEST_F(HeadlessServer, ExtensionsReachOnlyTheClientsThatNamedThemAndTheBotPlaysAsEver)
{
    shipWordLists();
    QFile ini(m_dir.filePath(QStringLiteral("Data/Server.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // With a 30 second round, TIMELEFT is later expected between 25000 and 30000, so it counts
    // milliseconds.
    ini.write("[Game]\r\nRound Time=30\r\nHints=1\r\n");
    ini.close();
    startListening();

    dv::test::LoopbackClient artist(kGamePort), near(kGamePort);
    ASSERT_TRUE(artist.login("Art"));
    // Names are separated by '\x04': the artist accepts three extensions, Near only close, and the
    // bot none.
    artist.send("EXTACCEPT", "choose\x04" "close\x04" "times");
    ASSERT_TRUE(near.login("Near"));
    near.send("EXTACCEPT", "close");
    Player bot("Bot");
    ASSERT_TRUE(bot.logIn());

    // The data of the last frame with this word the raw client got.
    const auto lastData = [&artist](const std::string& word) {
        // Searched from the newest frame, so repeated words give the latest data.
        for (auto frame = artist.received.rbegin(); frame != artist.received.rend(); ++frame) {
            // rfind at position 0 is a prefix test on "WORD data"; the data starts after the word
            // and one space.
            if (frame->rfind(word + ' ', 0) == 0)
                return QByteArray::fromStdString(frame->substr(word.size() + 1));
        }
        // An empty array when no such frame arrived.
        return QByteArray();
    };
    artist.send("STARTGAME", "Room\x03" "Fun\x03" "0\x03" "1\x03\x04" "Animals");
    ASSERT_TRUE(artist.waitFor("WORDCHOICE 15|"));
    // mid(3) skips the three characters "15|" and the rest splits on '^' into the offered words.
    const QList<QByteArray> words = lastData("WORDCHOICE").mid(3).split('^');
    ASSERT_EQ(words.size(), 3);
    ASSERT_TRUE(bot.waitFor("NEWARTIST"));
    // The choice counts from 1, so "2" is words[1].
    artist.send("CHOOSEWORD", "2");
    const QByteArray& word = words[1];
    ASSERT_TRUE(artist.waitFor("NEWWORD " + word.toStdString()));
    ASSERT_TRUE(artist.waitFor("TIMELEFT "));
    const int timeLeft = lastData("TIMELEFT").toInt();
    EXPECT_GT(timeLeft, 25000);
    EXPECT_LE(timeLeft, 30000);

    // The same near miss from both guessers: only ours hears that it was close.
    const QByteArray miss = word.chopped(1);
    near.send("SAY", miss);
    ASSERT_TRUE(near.waitFor("CLOSEGUESS " + miss.toStdString()));
    bot.bot.say(miss);
    near.send("SAY", word);
    bot.bot.say(word);
    ASSERT_TRUE(bot.waitFor("RESETSCORES")) << bot.commands().join(' ').toStdString();
    // None of these extension commands may reach the bot, which accepted none.
    for (const char* added : {"WORDCHOICE", "CHOOSING", "CLOSEGUESS", "TIMELEFT"})
        EXPECT_FALSE(bot.commands().contains(added)) << added;
    EXPECT_EQ(bot.received("NEWARTIST"), QByteArray::number(artist.id()));
    EXPECT_TRUE(bot.received("WORDFOUND"));
    // ENDOFROUND tells the bot the word that was chosen.
    EXPECT_EQ(bot.received("ENDOFROUND"), word);
    EXPECT_FALSE(near.waitFor("CLOSEGUESS", 100)) << "the bot's miss is told to nobody";
}

TEST_F(HeadlessServer, InterruptQuitsLikeTerminate)
{
    shipWordLists();
    startListening();
    Player ann("Ann");
    ASSERT_TRUE(ann.logIn());
    // SIGINT must end the server the same way SIGTERM does: players told, exit code 0.
    signal(SIGINT);
    ASSERT_TRUE(ann.waitFor("SERVERQUIT"));
    expectCleanExit();
}

TEST_F(HeadlessServer, User1SignalStartsANewLogFileAfterRotation)
{
    shipWordLists();
    const QString log = m_dir.filePath(QStringLiteral("server.log"));
    const auto contents = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    // With --log the entries go to the file, and standard output is expected to stay empty.
    m_server.start(m_program, {QStringLiteral("--headless"), QStringLiteral("--log"), log});
    ASSERT_TRUE(QTest::qWaitFor([&] { return contents(log).contains("Master socket ready"); }, kWaitMs))
        << m_server.readAllStandardError().toStdString();
    // After the rename the server still writes to the renamed file until SIGUSR1 makes it open the
    // path again.
    ASSERT_TRUE(QFile::rename(log, log + ".1"));
    signal(SIGUSR1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(log); }, kWaitMs));
    Player ann("Ann");
    ASSERT_TRUE(ann.logIn());
    ASSERT_TRUE(QTest::qWaitFor([&] { return contents(log).contains("connected, from IP address"); }, kWaitMs));
    // The new connection line must be only in the new file, not the renamed one.
    EXPECT_FALSE(contents(log + ".1").contains("connected, from IP address"));
    EXPECT_EQ(m_server.readAllStandardOutput(), "");
    signal(SIGTERM);
    expectCleanExit();
}

TEST_F(HeadlessServer, MissingWordListsAreFatal)
{
    // No shipWordLists here, so Data has no word lists.
    m_server.start(m_program, {QStringLiteral("--headless")});
    ASSERT_TRUE(m_server.waitForFinished(kWaitMs));
    EXPECT_EQ(m_server.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_server.exitCode(), 1);
    const QString errors = QString::fromUtf8(m_server.readAllStandardError());
    EXPECT_TRUE(errors.startsWith(QStringLiteral("ScanWordlist(): There was an error scanning the available wordlists.")))
        << errors.toStdString();
}

TEST_F(HeadlessServer, ReadsTheSettingsFileTheCommandLineNames)
{
    shipWordLists();
    writeServerName("Own");
    // Both files exist, so the name Chosen proves room.ini was read instead of Data/Server.ini.
    writeServerName("Chosen", QStringLiteral("room.ini"));
    startListening({QStringLiteral("--settings"), QStringLiteral("room.ini")});
    // The settings line must be the first line of output and name room.ini under the working
    // directory.
    EXPECT_TRUE(m_output.section(QLatin1Char('\n'), 0, 0)
                    .endsWith("[General] Settings read from " + QDir(m_dir.path()).canonicalPath() + "/room.ini"))
        << m_output.toStdString();
    Player ann("Ann");
    ASSERT_TRUE(ann.logIn());
    EXPECT_EQ(ann.received("PASSOK")->split('\x03').value(1), "Chosen");
}

TEST_F(HeadlessServer, ASettingsFileThatCannotBeReadIsFatal)
{
    shipWordLists();
    // A directory with the file's name cannot be opened as a file.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("Data/Server.ini"))); // unreadable, even for root
    m_server.start(m_program, {QStringLiteral("--headless")});
    ASSERT_TRUE(m_server.waitForFinished(kWaitMs));
    EXPECT_EQ(m_server.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_server.exitCode(), 1);
    const QString errors = QString::fromUtf8(m_server.readAllStandardError());
    EXPECT_TRUE(errors.startsWith(QStringLiteral("Server settings: The settings file ")) &&
                errors.contains(QStringLiteral("Server.ini cannot be read: ")))
        << errors.toStdString();
    // The server must stop before opening its master socket.
    EXPECT_FALSE(QString::fromUtf8(m_server.readAllStandardOutput()).contains(QStringLiteral("Master socket ready")));
}

TEST_F(HeadlessServer, AHangupWhenTheSettingsFileCannotBeReadKeepsTheSettingsInForce)
{
    shipWordLists();
    writeServerName("Before");
    startListening();
    const QString ini = m_dir.filePath(QStringLiteral("Data/Server.ini"));
    // The file is replaced only after the server started, so startup reads "Before" and only the
    // reload meets the directory.
    ASSERT_TRUE(QFile::remove(ini));
    ASSERT_TRUE(QDir().mkdir(ini)); // unreadable, even for root
    signal(SIGHUP);
    ASSERT_TRUE(waitForOutput(QStringLiteral("The settings in force are kept."))) << m_output.toStdString();
    // No reload line may appear, and the next login must still see the old name.
    EXPECT_FALSE(m_output.contains(QStringLiteral("reloaded"))) << m_output.toStdString();
    Player ann("Ann");
    ASSERT_TRUE(ann.logIn());
    EXPECT_EQ(ann.received("PASSOK")->split('\x03').value(1), "Before");
    signal(SIGTERM);
    expectCleanExit();
}

TEST_F(HeadlessServer, HelpVersionAndBadArguments)
{
    // An empty expected text checks nothing, since left(0) of any output equals it.
    const struct {
        QStringList arguments;
        int exitCode;
        QString standardOutput; // its beginning
        QString standardError;
    } cases[] = {
        {{"--version"}, 0, "Doodlevox_Server 0.99.305\n", ""},
        {{"--help"}, 0,
         "Usage: Doodlevox_Server [--headless] [--port N] [--web-port N] [--log FILE] [--settings FILE]\n", ""},
        {{"--headless", "--port"}, 2, "", "--port needs a port number\nTry Doodlevox_Server --help.\n"},
        {{"--headless", "--room"}, 2, "", "unknown argument: --room\n"},
        {{"--headless", "--settings"}, 2, "", "--settings needs a file\n"},
    };
    for (const auto& c : cases) {
        QProcess run;
        // Runs with the fixture's environment, without display variables, like the server itself.
        run.setProcessEnvironment(m_server.processEnvironment());
        run.start(m_program, c.arguments);
        ASSERT_TRUE(run.waitForFinished(kWaitMs));
        EXPECT_EQ(run.exitCode(), c.exitCode) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(QString::fromUtf8(run.readAllStandardOutput()).left(c.standardOutput.size()), c.standardOutput);
        EXPECT_EQ(QString::fromUtf8(run.readAllStandardError()).left(c.standardError.size()), c.standardError);
    }
}

} // namespace
