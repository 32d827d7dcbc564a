#pragma once

#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <functional>

class BannedUserScreen;
class QWidget;

// Shows the banned notice in place of the signed-in shell while the ban status says the user is
// banned: the shell is told, so it puts its pages away (no focus, no keys reach them) until
// "Check Again" finds the ban over. "Sign Out" ends the session, forgets the ban status and leaves
// the sign-in screen as the only route; a sign-out that fails is logged and changes nothing on
// screen. A check that fails shows nothing and signs nobody out.
class BanGate : public QObject {
    Q_OBJECT
public:
    // Checks once the shell is first shown; the gate lives as long as the shell. onBannedChanged
    // hears each change between banned and not.
    static BanGate* attach(QWidget* shell, std::function<void(bool banned)> onBannedChanged = {});

    BannedUserScreen* bannedScreen() const;
    bool isBanned() const { return !m_banned.isNull(); }
    // Asks the ban status (forced or not) and covers or uncovers the shell.
    QCoro::Task<> check(bool forceRefresh);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    BanGate(QWidget* shell, std::function<void(bool banned)> onBannedChanged);
    QCoro::Task<> signOut();

    QPointer<QWidget> m_shell;
    QPointer<QWidget> m_banned; // the BannedUserScreen shown
    std::function<void(bool banned)> m_onBannedChanged;
    bool m_checked = false;
};
