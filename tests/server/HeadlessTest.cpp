// The pieces of the headless server that are not the real program: its
// command line, its settings for hosts, its log lines, its signals and where
// it finds Server.ini.

#include "shared/Constants.h"
#include "shared/DataPath.h"
#include "server/headless/HeadlessConsole.h"
#include "server/headless/UnixSignals.h"
#include "server/config/ServerCommandLine.h"
#include "server/config/SettingsFile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace dv;

namespace {

// Each row gives the arguments, the program kind and what Parse must report. Rows show several
// rules: a bare WithConsole program starts the console and a Windowless one starts headless;
// --version wins over --headless; "-platform" passes only when the WithConsole program runs
// without --headless; --port takes 1 to 65535 while --web-port also takes 0; --log is refused
// outside headless mode.
TEST(ServerCommandLine, PicksTheShellOrAnswersAtOnce)
{
    using Mode = ServerCommandLine::Mode;
    using Program = ServerCommandLine::Program;
    const struct {
        QStringList arguments;
        Program program;
        Mode mode;
        std::optional<quint16> port;
        QString error;
        // These defaults let a row stop after its error text. A row that needs a later field
        // spells out the earlier ones as {}.
        QString logFile = {};
        QString settingsFile = {};
        std::optional<quint16> webPort = {};
    } cases[] = {
        {{}, Program::WithConsole, Mode::Console, {}, {}},
        {{"-platform", "offscreen"}, Program::WithConsole, Mode::Console, {}, {}}, // Qt's own, left to Qt
        {{"--headless"}, Program::WithConsole, Mode::Headless, {}, {}},
        {{"--help"}, Program::WithConsole, Mode::Help, {}, {}},
        {{"-h"}, Program::Windowless, Mode::Help, {}, {}},
        {{"--version"}, Program::WithConsole, Mode::Version, {}, {}},
        {{"--headless", "--version"}, Program::WithConsole, Mode::Version, {}, {}},
        {{"--headless", "-platform", "xcb"}, Program::WithConsole, Mode::Error, {}, "unknown argument: -platform"},
        {{"--headless", "--port=2021"}, Program::WithConsole, Mode::Headless, 2021, {}},
        {{"--port", "2022", "--headless"}, Program::WithConsole, Mode::Headless, 2022, {}},
        {{"--port", "65535"}, Program::WithConsole, Mode::Console, 65535, {}},
        {{}, Program::Windowless, Mode::Headless, {}, {}},
        {{"--headless", "--port", "1"}, Program::Windowless, Mode::Headless, 1, {}},
        {{"-platform", "xcb"}, Program::Windowless, Mode::Error, {}, "unknown argument: -platform"},
        {{"--port"}, Program::Windowless, Mode::Error, {}, "--port needs a port number"},
        {{"--port", "0"}, Program::Windowless, Mode::Error, {}, "--port: \"0\" is not a port number (1 to 65535)"},
        {{"--port=65536"}, Program::Windowless, Mode::Error, {}, "--port: \"65536\" is not a port number (1 to 65535)"},
        {{"--port", "-1"}, Program::WithConsole, Mode::Error, {}, "--port: \"-1\" is not a port number (1 to 65535)"},
        {{"--port="}, Program::WithConsole, Mode::Error, {}, "--port: \"\" is not a port number (1 to 65535)"},
        {{"--log=/tmp/a.log"}, Program::Windowless, Mode::Headless, {}, {}, "/tmp/a.log"},
        {{"--headless", "--log", "x.log", "--port", "2021"}, Program::WithConsole, Mode::Headless, 2021, {}, "x.log"},
        {{"--log"}, Program::Windowless, Mode::Error, {}, "--log needs a file name"},
        {{"--log="}, Program::Windowless, Mode::Error, {}, "--log needs a file name"},
        {{"--log", "x.log"}, Program::WithConsole, Mode::Error, {},
         "--log is for the headless server; the console keeps its logs"},
        {{"--settings", "a.ini"}, Program::WithConsole, Mode::Console, {}, {}, {}, "a.ini"},
        {{"--headless", "--settings", "/x/b.ini"}, Program::WithConsole, Mode::Headless, {}, {}, {}, "/x/b.ini"},
        {{"--settings=c.ini", "--port", "2021"}, Program::Windowless, Mode::Headless, 2021, {}, {}, "c.ini"},
        {{"--settings"}, Program::Windowless, Mode::Error, {}, "--settings needs a file"},
        {{"--settings="}, Program::WithConsole, Mode::Error, {}, "--settings needs a file"},
        {{"--web-port", "0"}, Program::WithConsole, Mode::Console, {}, {}, {}, {}, 0},
        {{"--web-port=8080", "--port", "2020"}, Program::Windowless, Mode::Headless, 2020, {}, {}, {}, 8080},
        {{"--web-port"}, Program::Windowless, Mode::Error, {}, "--web-port needs a port number"},
        {{"--web-port", "65536"}, Program::Windowless, Mode::Error, {},
         "--web-port: \"65536\" is not a port number (0 to 65535)"},
    };
    // The joined arguments name each row, so a failing check points at its case. Every field is
    // compared on Error rows too, so an error must leave port, log file, settings file and web
    // port empty.
    for (const auto& c : cases) {
        const ServerCommandLine line = ServerCommandLine::Parse(c.arguments, c.program);
        const std::string name = c.arguments.join(' ').toStdString();
        EXPECT_EQ(line.mode, c.mode) << name;
        EXPECT_EQ(line.port, c.port) << name;
        EXPECT_EQ(line.error, c.error) << name;
        EXPECT_EQ(line.logFile, c.logFile) << name;
        EXPECT_EQ(line.settingsFile, c.settingsFile) << name;
        EXPECT_EQ(line.webPort, c.webPort) << name;
    }
    // The version line is checked once, outside the table, as one fixed text.
    EXPECT_EQ(ServerVersionLine(), "Doodlevox_Server 0.99.305");
}

// Points the program folder at a temporary folder, so the default word list folder is
// Data/Wordlists inside it and no installed program's files are read.
TEST(HostingSettings, PortAndWordListsComeFromTheHostingSection)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString ini = dir.filePath("Room.ini");
    SetProgramDirForTesting(dir.path());
    // An empty file or an empty Port falls back to kGamePort. Section and key names match in any
    // case, and spaces around the value are trimmed. A value of 0, of 65536 or with a non-digit
    // yields no port at all rather than the default, so a bad value stays distinct from a missing
    // one.
    const struct {
        QByteArray written;
        std::optional<quint16> port;
        QString wordlists;
    } cases[] = {
        {"", kGamePort, dir.filePath("Data/Wordlists")},
        {"[Hosting]\nPort=\n", kGamePort, dir.filePath("Data/Wordlists")},
        {"[Hosting]\nPort= 2021 \nWordlist Folder=/srv/room2/Wordlists\n", 2021, "/srv/room2/Wordlists"},
        {"[hosting]\nport=65535\n", 65535, dir.filePath("Data/Wordlists")},
        {"[Hosting]\nPort=0\n", std::nullopt, dir.filePath("Data/Wordlists")},
        {"[Hosting]\nPort=65536\n", std::nullopt, dir.filePath("Data/Wordlists")},
        {"[Hosting]\nPort=20x0\n", std::nullopt, dir.filePath("Data/Wordlists")},
    };
    // The same file is truncated and rewritten for each row, so nothing from an earlier row
    // carries into the next.
    for (const auto& c : cases) {
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.written);
        file.close();
        EXPECT_EQ(ListenPort(ini), c.port) << c.written.toStdString();
        EXPECT_EQ(WordlistFolder(ini), c.wordlists) << c.written.toStdString();
    }
    // Runs after the loop, when the file still holds the last row's "20x0", so the message quotes
    // that value and the file's path.
    EXPECT_EQ(BadPortText(ini), "Port: \"20x0\" in " + ini + " is not a port number (1 to 65535).");
    // Clearing the override keeps later tests from reading the temporary folder.
    SetProgramDirForTesting({});
}

