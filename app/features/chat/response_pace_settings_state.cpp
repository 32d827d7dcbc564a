/*
 * Keeps three values in step: the level shown, the level the backend last accepted and the level
 * the latest move asks for. load() fills the first two and keeps the token that save() sends
 * along. save() runs one sending loop at a time; moves made meanwhile only change the shared
 * wanted level, which the loop reads again after each reply. Both coroutines can outlive the
 * object, so they check a QPointer after a co_await before they touch members.
 */
#include "app/features/chat/response_pace_settings_state.h"

#include "app/core/session/user_session.h"
#include "app/features/chat/response_pace_level.h"
#include "app/services/api/response_pace_service.h"
#include "app/utils/exception_text.h"
#include "app/utils/preferences.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

ResponsePaceSettingsState::ResponsePaceSettingsState(QObject* parent)
    : QObject(parent)
    , m_paceLevel(ResponsePaceLevel::kDefaultLevel)
    , m_savedLevel(ResponsePaceLevel::kDefaultLevel)
    , m_wantedLevel(std::make_shared<int>(ResponsePaceLevel::kDefaultLevel))
{
}

QString ResponsePaceSettingsState::failureText() const
{
    if (!m_saveFailed)
        return {};
    return QStringLiteral("Couldn't save that pace. It stays at %1.").arg(ResponsePaceLevel::of(m_savedLevel).name);
}

int ResponsePaceSettingsState::storedLevel()
{
    try {
        const std::optional<qint64> stored
            = Preferences::instance().getInt(QString::fromLatin1(ResponsePaceLevel::kStorageKey));
        if (stored && ResponsePaceLevel::isValid(static_cast<int>(*stored)))
            return static_cast<int>(*stored);
    } catch (...) {
        qDebug().noquote() << "[ResponsePace] Stored level unreadable: " + exceptionText(std::current_exception());
    }
    return ResponsePaceLevel::kDefaultLevel;
}

QCoro::Task<> ResponsePaceSettingsState::load()
{
    QPointer<ResponsePaceSettingsState> self(this);
    try {
        const std::optional<QString> token = co_await UserSession::instance().token();
        if (!self)
            co_return;
        m_authToken = token.value_or(QString());
        const std::optional<int> fromBackend = co_await ResponsePaceService::getPaceLevel(m_authToken);
        // A move made while loading wins over what the backend had.
        if (!self || m_moved)
            co_return;
        // No answer, an error or another value: the default, stored as the local copy too.
        m_paceLevel
            = fromBackend && ResponsePaceLevel::isValid(*fromBackend) ? *fromBackend : ResponsePaceLevel::kDefaultLevel;
        m_savedLevel = m_paceLevel;
        emit changed();
        Preferences::instance().setInt(QString::fromLatin1(ResponsePaceLevel::kStorageKey), m_paceLevel);
    } catch (...) {
        qDebug().noquote() << "[ResponsePace] Loading the level failed: " + exceptionText(std::current_exception());
        if (!self || m_moved)
            co_return;
        m_paceLevel = storedLevel();
        m_savedLevel = m_paceLevel;
        emit changed();
    }
}

QCoro::Task<> ResponsePaceSettingsState::save(double sliderValue)
{
    QPointer<ResponsePaceSettingsState> self(this);
    // NaN and infinities become 0 first, since lround() has no defined result for them. Otherwise
    // 1.5 gives 2, 2.4 gives 2 and 7.0 is clamped to 3.
    const int level
        = static_cast<int>(std::lround(std::isfinite(sliderValue) ? std::clamp(sliderValue, 0.0, 3.0) : 0.0));
    // Set before the first co_await, so a load() still waiting drops its answer instead of
    // overwriting this move.
    m_moved = true;
    m_paceLevel = level;
    *m_wantedLevel = level;
    m_saveFailed = false;
    // A save on its way sends this level once it is back.
    if (m_isSaving) {
        emit changed();
        co_return;
    }
    m_isSaving = true;
    emit changed();
    // Shared, so the last level chosen still goes out when the screen closes meanwhile.
    const std::shared_ptr<int> wanted = m_wantedLevel;
    const QString token = m_authToken;
    bool saved = false;
    int sent = level;
    // With 1 on its way and moves to 3 and then 2, the reply finds *wanted at 2 and sent at 1, so
    // 2 goes out next and 3 is never sent.
    do {
        sent = *wanted;
        saved = co_await ResponsePaceService::savePaceLevel(sent, token);
        if (saved) {
            // Has its own try, so a failed local write leaves saved true: the backend did accept
            // the level.
            try {
                Preferences::instance().setInt(QString::fromLatin1(ResponsePaceLevel::kStorageKey), sent);
            } catch (...) {
                qDebug().noquote() << "[ResponsePace] Storing the level failed: "
                        + exceptionText(std::current_exception());
            }
            if (self)
                m_savedLevel = sent;
        }
    } while (*wanted != sent);
    if (!self)
        co_return;
    m_isSaving = false;
    // saved tells of the last round only. If 1 was accepted and 3 then refused, m_savedLevel is 1
    // and the shown and wanted levels both return to it.
    if (!saved) {
        m_saveFailed = true;
        m_paceLevel = m_savedLevel;
        *m_wantedLevel = m_savedLevel;
    }
    emit changed();
}
