/*
 * Reads and writes the client's settings file one section at a time through the INI helpers. Each
 * loader starts from a default and uses a key's text only where the key is present. Numbers are
 * parsed with ReadDrawNumber or ReadInt32. The profile and the window metrics are written back,
 * while the sounds and options are only read.
 */
#include "client/core/ClientSettings.h"

#include "shared/Ini.h"
#include "shared/Numbers.h"

#include <cmath>

namespace dv::client {

namespace {
const QByteArray kPlayerInformation = "Player Information";
const QByteArray kSounds = "Sounds";
const QByteArray kWindowMetrics = "Window Metrics";
const QByteArray kOptions = "Options";

// The fallback is passed as text, so a missing key parses back to exactly the caller's default.
int ReadTwips(const QString& path, const QByteArray& key, int fallback)
{
    return ReadInt32(INI::ReadValue(kWindowMetrics, key, NumberText(fallback), path));
}
} // namespace

QByteArray AgeText(float age)
{
    // Seven significant digits with 'g' print whole ages without a decimal point: 25 gives "25"
    // and 7.5 gives "7.5".
    return QByteArray::number(double(age), 'g', 7);
}

float ReadAge(const QByteArray& text)
{
    return float(ReadDrawNumber(text));
}

Profile LoadProfile(const QString& path)
{
    const Profile defaults;
    const INI::Section section = INI::Section::Read(kPlayerInformation, path);
    auto read = [&](const char* key, const QByteArray& fallback) { return section.value(key, fallback); };
    Profile profile;
    profile.profileNickname = read("Nickname", defaults.profileNickname);
    // A missing Age key reads "0", the same as the profile's default age.
    profile.profileAge = ReadAge(read("Age", "0"));
    profile.profileGender = read("Gender", defaults.profileGender);
    profile.profileLocation = read("Location", defaults.profileLocation);
    profile.profileHomepage = read("Homepage", defaults.profileHomepage);
    profile.profileQuote = read("Quote", defaults.profileQuote);
    return profile;
}

void SaveProfile(const Profile& profile, const QString& path)
{
    INI::WriteValues(kPlayerInformation,
                     {{"Nickname", profile.profileNickname},
                      {"Age", AgeText(profile.profileAge)},
                      {"Gender", profile.profileGender},
                      {"Location", profile.profileLocation},
                      {"Homepage", profile.profileHomepage},
                      {"Quote", profile.profileQuote}},
                     path);
}

SoundSwitches LoadSoundSettings(const QString& path)
{
    static const char* const keys[] = {"Event - Join", "Event - New Message", "Event - Word Found",
                                       "Event - Key Click", "Event - Mouse Click"};
    // By default the join, new-message and word-found sounds are on, and the key and mouse clicks
    // are off.
    static const char* const defaults[] = {"1", "1", "1", "0", "0"};
    const INI::Section section = INI::Section::Read(kSounds, path);
    SoundSwitches switches{};
    for (std::size_t i = 0; i < switches.size(); ++i) {
        // Example: a value of 0.4 turns the join switch on, but it turns the others off, since
        // nearbyint(0.4) is 0.
        const double value = ReadDrawNumber(section.value(keys[i], defaults[i]));
        // The join switch is on for any non-zero value; the others are rounded first.
        switches[i] = i == 0 ? value != 0 : std::nearbyint(value) != 0;
    }
    return switches;
}

ClientOptions LoadClientOptions(const QString& path)
{
    // Each key is read separately from the file at `path`. downloadPage is left empty here and is
    // set later through ClientState::SetDownloadPage.
    auto read = [&](const char* key) { return INI::ReadValue(kOptions, key, QByteArray(), path); };
    ClientOptions options;
    options.exemptMachineName = read("Exempt Machine Name");
    return options;
}

int ReadMainHeight(const QString& path, int designHeight)
{
    return ReadTwips(path, "Main Height", designHeight);
}

int ReadMainTop(const QString& path, int defaultTop)
{
    return ReadTwips(path, "Main Top", defaultTop);
}

int ReadMainLeft(const QString& path, int defaultLeft)
{
    return ReadTwips(path, "Main Left", defaultLeft);
}

void WriteWindowMetrics(const WindowMetrics& metrics, const QString& path)
{
    // A height below the minimum, say 6000, is stored as 8130. Top and left are written as they
    // are.
    INI::WriteValues(kWindowMetrics,
                     {{"Main Top", NumberText(metrics.top)},
                      {"Main Left", NumberText(metrics.left)},
                      {"Main Height", NumberText(std::max(metrics.height, kMinMainHeightTwips))}},
                     path);
}

} // namespace dv::client