// Rewinds first, because the console wrote through the descriptor and left the position at the
// end. It reads at most 4096 bytes and cuts the buffer to what fread returned, so a short or empty
// file gives a short or empty string. Each call rewinds, so one file can be read twice.
QString ReadBack(std::FILE* file)
{
    std::rewind(file);
    QByteArray bytes(4096, '\0');
    bytes.truncate(qsizetype(std::fread(bytes.data(), 1, std::size_t(bytes.size()), file)));
    return QString::fromUtf8(bytes);
}

// A fixed clock for the console, so the time prefix of every expected line is known in advance.
QDateTime FixedTime()
{
    return QDateTime(QDate(2026, 12, 16), QTime(9, 5, 7));
}

// Two anonymous temporary files whose descriptors the console writes to. The destructor closes
// whichever of them opened, and closing a tmpfile file removes it.
struct TempFiles {
    // tmpfile can return null. The tests assert both pointers before use, and the destructor skips
    // a null one.
    TempFiles() : out(std::tmpfile()), err(std::tmpfile()) {}
    ~TempFiles()
    {
        for (std::FILE* file : {out, err})
            if (file)
                std::fclose(file);
    }
    std::FILE* out;
    std::FILE* err;
};

TEST(HeadlessConsole, WritesEachEntryAsOneLineWithTimeAndLog)
{
    TempFiles files;
    ASSERT_TRUE(files.out && files.err);
    HeadlessConsole console(fileno(files.out), fileno(files.err), &FixedTime);

    // A plain line becomes the time, the kind in brackets and the text.
    console.log(LogKind::Connections, LogIcon::Information, "Master socket ready and waiting for incoming connections...");
    // A nickname may carry line breaks, separators and terminal escapes.
    console.log(LogKind::Chat, LogIcon::Information, QString::fromLatin1("Eve: hi\r\nfake line\x03\x1b[2J\x7f"));
    // An Error entry still goes to the first descriptor, not the second; err stays empty below.
    console.log(LogKind::General, LogIcon::Error, "x");
    // Rows and the general status belong to the panel only. Neither reaches either stream, since
    // out holds just the three log lines.
    console.addRow({"id100000", 1, "#001", "127.0.0.1", "Unknown User", "Connecting...", 0, false});
    console.setGeneralStatus("only a panel");
    // Lines are written behind the caller, so the reads below only see them once flush reports
    // that everything queued went out within its time limit.
    ASSERT_TRUE(console.flush(10000));

    // Each control character is shown as its Unicode control-picture symbol, so one entry can
    // never become two lines or move the terminal.
    EXPECT_EQ(ReadBack(files.out), QString::fromUtf8("2026-12-16 09:05:07 [Connections] Master socket ready and waiting for "
                                                     "incoming connections...\n"
                                                     "2026-12-16 09:05:07 [Chat] Eve: hi\u240D\u240Afake line\u2403\u241B[2J\u2421\n"
                                                     "2026-12-16 09:05:07 [General] x\n"));
    EXPECT_EQ(ReadBack(files.err), "");

    // A fatal error goes to err as "where: text" with a newline added. Unlike a log line, the
    // text's line break is kept as a real newline and the carriage return is dropped.
    console.fatalError("ScanWordlist()", "There was an error \r\nscanning.");
    EXPECT_EQ(ReadBack(files.err), "ScanWordlist(): There was an error \nscanning.\n");
}

