#pragma once

#include "app/core/notices/app_notices.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

// The password reset of an e-mail account without signing in, without its dialog: the user pool
// e-mails a reset code, and the code with a new password (typed twice) sets it. What the dialog
// shows goes out as signals: busy, a code sent (its countdown starts again), a toast, and the end
// of the reset, after which the dialog closes.
class PasswordResetController : public QObject {
    Q_OBJECT
public:
    static constexpr int kCodeLength = 6;

    explicit PasswordResetController(QString email, QObject* parent = nullptr);

    const QString& email() const { return m_email; }
    bool isLoading() const { return m_isLoading; }

    // The first code; when it cannot be sent the reset ends.
    QCoro::Task<> sendResetCode();
    QCoro::Task<> resendCode();
    // Checks, in order, a complete code, a new password and its confirmation (each failure is a
    // warning and sends nothing), then resets the password.
    QCoro::Task<> verifyCodeAndResetPassword(QString code, QString password, QString confirmation);

signals:
    void loadingChanged(bool loading);
    // first: the code asked for as the dialog opened.
    void codeSent(bool first);
    void notice(AppNotices::Kind kind, const QString& text);
    void finished();

private:
    void setLoading(bool loading);

    QString m_email;
    bool m_isLoading = false;
};
