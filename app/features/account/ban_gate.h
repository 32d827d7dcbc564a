#pragma once

#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

class BannedUserScreen;
class QWidget;

// Shows the banned notice in place of the signed-in shell while the ban status says the user is
// banned: the shell's pages stay underneath, covered, until "Check Again" finds the ban over.
// "Sign Out" ends the session, forgets the ban status and leaves the sign-in screen as the only
// route. A check that fails shows nothing and signs nobody out.
class BanGate : public QObject {
    Q_OBJECT
public:
    // Checks once the shell is first shown; the gate lives as long as the shell.
    static BanGate* attach(QWidget* shell);

    BannedUserScreen* bannedScreen() const;
    // Asks the ban status (forced or not) and covers or uncovers the shell.
    QCoro::Task<> check(bool forceRefresh);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit BanGate(QWidget* shell);
    QCoro::Task<> signOut();

    QPointer<QWidget> m_shell;
    QPointer<QWidget> m_banned; // the BannedUserScreen shown
    bool m_checked = false;
};
