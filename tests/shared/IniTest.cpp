/*
 * Tests the INI module against real files in a QTemporaryDir, which the IniFile fixture makes
 * fresh for each test. Reads fall back to the default when the file, section or key is absent.
 * They match section and key names without case, trim spaces, strip double quotes and cut long
 * values. Writes keep every other line and replace a key in place using the written spelling. New
 * keys go at a section's end, new sections at the file's end, and the file's line ends are kept.
 * Section::Read and WriteValues handle several keys at once.
 */
#include "shared/Ini.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace dv;

namespace {
class IniFile : public ::testing::Test {
protected:
    // Every test uses the same file name inside its own fresh directory, so no test sees another's
    // file.
    QString path() const { return m_dir.filePath(QStringLiteral("Test.ini")); }
    void write(const QByteArray& text)
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Replaces the whole file with the given bytes.
        file.write(text);
    }
    QByteArray contents() const
    {
        QFile file(path());
        // A missing or unreadable file reads as empty rather than failing the test here.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
};
} // namespace

TEST_F(IniFile, ReadsFallBackToTheDefault)
{
    EXPECT_EQ(INI::ReadValue("Information", "Server Name", "dflt", path()), "dflt");  // no file
    write("[Other]\nServer Name=wrong\n[Information]\nPort=1\n");
    EXPECT_EQ(INI::ReadValue("Information", "Server Name", "dflt", path()), "dflt");  // no key
    EXPECT_EQ(INI::ReadValue("Missing", "Port", "dflt", path()), "dflt");             // no section
}

TEST_F(IniFile, ReadsMatchNamesWithoutCaseAndTrimSpaces)
{
    // Mixes CR LF line ends, a leading comment, a padded key and value, a quoted value and an
    // empty one.
    write("; comment\r\n[Information]\r\n  Server Name = My Room  \r\nMOTD=\"quoted\"\r\nEmpty=\r\n");
    EXPECT_EQ(INI::ReadValue("INFORMATION", "server name", "", path()), "My Room");
    EXPECT_EQ(INI::ReadValue("Information", "MOTD", "", path()), "quoted");
    // A key present with an empty value gives the empty string, not the default.
    EXPECT_EQ(INI::ReadValue("Information", "Empty", "dflt", path()), "");
}

TEST_F(IniFile, LongValuesAreCutTo254)
{
    write("[S]\nK=" + QByteArray(300, 'v') + "\n");
    EXPECT_EQ(INI::ReadValue("S", "K", "", path()), QByteArray(254, 'v'));
}

TEST_F(IniFile, WriteKeepsOtherLinesAndReplacesOnlyItsKey)
{
    write("; keep me\n[Window Metrics]\nTop=1\nLeft=2\n\n[Player Information]\nNickname=old\nAge=9\n");
    ASSERT_TRUE(INI::WriteValue("player information", "NICKNAME", "new", path()));
    ASSERT_TRUE(INI::WriteValue("Window Metrics", "Height", "9000", path()));
    ASSERT_TRUE(INI::WriteValue("Sounds", "Event1", "1", path()));
    // Height goes after Left, before the blank line that ends its section, and NICKNAME takes the
    // place of Nickname. The new section follows a blank line at the end.
    EXPECT_EQ(contents(), "; keep me\n[Window Metrics]\nTop=1\nLeft=2\nHeight=9000\n\n"
                          "[Player Information]\nNICKNAME=new\nAge=9\n\n[Sounds]\nEvent1=1\n");
    EXPECT_EQ(INI::ReadValue("Player Information", "Nickname", "", path()), "new");
}

TEST_F(IniFile, WriteCreatesTheFileAndKeepsItsLineEnds)
{
    ASSERT_TRUE(INI::WriteValue("Server History", "Servers", "a", path()));
    // With no file to follow, the new file uses LF line ends.
    EXPECT_EQ(contents(), "[Server History]\nServers=a\n");

    write("[S]\r\nA=1\r\n");
    ASSERT_TRUE(INI::WriteValue("S", "B", "2", path()));
    // The added key follows the file's existing CR LF ends.
    EXPECT_EQ(contents(), "[S]\r\nA=1\r\nB=2\r\n");
}

TEST_F(IniFile, EightBitValuesSurviveARoundTrip)
{
    // A raw 8-bit byte inside a value must be kept as it is, and the QString forms must round-trip
    // a non-ASCII Latin-1 character too.
    const QByteArray history = "host1:2020\xac" "host2:2020\xac";
    ASSERT_TRUE(INI::WriteValue("Server History", "List", history, path()));
    EXPECT_EQ(INI::ReadValue("Server History", "List", "", path()), history);
    ASSERT_TRUE(INI::WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("a\u00acb"), path()));
    EXPECT_EQ(INI::ReadString(QStringLiteral("S"), QStringLiteral("K"), {}, path()), QStringLiteral("a\u00acb"));
}

TEST_F(IniFile, WriteToAnUnwritablePlaceReportsFailure)
{
    // A path under directories that do not exist cannot be written, so WriteValue returns false.
    EXPECT_FALSE(INI::WriteValue("S", "K", "v", m_dir.filePath(QStringLiteral("no/such/dir/x.ini"))));
}

TEST_F(IniFile, ASectionReadOnceGivesWhatEachReadGives)
{
    write("[S]\n Key = first \nkey=second\nLong=" + QByteArray(300, 'v') + "\nQ='q'\n[s]\nOther=x\n[T]\nKey=t\n");
    // Section names match without case, so 's' reads the first [S] section.
    const INI::Section section = INI::Section::Read("s", path());
    for (const char* key : {"KEY", "Long", "Q", "Other", "Missing"}) {
        // Each lookup must agree with a separate ReadValue, including the default for a missing
        // key.
        EXPECT_EQ(section.value(key, "dflt"), INI::ReadValue("S", key, "dflt", path())) << key;
    }
    // With the key present twice, the first one wins and its value is trimmed.
    EXPECT_EQ(section.value("key", ""), "first");
    // The 300-byte value is cut to kMaxValueLength, the same 254 bytes a single read gives.
    EXPECT_EQ(section.value("Long", "").size(), INI::kMaxValueLength);
    EXPECT_EQ(section.value("Other", "dflt"), "dflt");  // only the first [S] is read
    EXPECT_EQ(INI::Section::Read("S", m_dir.filePath(QStringLiteral("none.ini"))).value("Key", "d"), "d");
}

TEST_F(IniFile, SeveralKeysAreWrittenInOneGoKeepingEveryOtherLine)
{
    write("; keep me\r\n[List]\r\nCount=1\r\nItem[1]=a\r\n\r\n[Other]\r\nX=1\r\n");
    // Keys match without case within the batch too, so item[2] overrides the earlier Item[2] entry
    // and its spelling and value are written. COUNT replaces Count in place.
    ASSERT_TRUE(INI::WriteValues("list", {{"COUNT", "3"}, {"Item[2]", "b"}, {"Item[3]", "c"}, {"item[2]", "B"}},
                                 path()));
    ASSERT_TRUE(INI::WriteValues("New", {{"K1", "1"}, {"K2", "2"}}, path()));
    EXPECT_EQ(contents(), "; keep me\r\n[List]\r\nCOUNT=3\r\nItem[1]=a\r\nitem[2]=B\r\nItem[3]=c\r\n\r\n"
                          "[Other]\r\nX=1\r\n\r\n[New]\r\nK1=1\r\nK2=2\r\n");
}
