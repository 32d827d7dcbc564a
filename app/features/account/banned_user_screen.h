#pragma once

#include "app/models/ban_status.h"

#include <QWidget>

#include <functional>

class FilledButton;

// The notice shown in place of the signed-in shell while the account or the device is banned:
// what kind of suspension applies, how long a temporary one still runs, why accounts are
// suspended and how to appeal. The user leaves it only through "Check Again" (temporary bans)
// or "Sign Out".
class BannedUserScreen : public QWidget {
    Q_OBJECT
public:
    BannedUserScreen(BanStatus banStatus, std::function<void()> onCheckAgain, std::function<void()> onSignOut,
        QWidget* parent = nullptr);

    const BanStatus& banStatus() const { return m_banStatus; }

    static QString titleFor(const BanStatus& status);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* buildButtons();
    void showAppealDialog();

    BanStatus m_banStatus;
    std::function<void()> m_onCheckAgain;
    std::function<void()> m_onSignOut;
};
