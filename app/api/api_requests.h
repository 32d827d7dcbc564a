#pragma once

#include "app/models/get_chat_history_response_model.h"
#include "app/models/session_over_view_model.h"
#include "app/models/support_and_feedback_response.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// The insight screens' and the support form's requests, made directly rather than through the
// request core: only Content-Type and the bearer token as headers, one attempt, their own
// connectivity check and token re-read. A token that cannot be renewed sends the user to the
// sign-in screen (through the app's notices), every time. No state: every member is static, so a screen may
// create one for its call and drop it.
class ApiRequests {
public:
    // One session's chat history with status "true"; on failure status "false" and a message.
    // Offline: "No Internet Connection" with status "false".
    static QCoro::Task<GetChatHistoryResponseModel> getChatHistory(QString sessionId, QString token);
    // The session's overview; an overview holding only a message when it cannot be had (offline
    // "No Internet Connection", a lost session "Token Expired", an error status the reply's
    // error). Raises when the request fails or the reply cannot be read.
    static QCoro::Task<SessionOverViewModel> getSessionOverview(QString sessionId, QString token);
    // None when offline, the session is lost, the status is not 200 or anything fails.
    static QCoro::Task<std::optional<TalvioScoreData>> getTalvioScore(QString token);
    // The overview with the user's score in place of its own, when the overview came without a
    // message and a user id is stored. Raises as getSessionOverview does.
    static QCoro::Task<SessionOverViewModel> getSessionOverviewWithScore(QString sessionId, QString token);
    // Asks the backend to regenerate the session's summary, then its analytics. True when either
    // was accepted, else when the overview can still be read.
    static QCoro::Task<bool> refreshSessionOverview(QString sessionId, QString token);
    // Sends the user's feedback (with the companion reply's id for a report). Status "true" with
    // the reply's message, "false" with the reason; offline, no status and an empty message.
    static QCoro::Task<SupportAndFeedbackResponse> supportAndFeedback(QString category, QString feedback, QString token,
        QString userId, std::optional<QString> messageId = std::nullopt);

    // True once the clock passes the token's "exp", and for any token whose "exp" cannot be read.
    static bool isTokenExpired(const QString& token);
    // The signed-in session's ID token (stored as the session token), or "" when there is none.
    static QCoro::Task<QString> createNewToken();

private:
    // token while it is valid, else a new one; "" after sending the user to sign-in. An expired
    // token of another account than the held session's goes back as it is.
    static QCoro::Task<QString> usableToken(QString token);
};
