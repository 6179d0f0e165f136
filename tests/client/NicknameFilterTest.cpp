/*
 * Tests a nickname filter that refuses any name containing one of its entries, ignoring case. The
 * entries are a fixed table, and its tail of maker names stays empty until AddMakerNames fills it.
 * AddMakerNames takes the machine's name and an exempt name, and refuses maker names unless the
 * two match regardless of case.
 */
#include "client/core/NicknameFilter.h"

#include <gtest/gtest.h>

using dv::client::NicknameFilter;

namespace {

struct Case {
    QByteArray nickname;
    bool blocked;
};

TEST(NicknameFilter, RefusesReservedAndOffensiveNamesAnywhereInAnyCase)
{
    NicknameFilter filter;
    // Entries match as substrings anywhere in the name, so "xadminx" and "The Owner" are refused.
    // "adm1n" and "un named" pass because they differ from "admin" and "un-named" by a character.
    // Bytes 1, 2 and 3 are refused anywhere in a name.
    const Case cases[] = {
        {"Admin", true},         {"xadminx", true},       {"The Owner", true},     {"superadmin", true},
        {"Un-Named2", true},     {"un-named", true},      {"DOODLEVOX fan", true}, {"cool666", true},
        {"ShitHead", true},      {"sh1tty", true},        {"b!tchy", true},        {"Satanic", true},
        {"bad\x03name", true},   {"bad\x01name", true},   {"bad\x02name", true},   {"adm1n", false},
        {"Painter", false},      {"un named", false},     {"", false},             {"Zoë", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(filter.IsNicknameBlocked(c.nickname), c.blocked) << c.nickname.constData();
}

TEST(NicknameFilter, HoldsFortyEntriesInTheirPlaces)
{
    NicknameFilter filter;
    const auto& entries = filter.ReservedNicknames;
    EXPECT_EQ(entries[0], "un-named");
    EXPECT_EQ(entries[20], "admin");
    EXPECT_EQ(entries[21], "owner");
    EXPECT_EQ(entries[22], "doodlevox");
    EXPECT_EQ(entries[23], "666");
    // Entries 26 and 27 are checked only for ending in "admin", which is why "superadmin" is
    // refused.
    EXPECT_TRUE(entries[26].endsWith("admin") && entries[27].endsWith("admin"));
    EXPECT_EQ(entries[30], "satan");
    EXPECT_EQ(entries[31], QByteArray(1, '\x01'));
    EXPECT_EQ(entries[32], QByteArray(1, '\x02'));
    EXPECT_EQ(entries[33], QByteArray(1, '\x03'));
    for (int i = 1; i <= 19; ++i)
        EXPECT_FALSE(entries[std::size_t(i)].isEmpty()) << i;
    // The maker-name entries, from kFirstMakerName up to kEntries, stay empty until AddMakerNames
    // runs.
    for (int i = NicknameFilter::kFirstMakerName; i < NicknameFilter::kEntries; ++i)
        EXPECT_TRUE(entries[std::size_t(i)].isEmpty()) << i;  // until the main window loads
}

TEST(NicknameFilter, MakerNamesAreRefusedExceptOnTheExemptMachine)
{
    const QByteArray maker = "Roddy_Vanek";
    NicknameFilter fresh;
    // A fresh filter has no maker names, so the name passes.
    EXPECT_FALSE(fresh.IsNicknameBlocked(maker));

    NicknameFilter elsewhere;
    elsewhere.AddMakerNames("players-pc", "devbox");
    EXPECT_TRUE(elsewhere.IsNicknameBlocked(maker));
    EXPECT_TRUE(elsewhere.IsNicknameBlocked("QuillPoke"));

    NicknameFilter exempt;
    // The machine name is compared to the exempt name ignoring case, so "DevBox" matches "devbox".
    exempt.AddMakerNames("DevBox", "devbox");
    EXPECT_FALSE(exempt.IsNicknameBlocked(maker));

    // An empty exempt name exempts no machine, not even one without a name.
    NicknameFilter unnamed;
    // Two empty names do not count as a match, so the maker names are still refused.
    unnamed.AddMakerNames("", "");
    EXPECT_TRUE(unnamed.IsNicknameBlocked(maker));
}

} // namespace
