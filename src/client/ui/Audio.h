#pragma once
// Sound events: short wave files in Data/Sound, each behind a switch of the
// "Sounds" section. Playing never blocks and never complains: a missing file
// or a machine without sound plays nothing. One sound plays at a time; a new
// one replaces it.

#include "client/core/ClientPorts.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

class QSoundEffect;

namespace dv::client {

class ClientSession;

class Audio final : public QObject {
    Q_OBJECT
public:
    static constexpr int kEventCount = 5;

    explicit Audio(ClientSession& session, QObject* parent = nullptr);

    // Plays the event's sound when its switch is on; a value outside the
    // events gets a line in the transcript.
    void PlaySoundEvent(SoundEvent event);

    // The file of an event in the Data folder; empty for a value outside
    // the events.
    static QString SoundFile(SoundEvent event);

    // Replaces the wave player, for tests (nullptr restores it); it is
    // handed only files that exist.
    void setPlayerForTesting(std::function<void(const QString& path)> player);

private:
    void play(const QString& path);

    ClientSession& m_session;
    std::function<void(const QString& path)> m_testPlayer;
    // One effect per file, loaded on first use.
    QHash<QString, QSoundEffect*> m_effects;
};

} // namespace dv::client