// In Journal style each line starts with a syslog priority, <6> for Information and ListenerState
// and <3> for Error, and carries no time.
TEST(HeadlessConsole, TheJournalGetsEachLinesPriorityInsteadOfTheTime)
{
    TempFiles files;
    ASSERT_TRUE(files.out && files.err);
    HeadlessConsole console(fileno(files.out), fileno(files.err), &FixedTime, HeadlessConsole::Style::Journal);
    console.log(LogKind::Connections, LogIcon::Information, "ready");
    console.log(LogKind::Connections, LogIcon::ListenerState, "Now offline");
    console.log(LogKind::General, LogIcon::Error, "Listener error");
    ASSERT_TRUE(console.flush(10000));
    EXPECT_EQ(ReadBack(files.out), "<6>[Connections] ready\n<6>[Connections] Now offline\n<3>[General] Listener error\n");

    // Only the stream the journal named is the journal.
    struct stat status = {};
    // JOURNAL_STREAM names a stream as "device:inode". This builds that text for out's file, so
    // only that descriptor should match.
    ASSERT_EQ(::fstat(fileno(files.out), &status), 0);
    const QByteArray mine = QByteArray::number(quint64(status.st_dev)) + ':' + QByteArray::number(quint64(status.st_ino));
    // The variable is saved here and restored after the loop, so later tests see the environment
    // unchanged.
    const QByteArray before = qgetenv("JOURNAL_STREAM");
    // Three cases: this file's own pair, another pair and an empty value. Only the first counts as
    // the journal.
    for (const auto& [stream, journal] : {std::pair<QByteArray, bool>{mine, true}, {"1:2", false}, {"", false}}) {
        qputenv("JOURNAL_STREAM", stream);
        EXPECT_EQ(IsJournalStream(fileno(files.out)), journal) << stream.toStdString();
    }
    qputenv("JOURNAL_STREAM", before);
}

