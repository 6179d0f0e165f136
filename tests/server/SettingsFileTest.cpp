// Server.ini as the server reads it: every number held to its range with a
// log line for what was changed, exempt addresses checked, and a file that
// is there but cannot be read never taken for an empty one.

#include "server/config/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace dv;

namespace {

class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path() const { return m_dir.filePath(QStringLiteral("Server.ini")); }
    SettingsRead read(const QByteArray& text)
    {
        QFile file(path());
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.close();
        return LoadSettings(path());
    }

    QTemporaryDir m_dir;
};

TEST_F(SettingsFile, LimitsAreHeldToTheirRangesAndEveryChangeIsLogged)
{
    const struct {
        const char* line;
        double (*get)(const ServerSettings&);
        double expected;
        const char* logged; // what the log line says is used; nullptr: no line
    } cases[] = {
        // Negative values keep the default instead of turning the limit off.
        {"Max Connections=-5", [](const ServerSettings& s) { return double(s.maxConnections); }, 256, "256"},
        {"Max Connections Per Address=-1",
         [](const ServerSettings& s) { return double(s.maxConnectionsPerAddress); }, 16, "16"},
        {"Login Deadline=-30", [](const ServerSettings& s) { return double(s.loginDeadlineMs); }, 60000,
         "60"},
        {"Chat Rate=-2", [](const ServerSettings& s) { return s.chatPace.rate; }, 5, "5"},
        // Too large for an int, or for a timer: the largest allowed.
        {"Max Connections=1e20", [](const ServerSettings& s) { return double(s.maxConnections); }, 1e6,
         "1000000"},
        {"Login Deadline=2200000", [](const ServerSettings& s) { return double(s.loginDeadlineMs); },
         86400000, "86400"},
        // A tiny rate would make a wait of centuries.
        {"Drawing Rate=1e-300", [](const ServerSettings& s) { return s.drawingPace.rate; }, 0.01, "0.01"},
        {"Game Command Burst=nan", [](const ServerSettings& s) { return s.gamePace.burst; }, 3, "3"},
        {"Chat Burst=lots", [](const ServerSettings& s) { return s.chatPace.burst; }, 20, "20"},
        // In range, or 0 for no limit: as written, nothing logged.
        {"Max Connections=0", [](const ServerSettings& s) { return double(s.maxConnections); }, 0, nullptr},
        {"Game Command Rate=0.25", [](const ServerSettings& s) { return s.gamePace.rate; }, 0.25, nullptr},
        {"Login Deadline=30", [](const ServerSettings& s) { return double(s.loginDeadlineMs); }, 30000,
         nullptr},
    };
    for (const auto& c : cases) {
        const SettingsRead r = read(QByteArray("[Limits]\r\n") + c.line + "\r\n");
        ASSERT_FALSE(r.error);
        EXPECT_EQ(c.get(r.settings), c.expected) << c.line;
        if (!c.logged) {
            EXPECT_TRUE(r.adjusted.isEmpty()) << c.line;
            continue;
        }
        ASSERT_EQ(r.adjusted.size(), 1) << c.line;
        EXPECT_TRUE(r.adjusted[0].contains(QString::fromLatin1(c.line))) << r.adjusted[0].toStdString();
        EXPECT_TRUE(r.adjusted[0].endsWith(QStringLiteral("; %1 is used.").arg(QLatin1String(c.logged))))
            << r.adjusted[0].toStdString();
    }
}

TEST_F(SettingsFile, TheGamesTimesChoicesAndCloseGuessesAreHeldToTheirRanges)
{
    const SettingsRead none = read("");
    EXPECT_EQ(none.settings.roundTimes, RoundTimes{});
    EXPECT_EQ(none.settings.wordChoices, 3);
    EXPECT_TRUE(none.settings.closeGuesses);

    const SettingsRead set =
        read("[Game]\r\nRound Time=120\r\nHints=1\r\nHint Interval=15\r\nWord Choices=1\r\nClose Guesses=0\r\n");
    EXPECT_EQ(set.settings.roundTimes, (RoundTimes{120000, 1, 15000}));
    EXPECT_EQ(set.settings.wordChoices, 1);
    EXPECT_FALSE(set.settings.closeGuesses);
    EXPECT_TRUE(set.adjusted.isEmpty());

    const SettingsRead held = read("[Game]\r\nRound Time=10\r\nHints=7\r\nHint Interval=0\r\nWord Choices=9\r\n"
                                   "Close Guesses=-1\r\n");
    EXPECT_EQ(held.settings.roundTimes, (RoundTimes{30000, 3, 1000}));
    EXPECT_EQ(held.settings.wordChoices, 5);
    EXPECT_TRUE(held.settings.closeGuesses) << "a negative value keeps the default";
    EXPECT_EQ(held.adjusted,
              (QStringList{"Settings: Round Time=10 in [Game] is out of range; 30 is used.",
                           "Settings: Hints=7 in [Game] is out of range; 3 is used.",
                           "Settings: Hint Interval=0 in [Game] is out of range; 1 is used.",
                           "Settings: Word Choices=9 in [Game] is out of range; 5 is used.",
                           "Settings: Close Guesses=-1 in [Game] is not a usable value; 1 is used."}));
}

TEST_F(SettingsFile, ExemptAddressesAreAddressesOrNetworksAndTheRestIsNamed)
{
    const SettingsRead r =
        read("[Limits]\r\nExempt Addresses=127.0.0.0/8, ::ffff:10.0.0.1 localhost 10.0.0.0/33 ::1\r\n");
    EXPECT_EQ(r.settings.exemptAddresses, (QList<QByteArray>{"127.0.0.0/8", "::ffff:10.0.0.1", "::1"}));
    ASSERT_EQ(r.adjusted.size(), 2);
    EXPECT_TRUE(r.adjusted[0].startsWith(QStringLiteral("Settings: \"localhost\" in Exempt Addresses")));
    EXPECT_TRUE(r.adjusted[1].startsWith(QStringLiteral("Settings: \"10.0.0.0/33\" in Exempt Addresses")));
}

TEST_F(SettingsFile, AFileThatIsThereButCannotBeReadIsAnErrorNotTheDefaults)
{
    // A folder where the file should be cannot be read, even by root.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("Server.ini")));
    const SettingsRead r = LoadSettings(path());
    ASSERT_TRUE(r.error);
    EXPECT_TRUE(r.error->startsWith(QStringLiteral("The settings file ") + QDir::toNativeSeparators(path()) +
                                    QStringLiteral(" cannot be read: ")))
        << r.error->toStdString();
    // No file at all is not an error: the defaults hold.
    EXPECT_FALSE(LoadSettings(m_dir.filePath(QStringLiteral("Missing.ini"))).error);
}

} // namespace
