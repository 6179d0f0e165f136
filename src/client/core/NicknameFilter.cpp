#include "client/core/NicknameFilter.h"

#include "client/core/ClientSettings.h"
#include "shared/Frame.h"
#include "shared/Text.h"

namespace dv::client {

namespace {
// Entries 1 to 19: profanity, sexual terms and slurs, with a few spellings
// that swap letters for digits, symbols or look-alikes.
constexpr const char* kOffensive[] = {
    "fuck", "shit", "cunt", "bitch", "asshole", "wanker", "whore", "slut", "dildo", "penis",
    "nigger", "chink", "faggot", "retard", "fuk", "phuck", "sh1t", "b!tch", "fvck"};
static_assert(std::size(kOffensive) == 19);

// Entries 20 to 30: reserved handles and names.
constexpr const char* kReserved[] = {
    "admin", "owner", "doodlevox", "666", "moderator", "sysop", "sysadmin", "roomadmin",
    "lil zigzag",    // a performer's stage name
    "the wobblers",  // a pop band
    "satan"};
static_assert(std::size(kReserved) == 11);

// Entries 34 to 39: the maker's handle, the handle with its company tag, and
// the author's full name in four spellings.
constexpr const char* kMakerNames[] = {"quillpoke",   "quillpoke[qpi]", "roddyvanek",
                                       "roddy vanek", "roddy_vanek",    "roddy-vanek"};
static_assert(std::size(kMakerNames) == NicknameFilter::kEntries - NicknameFilter::kFirstMakerName);
} // namespace

NicknameFilter::NicknameFilter()
{
    int index = 0;
    ReservedNicknames[index++] = kDefaultNickname;
    for (const char* word : kOffensive)
        ReservedNicknames[index++] = word;
    for (const char* word : kReserved)
        ReservedNicknames[index++] = word;
    for (char separator : {kFrameTerminator, kCommandSeparator, kFieldSeparator})
        ReservedNicknames[index++] = QByteArray(1, separator);
    Q_ASSERT(index == kFirstMakerName);
}

void NicknameFilter::AddMakerNames(const QByteArray& hostName, const QByteArray& exemptMachineName)
{
    if (!exemptMachineName.isEmpty() && hostName.toLower() == exemptMachineName)
        return;
    int index = kFirstMakerName;
    for (const char* name : kMakerNames)
        ReservedNicknames[index++] = name;
}

bool NicknameFilter::IsNicknameBlocked(QByteArrayView nickname) const
{
    // Lower case over Latin-1, so accented capitals match too.
    const QString text = FromWire(nickname.toByteArray()).toLower();
    for (const QByteArray& entry : ReservedNicknames) {
        if (!entry.isEmpty() && text.contains(FromWire(entry).toLower()))
            return true;
    }
    return false;
}

} // namespace dv::client
