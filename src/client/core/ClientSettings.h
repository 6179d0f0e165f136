#pragma once
// Client.ini: the profile ("Player Information"), the sound switches
// ("Sounds", read only), the main window's metrics ("Window Metrics") and a
// few addresses the player or packager may set ("Options"). Writes that fail
// (a read-only Data folder) are not reported: the values stay in memory.

#include <QByteArray>
#include <QString>

#include <array>

namespace dv::client {

struct Profile {
    QByteArray profileNickname = "un-named";
    float profileAge = 0;
    QByteArray profileGender = "Male";
    QByteArray profileLocation = "-";
    QByteArray profileHomepage = "-";
    QByteArray profileQuote = "-";
};

inline constexpr char kDefaultNickname[] = "un-named";

// The age as the profile file and the user record write it: 0, 25, 7.5.
QByteArray AgeText(float age);
// The number at the start of a text (0 when there is none), as an age.
float ReadAge(const QByteArray& text);

Profile LoadProfile(const QString& path);
void SaveProfile(const Profile& profile, const QString& path);

// Sound events 1 to 5; index 0 is event 1.
using SoundSwitches = std::array<bool, 5>;
SoundSwitches LoadSoundSettings(const QString& path);

// Names and addresses that are settings rather than fixed values.
struct ClientOptions {
    QByteArray exemptMachineName;  // host name on which the maker's names are allowed; empty: none
    QByteArray downloadPage;       // named in the old-version line (from the "Links" section)
};
ClientOptions LoadClientOptions(const QString& path);

// Window metrics in twips. Missing keys give the defaults the caller passes.
struct WindowMetrics {
    int height = 0;
    int top = 0;
    int left = 0;
};
inline constexpr int kMinMainHeightTwips = 8130;
int ReadMainHeight(const QString& path, int designHeight);
int ReadMainTop(const QString& path, int defaultTop);
int ReadMainLeft(const QString& path, int defaultLeft);
// Height is stored as at least the minimum height.
void WriteWindowMetrics(const WindowMetrics& metrics, const QString& path);

} // namespace dv::client
