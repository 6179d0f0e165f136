#pragma once
// This player as the client knows it: the profile, the settings file and
// what it holds (options, sound switches), the id the server gave this
// connection, and the "Auto-Skip Go" check mark. Windows and the session
// change it through these methods only.

#include "client/core/ClientSettings.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace dv::client {

class ClientState {
public:
    // Takes the settings file and reads the profile, the options and the
    // sound switches from it (a missing file gives the defaults).
    void LoadSettings(const QString& path);
    const QString& settingsPath() const { return m_settingsPath; }

    const Profile& profile() const { return m_profile; }
    const QByteArray& nickname() const { return m_profile.profileNickname; }
    void SetProfile(const Profile& profile) { m_profile = profile; }
    void SetNickname(const QByteArray& nickname) { m_profile.profileNickname = nickname; }
    // Writes the profile to the settings file.
    void SaveProfile() const;

    const ClientOptions& options() const { return m_options; }
    // The page the old-version line names (from the "Links" section).
    void SetDownloadPage(const QByteArray& page) { m_options.downloadPage = page; }
    const SoundSwitches& soundSwitches() const { return m_soundSwitches; }

    // 0 while not logged in.
    std::int32_t myUserId() const { return m_myUserId; }
    void SetMyUserId(std::int32_t id) { m_myUserId = id; }
    // The "Auto-Skip Go" check mark: the user record's away flag.
    bool autoSkipGoChecked() const { return m_autoSkipGoChecked; }
    void SetAutoSkipGoChecked(bool checked) { m_autoSkipGoChecked = checked; }

private:
    QString m_settingsPath;
    Profile m_profile;
    ClientOptions m_options;
    SoundSwitches m_soundSwitches{};
    std::int32_t m_myUserId = 0;
    bool m_autoSkipGoChecked = false;
};

} // namespace dv::client
