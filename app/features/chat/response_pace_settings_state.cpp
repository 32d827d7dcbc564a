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
{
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
    m_paceLevel = storedLevel();
    emit changed();
    const std::optional<QString> token = co_await UserSession::instance().token();
    if (!self)
        co_return;
    m_authToken = token.value_or(QString());
    const std::optional<int> fromBackend = co_await ResponsePaceService::getPaceLevel(m_authToken);
    if (!self)
        co_return;
    if (fromBackend && ResponsePaceLevel::isValid(*fromBackend)) {
        m_paceLevel = *fromBackend;
        try {
            Preferences::instance().setInt(QString::fromLatin1(ResponsePaceLevel::kStorageKey), m_paceLevel);
        } catch (...) {
            qDebug().noquote() << "[ResponsePace] Storing the level failed: " + exceptionText(std::current_exception());
        }
    }
    emit changed();
}

QCoro::Task<> ResponsePaceSettingsState::save(double sliderValue)
{
    QPointer<ResponsePaceSettingsState> self(this);
    const int level
        = static_cast<int>(std::lround(std::isfinite(sliderValue) ? std::clamp(sliderValue, 0.0, 3.0) : 0.0));
    m_paceLevel = level;
    m_isSaving = true;
    m_saveFailed = false;
    emit changed();
    const bool saved = co_await ResponsePaceService::savePaceLevel(level, m_authToken);
    if (saved) {
        try {
            Preferences::instance().setInt(QString::fromLatin1(ResponsePaceLevel::kStorageKey), level);
        } catch (...) {
            qDebug().noquote() << "[ResponsePace] Storing the level failed: " + exceptionText(std::current_exception());
        }
    }
    if (!self)
        co_return;
    m_isSaving = false;
    m_saveFailed = !saved;
    emit changed();
}
