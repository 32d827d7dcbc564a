/*
 * Plays a bundled sound by making a fresh effect for the call, waiting in a coroutine until its
 * status or a timer settles the load, then starting it. A failed load ends in a PlatformException.
 * Playback is not awaited, so the task finishes while the sound may still be heard.
 */
#include "host/media/qt_short_sound_player.h"

#include "app/core/async/completion.h"
#include "app/platform/platform_exception.h"
#include "packages/core/clock/clock_timer.h"

#include <QPointer>
#include <QSoundEffect>
#include <QUrl>

QtShortSoundPlayer::QtShortSoundPlayer(QObject* parent)
    : ShortSoundPlayerPlugin(QString::fromLatin1(kChannel), parent)
{
}

QCoro::Task<> QtShortSoundPlayer::play(QString resourcePath)
{
    // A child of this player, so it can be destroyed during the wait below; the QPointer then
    // reads null.
    QPointer<QSoundEffect> effect = new QSoundEffect(this);
    // Loaded, refused or too slow: whichever comes first settles the wait.
    Completion loaded;
    auto settle = [effect, loaded]() mutable {
        if (!effect)
            return loaded.complete(QStringLiteral("The sound player was released"));
        if (effect->status() == QSoundEffect::Ready)
            loaded.complete();
        else if (effect->status() == QSoundEffect::Error)
            loaded.complete(QStringLiteral("The sound could not be loaded"));
    };
    connect(effect, &QSoundEffect::statusChanged, this, settle);
    ClockTimer::singleShot(kLoadTimeoutMs, effect,
        [loaded]() mutable { loaded.complete(QStringLiteral("The sound did not load in time")); });
    effect->setSource(QUrl(QStringLiteral("qrc") + resourcePath));
    // The status may already be final when setSource returns, so it is checked once directly.
    settle();
    const QString error = co_await loaded;
    if (!error.isEmpty() || !effect) {
        if (effect)
            effect->deleteLater();
        throw PlatformException(QStringLiteral("error"), error);
    }
    // The effect goes once the sound has played, or after a while whatever the output did.
    connect(effect, &QSoundEffect::playingChanged, effect, [effect] {
        // The signal also comes when playing begins; this check keeps the effect until it stops.
        if (effect && !effect->isPlaying())
            effect->deleteLater();
    });
    ClockTimer::singleShot(kMaxSoundMs, effect, [effect] {
        if (effect)
            effect->deleteLater();
    });
    effect->play();
}
