// The pieces of the headless server that are not the real program: its
// command line, its log lines and where it finds Server.ini.

#include "shared/DataPath.h"
#include "server/headless/HeadlessConsole.h"
#include "server/config/ServerCommandLine.h"
#include "server/config/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>

using namespace dv;

namespace {

TEST(ServerCommandLine, PicksTheShellOrAnswersAtOnce)
{
    using Mode = ServerCommandLine::Mode;
    const struct {
        QStringList arguments;
        Mode mode;
    } cases[] = {
        {{}, Mode::Console},
        {{"-platform", "offscreen"}, Mode::Console}, // Qt's own, left to Qt
        {{"--headless"}, Mode::Headless},
        {{"--help"}, Mode::Help},
        {{"-h"}, Mode::Help},
        {{"--version"}, Mode::Version},
        {{"--headless", "--version"}, Mode::Version},
        {{"--headless", "-platform", "xcb"}, Mode::Error},
        {{"--headless", "--port=2021"}, Mode::Error},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ServerCommandLine::Parse(c.arguments).mode, c.mode) << c.arguments.join(' ').toStdString();
    EXPECT_EQ(ServerCommandLine::Parse({"--headless", "--port=2021"}).error, "unknown argument: --port=2021");
    EXPECT_EQ(ServerVersionLine(), "Doodlevox_Server 0.99.305");
}

QString ReadBack(std::FILE* file)
{
    std::rewind(file);
    QByteArray bytes(4096, '\0');
    bytes.truncate(qsizetype(std::fread(bytes.data(), 1, std::size_t(bytes.size()), file)));
    return QString::fromUtf8(bytes);
}

TEST(HeadlessConsole, WritesEachEntryAsOneLineWithTimeAndLog)
{
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    ASSERT_TRUE(out && err);
    HeadlessConsole console(out, err, [] { return QDateTime(QDate(2026, 12, 16), QTime(9, 5, 7)); });

    console.log(LogKind::Connections, LogIcon::Information, "Master socket ready and waiting for incoming connections...");
    // A nickname may carry line breaks, separators and terminal escapes.
    console.log(LogKind::Chat, LogIcon::Information, QString::fromLatin1("Eve: hi\r\nfake line\x03\x1b[2J\x7f"));
    console.log(LogKind::General, LogIcon::Error, "x");
    console.addRow({"id100000", 1, "#001", "127.0.0.1", "Unknown User", "Connecting...", 0, false});
    console.setGeneralStatus("only a panel");

    EXPECT_EQ(ReadBack(out), QString::fromUtf8("2026-12-16 09:05:07 [Connections] Master socket ready and waiting for "
                                               "incoming connections...\n"
                                               "2026-12-16 09:05:07 [Chat] Eve: hi\u240D\u240Afake line\u2403\u241B[2J\u2421\n"
                                               "2026-12-16 09:05:07 [General] x\n"));
    EXPECT_EQ(ReadBack(err), "");

    console.fatalError("ScanWordlist()", "There was an error \r\nscanning.");
    EXPECT_EQ(ReadBack(err), "ScanWordlist(): There was an error \nscanning.\n");
    std::fclose(out);
    std::fclose(err);
}

TEST(ServerIni, ComesFromTheSystemFolderWhenPresentElseFromData)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString etc = root.filePath("etc/doodlevox");
    const QString program = root.filePath("opt/dv");
    QDir().mkpath(etc);
    QDir().mkpath(program + "/Data");
    SetSystemConfigDirForTesting(etc);
    SetProgramDirForTesting(program);

    EXPECT_EQ(ServerIniPath(), program + "/Data/Server.ini");
    QFile ini(etc + "/Server.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Information]\nServer Name=From etc\n");
    ini.close();
    EXPECT_EQ(ServerIniPath(), etc + "/Server.ini");
    EXPECT_EQ(LoadSettings(ServerIniPath()).serverName, "From etc");

    SetSystemConfigDirForTesting({});
    SetProgramDirForTesting({});
    EXPECT_EQ(ServerIniPath().startsWith(QLatin1String(kSystemConfigDir)), QFile::exists("/etc/doodlevox/Server.ini"));
}

} // namespace
