#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>

// What the app's services and request core have to tell the user, without showing it
// themselves: they post here, and the app (app/main) connects these signals to the navigator,
// the toasts and the snack bars. Services never hold a widget.
class AppNotices : public QObject {
    Q_OBJECT
public:
    // How a notice shows: Plain as a floating snack bar; the others as the toast of that style
    // (its icon and colour) for 3 s.
    enum class Kind { Plain, Info, Success, Warning, Error };
    Q_ENUM(Kind)

    // The look and time of a Plain notice's snack bar; the defaults are the app's plain one,
    // shown for 2 s after any snack bar still waiting.
    struct SnackBar {
        enum class Icon { none, checkMark, error, noNetwork };
        enum class Panel { standard, error, warning };
        Icon icon = Icon::none;
        Panel panel = Panel::standard;
        qint64 durationMs = 2000;
        // The snack bar on screen goes at once.
        bool hidesCurrent = false;
        // A "Dismiss" action; the snack bar then stays until it is taken.
        bool dismissAction = false;

        bool operator==(const SnackBar&) const = default;
    };

    static AppNotices& instance();

    void post(const QString& text, Kind kind = Kind::Plain);
    // A Plain notice in a snack bar of its own look.
    void postSnackBar(const QString& text, const SnackBar& snackBar);

    // The session is lost for good: the user must sign in again. Sent every time it is called.
    void reportSessionLost();
    // The same, once: false, and nothing sent, while an earlier redirect is still on its way.
    // The sign-in screen ends the redirect when it opens.
    bool beginAuthRedirect();
    bool isAuthRedirectInProgress() const { return m_authRedirectInProgress; }
    void endAuthRedirect() { m_authRedirectInProgress = false; }

signals:
    // snackBar is the look of a Plain notice; a toast has none of its own.
    void notice(AppNotices::Kind kind, const QString& text, const AppNotices::SnackBar& snackBar);
    // The app answers by replacing the navigation stack with the sign-in screen.
    void sessionLost();

private:
    AppNotices() = default;

    bool m_authRedirectInProgress = false;
};

Q_DECLARE_METATYPE(AppNotices::SnackBar)