// A reader that stops reading must not stop the server: the lines beyond the
// bound are dropped, counted, and the count is told once the reader is back.
TEST(HeadlessConsole, AStalledReaderNeverHoldsUpTheServer)
{
    // Nothing reads this pipe while lines are logged, so its buffer fills after a few of them.
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    const QString text(100, QLatin1Char('x'));
    constexpr int kLines = 30000; // about 3 MB: far more than the pipe and the bound hold
    {
        // Log lines go to the pipe's write end; errors go to the real standard error.
        HeadlessConsole console(pipe[1], STDERR_FILENO, &FixedTime);
        // All 30000 lines are logged before any read. Each call must return even with the pipe
        // full; the console keeps what fits its bound and counts the rest as dropped.
        for (int i = 0; i < kLines; ++i)
            console.log(LogKind::Chat, LogIcon::Information, QString::number(i) + QLatin1Char(' ') + text);

        // The reader comes back and reads everything; then one more line.
        ASSERT_EQ(::fcntl(pipe[0], F_SETFL, O_NONBLOCK), 0);
        QByteArray received;
        char buffer[65536];
        // Drains whatever the pipe holds right now.
        const auto readAll = [&] {
            for (ssize_t got; (got = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
                received.append(buffer, got);
        };
        // The writer can only go on once the pipe is emptied, so draining and short flushes
        // alternate until flush reports that the queue is out.
        do
            readAll();
        while (!console.flush(10));
        // One more drain collects the bytes written just before flush returned true.
        readAll();
        // The first line after the reader is back. The drop notice must come just before it.
        console.log(LogKind::General, LogIcon::Information, "back");
        ASSERT_TRUE(console.flush(10000));
        readAll();

        // The data ends with a newline, so the split leaves an empty last item, checked and
        // removed next.
        QList<QByteArray> lines = received.split('\n');
        ASSERT_EQ(lines.takeLast(), "");
        // At least one kept line, the notice and "back".
        ASSERT_GE(lines.size(), 3);
        EXPECT_EQ(lines.takeLast(), "2026-12-16 09:05:07 [General] back");
        const QByteArray notice = lines.takeLast();
        const QRegularExpression told(QStringLiteral(
            R"(^2026-12-16 09:05:07 \[General\] (\d+) log lines were dropped: the log was not read in time\.$)"));
        const QRegularExpressionMatch match = told.match(QString::fromUtf8(notice));
        ASSERT_TRUE(match.hasMatch()) << notice.toStdString();
        // The lines that went out are the first ones, whole and in order.
        for (qsizetype i = 0; i < lines.size(); ++i)
            ASSERT_EQ(lines[i], "2026-12-16 09:05:07 [Chat] " + QByteArray::number(i) + ' ' + text.toLatin1());
        // Kept lines plus the reported count must equal every logged line, so no line is lost
        // uncounted or counted twice.
        EXPECT_EQ(lines.size() + match.captured(1).toLongLong(), kLines);
    }
    ::close(pipe[0]);
    ::close(pipe[1]);
}

// Opening the same path again after the file was renamed starts a new file, while the renamed one
// keeps what it already had.
TEST(HeadlessConsole, ALogFileMovedAwayIsStartedAgain)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("server.log");
    // The Journal style on standard output, used to show that the file is not affected by it.
    HeadlessConsole console(STDOUT_FILENO, STDERR_FILENO, &FixedTime, HeadlessConsole::Style::Journal);
    ASSERT_TRUE(console.openLogFile(path));
    console.log(LogKind::General, LogIcon::Information, "one");
    ASSERT_TRUE(console.flush(10000));
    ASSERT_TRUE(QFile::rename(path, path + ".1")); // as logrotate does
    // The old name is gone after the rename, so this open creates a new file there.
    ASSERT_TRUE(console.openLogFile(path));
    console.log(LogKind::General, LogIcon::Information, "three");
    ASSERT_TRUE(console.flush(10000));
    // An absent file reads as "(missing)", so a failure shows which file was not there.
    const auto contents = [](const QString& name) {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    };
    // A file gets plain lines, whatever standard output is.
    EXPECT_EQ(contents(path + ".1"), "2026-12-16 09:05:07 [General] one\n");
    EXPECT_EQ(contents(path), "2026-12-16 09:05:07 [General] three\n");
    // The new log file grants neither read nor write to others.
    EXPECT_EQ(QFile(path).permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther), 0);
    // An open in a folder that does not exist fails and returns false.
    EXPECT_FALSE(console.openLogFile(dir.filePath("no/such/folder/server.log")));
}

