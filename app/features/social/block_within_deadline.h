#pragma once

#include "app/core/session/user_session.h"
#include "app/features/social/within_deadline.h"
#include "app/services/api/user_api_service.h"

#include <memory>
#include <optional>

// Blocks userId for the signed-in user: none without a session, or when no answer came within ms
// (the request goes on and its late answer is dropped).
inline QCoro::Task<std::optional<ApiResponse<Json>>> blockUserWithinDeadline(QString userId, qint64 ms)
{
    const std::optional<QString> token = co_await UserSession::instance().token();
    const std::optional<QString> ownId = co_await UserSession::instance().userId();
    if (!token || token->isEmpty() || !ownId || ownId->isEmpty())
        co_return std::nullopt;
    const auto users = std::make_shared<UserApiService>();
    co_return co_await withinDeadline(users->blockUser(std::move(userId), *token, *ownId), ms, users);
}
