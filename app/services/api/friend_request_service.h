#pragma once

#include "app/api/base_api_service.h"
#include "app/models/friend_request.h"
#include "app/models/friend_requests_response.h"
#include "app/models/friends_list_response.h"

#include <optional>

// Friends and paid friend requests on the backend. One instance for the app; every call takes the
// caller's session token last, answers an ApiResponse and never raises.
class FriendRequestService : public BaseApiService {
public:
    static constexpr qint64 kSendTimeoutMs = 30'000;
    // A send that timed out, lost its connection or got an answer that cannot be read.
    static constexpr auto kSendFailedText = "An error occurred. Please try again.";

    static FriendRequestService& instance();

    QCoro::Task<ApiResponse<FriendsListResponse>> getFriends(QString token);
    QCoro::Task<ApiResponse<FriendRequestsResponse>> getPendingRequests(QString token);
    // The status of the request between the user and userId; success without data when the
    // answer names none.
    QCoro::Task<ApiResponse<FriendRequestStatus>> getRequestStatus(QString userId, QString token);
    QCoro::Task<ApiResponse<FriendRequest>> acceptRequest(QString requestId, QString token);
    QCoro::Task<ApiResponse<FriendRequest>> declineRequest(QString requestId, QString token);
    QCoro::Task<ApiResponse<FriendRequest>> cancelRequest(QString requestId, QString token);
    // True only when the answer's "success" is the boolean true.
    QCoro::Task<ApiResponse<bool>> removeFriend(QString userId, QString token);
    // One attempt of at most 30 s, never retried: the request costs money, and one whose answer
    // was lost may have gone through. source names the screen it was made on ("results_screen",
    // "handle_search", "contacts_import"). Refusals give the weekly-limit text, "Too many
    // requests. Please try again later.", the answer's error or "Error <status>"; an answer that
    // was lost or cannot be read gives kSendFailedText.
    QCoro::Task<ApiResponse<FriendRequest>> sendRequest(
        QString toUserId, QString token, std::optional<QString> source = std::nullopt);

private:
    FriendRequestService() = default;
};
