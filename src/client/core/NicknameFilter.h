#pragma once
// The nickname filter: a nickname is refused when it contains, anywhere and
// in any case, one of the reserved entries: the default profile name,
// offensive words, reserved and administrator names, and the three protocol
// separators. The maker's own names are added when the main window loads,
// except on the developer machine named in the settings.

#include <QByteArray>
#include <QByteArrayView>

#include <array>

namespace dv::client {

class NicknameFilter {
public:
    static constexpr int kEntries = 40;
    static constexpr int kFirstMakerName = 34;

    // Fills entries 0 to 33; entries 34 to 39 stay empty (matching nothing).
    NicknameFilter();

    // Adds the maker's names unless the host name, in lower case, equals the
    // exempt machine name (an empty exempt name exempts no machine).
    void AddMakerNames(const QByteArray& hostName, const QByteArray& exemptMachineName);

    bool IsNicknameBlocked(QByteArrayView nickname) const;

    std::array<QByteArray, kEntries> ReservedNicknames;
};

} // namespace dv::client
