/*
 * Reads every setting from one path and keeps that path, so that SaveProfile later writes to the
 * same file.
 */
#include "client/core/ClientState.h"

namespace dv::client {

void ClientState::LoadSettings(const QString& path)
{
    m_settingsPath = path;
    m_options = LoadClientOptions(path);
    m_soundSwitches = LoadSoundSettings(path);
    m_profile = LoadProfile(path);
}

void ClientState::SaveProfile() const
{
    client::SaveProfile(m_profile, m_settingsPath);
}

} // namespace dv::client
