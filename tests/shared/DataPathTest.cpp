#include "DataPath.h"

#include <gtest/gtest.h>

using namespace dv;

TEST(DataPath, JoinsWithOneSeparator)
{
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
    SetProgramDirForTesting({});
    EXPECT_TRUE(DataPath(QStringLiteral("Misc/About.dat")).endsWith(QStringLiteral("/Data/Misc/About.dat")));
}
