#pragma once
// Sound events: short wave files in Data/Sound, each behind a switch of the
// "Sounds" section. Playing never blocks and never complains: a missing file
// or a machine without sound plays nothing. One sound plays at a time; a new
// one replaces it.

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

    // Plays event 1 to 5 when its switch is on; any other number gets a
    // line in the transcript.
    void PlaySoundEvent(int event);

    // The file of an event (1 to 5) in the Data folder; empty otherwise.
    static QString SoundFile(int event);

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
