/*
 * Plays a wave file for each sound event whose switch is on in the session state. Event numbers 1
 * to kEventCount index both the file table and the switches after subtracting one. Effects are
 * created once per path and kept, and each play first stops every kept effect so only one sound is
 * heard at a time.
 */
#include "client/ui/Audio.h"

#include "client/core/ClientSession.h"
#include "client/core/ClientTexts.h"

#include "shared/DataPath.h"

#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>

namespace dv::client {

namespace {
constexpr const char* kSoundFiles[Audio::kEventCount] = {
    "join.wav", "newmsg.wav", "wordfound.wav", "keyclick.wav", "mouseclick.wav",
};

// The event's place in the sound table and the switches, or -1.
int EventIndex(SoundEvent event)
{
    const int number = static_cast<int>(event);
    // Events count from 1: event 3 gives index 2, "wordfound.wav", while 0 or 6 gives -1.
    return number >= 1 && number <= Audio::kEventCount ? number - 1 : -1;
}
} // namespace

Audio::Audio(ClientSession& session, QObject* parent) : QObject(parent), m_session(session) {}

QString Audio::SoundFile(SoundEvent event)
{
    const int index = EventIndex(event);
    if (index < 0)
        return {};
    return DataPath(QStringLiteral("Sound/") + QLatin1String(kSoundFiles[index]));
}

void Audio::PlaySoundEvent(SoundEvent event)
{
    const int index = EventIndex(event);
    if (index < 0) {
        m_session.chat().AddChatLine(QLatin1String(text::kPlaySound),
                                     QLatin1String(text::kUnknownSoundEvent) +
                                         QString::number(static_cast<int>(event)) + QLatin1Char('.'),
                                     colour::kMagenta);
        return;
    }
    // The switches share the table's indexes, so index 2 holds the switch for event 3.
    if (m_session.state().soundSwitches()[std::size_t(index)])
        play(SoundFile(event));
}

void Audio::setPlayerForTesting(std::function<void(const QString& path)> player)
{
    m_testPlayer = std::move(player);
}

void Audio::play(const QString& path)
{
    // Checked every time, so a deleted sound folder silences every event
    // (and the player has no missing file to warn about).
    if (!QFileInfo(path).isFile())
        return;
    if (m_testPlayer) {
        m_testPlayer(path);
        return;
    }
    // Taking a reference into the hash inserts a null entry for a new path, which is then filled.
    // Later plays reuse the loaded effect, and the effects are children of this object.
    QSoundEffect*& effect = m_effects[path];
    if (!effect) {
        effect = new QSoundEffect(this);
        effect->setSource(QUrl::fromLocalFile(path));
    }
    for (QSoundEffect* other : std::as_const(m_effects))
        other->stop();
    effect->play();
}

} // namespace dv::client