// A burst of hang-ups fills the handler's socket pair; a terminate that comes
// after them still ends the server, and the handler leaves errno as it was.
TEST(UnixSignals, AFloodOfHangupsSwallowsNoTerminateAndKeepsErrno)
{
    // Caught signals arrive as Qt signals, so the counters only change while the test runs
    // processEvents below.
    UnixSignals caught;
    int reloads = 0;
    QList<int> quits;
    QObject::connect(&caught, &UnixSignals::reloadRequested, [&] { ++reloads; });
    QObject::connect(&caught, &UnixSignals::quitRequested, [&](int number) { quits.append(number); });
    // Most of these hang-ups find the socket pair full. They may merge or be lost, so only at
    // least one reload is expected.
    for (int i = 0; i < 20000; ++i)
        ASSERT_EQ(::raise(SIGHUP), 0);
    errno = ENOTTY; // what the interrupted code was about to read
    ASSERT_EQ(::raise(SIGHUP), 0);
    // raise runs the handler before it returns, so errno is checked straight after and must be
    // unchanged.
    EXPECT_EQ(errno, ENOTTY);
    // The terminate comes after the flood and must still reach quitRequested with its number.
    ASSERT_EQ(::raise(SIGTERM), 0);
    // Waits at most ten seconds for the quit, handling events in slices of 50 milliseconds.
    QDeadlineTimer deadline(10000);
    while (quits.isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Exactly one quit, and it carries SIGTERM.
    EXPECT_EQ(quits, QList<int>{SIGTERM});
    EXPECT_GE(reloads, 1);
}

// The system's folder and two programs, one installed (its Data under
// share/) and one run from its own folder; none of it is the machine's /etc.
TEST(ServerIni, AnInstalledServerReadsTheSystemFileACopyItsOwnAndTheCommandLineWins)
{
    // Builds a small tree under a temporary root. It has a system config folder, an installed
    // program in usr/bin with its Data under usr/share, and a copy under opt with Data beside it.
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString etc = root.filePath("etc/doodlevox");
    const QString installed = root.filePath("usr/bin");
    const QString installedData = root.filePath("usr/share/doodlevox/Data");
    const QString copy = root.filePath("opt/dv");
    for (const QString& dir : {etc, installed, installedData, copy + "/Data"})
        ASSERT_TRUE(QDir().mkpath(dir));
    // The system folder is redirected into the tree, so the machine's own one is never read.
    SetSystemConfigDirForTesting(etc);
    // Writes a minimal file whose Server Name tells which file was read.
    const auto write = [](const QString& path, const QByteArray& name) {
        QFile ini(path);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Information]\nServer Name=" + name + "\n");
    };
    const QString chosen = root.filePath("room.ini");
    write(chosen, "Chosen");

    // An installed program uses the system folder's file when it exists and its share Data
    // otherwise. A copy always uses its own Data, even when a system file exists. A path set with
    // SetServerIniPath wins in every case.
    const struct {
        QString programDir;
        bool systemFile;
        QString chosenFile;
        QString expected;
    } cases[] = {
        {installed, true, {}, etc + "/Server.ini"},
        {installed, false, {}, installedData + "/Server.ini"},
        {copy, true, {}, copy + "/Data/Server.ini"},
        {copy, false, {}, copy + "/Data/Server.ini"},
        {installed, true, chosen, chosen},
        {copy, true, chosen, chosen},
    };
    for (const auto& c : cases) {
        SetProgramDirForTesting(c.programDir);
        // The system file is removed each round, so a row without it really has none.
        QFile::remove(etc + "/Server.ini");
        if (c.systemFile)
            write(etc + "/Server.ini", "From etc");
        SetServerIniPath(c.chosenFile);
        EXPECT_EQ(ServerIniPath(), c.expected) << c.programDir.toStdString() << " " << c.systemFile;
    }
    // The last row left the chosen path set, so loading reads the "Chosen" name.
    EXPECT_EQ(LoadSettings(ServerIniPath()).settings.serverName, "Chosen");
    EXPECT_EQ(SettingsFileLine(ServerIniPath()), "Settings read from " + chosen);

    // All three overrides are reset, so later tests see the defaults.
    SetServerIniPath({});
    SetSystemConfigDirForTesting({});
    SetProgramDirForTesting({});
}

} // namespace
