/*
 * Checks how data and settings paths are found from the program's folder, which each test sets
 * first through SetProgramDirForTesting. The DataFolders fixture builds a throwaway folder tree
 * and points XDG_CONFIG_HOME inside it, so the user's config folder can be made and written
 * without touching the real home. TearDown resets both, since the program folder and the
 * environment are process-wide state shared by later tests.
 */
#include "shared/DataPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace dv;

TEST(DataPath, JoinsWithOneSeparator)
{
    // The doubled slash inside "/opt/odd//dir" is kept, and roots such as "/" and "C:/" gain no
    // second separator: only the joint is normalised.
    const std::tuple<QString, QString, QString> cases[] = {
        {"/opt/doodlevox", "Data/Client.ini", "/opt/doodlevox/Data/Client.ini"},
        {"/", "Data/Client.ini", "/Data/Client.ini"},
        {"C:/", "Data/Client.ini", "C:/Data/Client.ini"},
        {"/opt/odd//dir", "Data/Server.ini", "/opt/odd//dir/Data/Server.ini"},
    };
    for (const auto& [dir, relative, full] : cases)
        EXPECT_EQ(JoinDataPath(dir, relative), full) << dir.toStdString();
}

TEST(DataPath, DataPathIsBesideTheProgram)
{
    SetProgramDirForTesting(QStringLiteral("/srv/dv"));
    EXPECT_EQ(DataPath(QStringLiteral("Wordlists/Animals.txt")), QStringLiteral("/srv/dv/Data/Wordlists/Animals.txt"));
    // An empty value falls back to the real program folder, which varies by machine, so only the
    // suffix is checked.
    SetProgramDirForTesting({});
    EXPECT_TRUE(DataPath(QStringLiteral("Misc/About.dat")).endsWith(QStringLiteral("/Data/Misc/About.dat")));
}

// A folder tree for one test: the program's folder and what lies around it.
class DataFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        // Saved so TearDown can restore it; the temporary tree itself is removed when m_root is
        // destroyed.
        m_oldConfigHome = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", path("home/.config").toLocal8Bit());
    }
    void TearDown() override
    {
        SetProgramDirForTesting({});
        qputenv("XDG_CONFIG_HOME", m_oldConfigHome);
    }
    QString path(const QString& relative) const { return m_root.filePath(relative); }
    QString makeDir(const QString& relative) const
    {
        // The mkpath result is ignored; the full path is returned so it can go straight into
        // SetProgramDirForTesting.
        QDir().mkpath(path(relative));
        return path(relative);
    }
    void writeFile(const QString& relative, const QByteArray& bytes) const
    {
        QFile file(path(relative));
        // A failed ASSERT here only leaves this helper, so the calling test keeps running.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray readFile(const QString& fullPath) const
    {
        QFile file(fullPath);
        // A missing file reads as empty, so it fails any content comparison.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_root;
    QByteArray m_oldConfigHome;
};

TEST_F(DataFolders, DataSitsBesideTheProgramOrInItsInstalledPlace)
{
    // Unpacked or built: Data beside the program wins.
    SetProgramDirForTesting(makeDir("a/portable"));
    makeDir("a/portable/Data");
    makeDir("a/share/doodlevox/Data");
    // Both candidates exist here, so this checks the precedence rather than mere presence.
    EXPECT_EQ(DataDir(), path("a/portable/Data"));

    // Installed: /usr/bin/Doodlevox_Client and /usr/share/doodlevox/Data.
    SetProgramDirForTesting(makeDir("usr/bin"));
    makeDir("usr/share/doodlevox/Data");
    EXPECT_EQ(DataDir(), path("usr/share/doodlevox/Data"));
    EXPECT_EQ(DataPath("Wordlists"), path("usr/share/doodlevox/Data/Wordlists"));

    // Neither: beside the program, as before.
    SetProgramDirForTesting(makeDir("c/bare"));
    // No Data folder exists anywhere here, yet a path is still returned.
    EXPECT_EQ(DataDir(), path("c/bare/Data"));
}

TEST_F(DataFolders, SettingsStayInAWritableDataFolderBesideTheProgram)
{
    SetProgramDirForTesting(makeDir("portable"));
    makeDir("portable/Data");
    EXPECT_EQ(WritableSettingsPath("Client.ini"), path("portable/Data/Client.ini"));
    // A portable setup must not create the user's config folder as a side effect.
    EXPECT_FALSE(QFileInfo::exists(path("home/.config/doodlevox")));
}

TEST_F(DataFolders, AnInstalledProgramKeepsSettingsInTheUsersConfigFolder)
{
    SetProgramDirForTesting(makeDir("usr/bin"));
    makeDir("usr/share/doodlevox/Data");

    // Nothing shipped: the folder is made so the first write succeeds.
    EXPECT_EQ(WritableSettingsPath("Client.ini"), path("home/.config/doodlevox/Client.ini"));
    EXPECT_TRUE(QFileInfo(path("home/.config/doodlevox")).isDir());
    EXPECT_FALSE(QFileInfo::exists(path("home/.config/doodlevox/Client.ini")));

    // Shipped defaults seed the user's copy once; the user's changes stay.
    writeFile("usr/share/doodlevox/Data/Server List.ini", "[Links]\nWebsite=shipped\n");
    const QString own = WritableSettingsPath("Server List.ini");
    EXPECT_EQ(own, path("home/.config/doodlevox/Server List.ini"));
    EXPECT_EQ(readFile(own), "[Links]\nWebsite=shipped\n");
    writeFile("home/.config/doodlevox/Server List.ini", "[Links]\nWebsite=mine\n");
    // The second call finds the user's copy already there and does not reseed it.
    EXPECT_EQ(readFile(WritableSettingsPath("Server List.ini")), "[Links]\nWebsite=mine\n");
}
