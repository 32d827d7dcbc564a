#pragma once

#include "app/core/notices/app_notices.h"
#include "app/platform/auth_results.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// The sign-in screen's steps, without its views: the session check as the screen opens (and the
// restore of a live session's credentials), the Google or Apple sign-in through the hosted pages,
// and the completion of every sign-in: the onboarding check, the user's names, the backend record
// of a new social user, a pending invite and the terms' acceptance.
//
// Each step answers what the screen does next: stay, or hand over to the post-sign-in gate, which
// the screen runs before it ends the busy state with setLoading(false). Busy changes and the
// error toast go out as signals; failures of the hosted page go to AppNotices.
class SignInController : public QObject {
    Q_OBJECT
public:
    enum class Next { stay, handOver };

    // A new sign-in on macOS starts from a clean client after this pause.
    static constexpr qint64 kSignOutPauseMs = 300;
    static constexpr int kUserRecordAttempts = 2;
    static constexpr qint64 kUserRecordRetryDelayMs = 2000;

    explicit SignInController(QObject* parent = nullptr);

    bool isLoading() const { return m_loading; }
    void setLoading(bool loading);

    // With a live session: the stored credentials go on through the completion; missing ones are
    // taken from the session (a failed restore signs out). Never raises.
    QCoro::Task<Next> checkAuthStatus();
    // Nothing while another sign-in runs. Never raises.
    QCoro::Task<Next> handleSocialSignIn(AuthProvider provider);
    // checkAndNavigateUser for an e-mail sign-in, with what escapes it only logged.
    QCoro::Task<Next> completeSignIn();
    // Completes a sign-in with the stored user id and token; stays (and ends the busy state) without
    // them. Raises what escapes those steps.
    QCoro::Task<Next> checkAndNavigateUser(bool isSocialSignIn = false, bool isExistingUser = false,
        std::optional<QString> firstName = std::nullopt, std::optional<QString> lastName = std::nullopt,
        QString nameSource = QStringLiteral("default"));
    // The hidden developer login of development builds: stores the development session; false
    // when it did not.
    QCoro::Task<bool> signInAsDeveloper();

    // Whether the user answered the intake questions; false on any failure.
    static QCoro::Task<bool> checkIfUserHasSeenOnboarding(QString userId);

signals:
    void loadingChanged(bool loading);
    void notice(AppNotices::Kind kind, const QString& text);

private:
    // The account's own names, from its user record, where the header reads them; none when the
    // record cannot be read.
    static QCoro::Task<> storeRecordNames(QString userId, QString token);
    // Two attempts, 2 s apart; after both fail the record is left to the inbox to create.
    static QCoro::Task<> createUserRecord(QString firstName, QString lastName, QString token, QString userId);
    // Every sign-in here accepts the terms, as the initial view's legal line says.
    static Next acceptTermsAndHandOver();

    bool m_loading = false;
};
