#pragma once

#include <QObject>
#include <QString>

// What the app's services and request core have to tell the user, without showing it
// themselves: they post here, and the app (app/main) connects these signals to the navigator
// and the snack bars. Services never hold a widget.
class AppNotices : public QObject {
    Q_OBJECT
public:
    enum class Kind { Info, Success, Warning, Error };
    Q_ENUM(Kind)

    static AppNotices& instance();

    // A short message for the user (the app shows it as a floating snack bar for 2 s).
    void post(const QString& text, Kind kind = Kind::Info);

    // The session is lost for good: the user must sign in again. Sent every time it is called.
    void reportSessionLost();
    // The same, once: false, and nothing sent, while an earlier redirect is still on its way.
    // The sign-in screen ends the redirect when it opens.
    bool beginAuthRedirect();
    bool isAuthRedirectInProgress() const { return m_authRedirectInProgress; }
    void endAuthRedirect() { m_authRedirectInProgress = false; }

signals:
    void notice(AppNotices::Kind kind, const QString& text);
    // The app answers by replacing the navigation stack with the sign-in screen.
    void sessionLost();

private:
    AppNotices() = default;

    bool m_authRedirectInProgress = false;
};
