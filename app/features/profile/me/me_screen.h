#pragma once

#include "app/features/profile/me/me_controller.h"

#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>

class CircularProgressIndicator;
class MeCoinSection;
class MeHeroCard;
class MeMenuItem;
class QAbstractButton;
class QScrollArea;

// The signed-in user's own page, the shell's last: the hero card with the photo, name and
// counters, the activity rows (friend requests, party invites, match history), the coin figures,
// the settings rows and the sign-out. It shows what is kept here at once and then what the
// backend says, step by step. onBack leaves it for the page shown before.
class MeScreen : public QWidget {
    Q_OBJECT
public:
    explicit MeScreen(std::function<void()> onBack, QWidget* parent = nullptr);
    // The page over the given figures, loading nothing (for the gallery).
    static MeScreen* preview(const MeController::Preview& figures);

    const std::function<void()> onBack;

    MeController& controller() const { return *m_controller; }
    MeHeroCard* heroCard() const { return m_hero; }
    MeCoinSection* coinSection() const { return m_coins; }
    // The row titled title, or none.
    MeMenuItem* row(const QString& title) const;
    QAbstractButton* signOutButton() const { return m_signOut; }
    bool showsSpinner() const;

    // The page's own steps, as its controls run them.
    QCoro::Task<> showGetCoinsModal();
    QCoro::Task<> showSignOutDialog();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    MeScreen(std::function<void()> onBack, bool live);

    void render();
    // The hero card follows the window's height, not the page's under the shell's header.
    void fitHero();
    void trackAndNavigate(const QString& item, std::function<void()> navigate);
    QCoro::Task<> openProfileEdit();
    QCoro::Task<> openFriendRequests();
    QCoro::Task<> openPaywall();
    QCoro::Task<> handleSignOut();
    void push(QWidget* screen);

    MeController* m_controller;
    QWidget* m_body = nullptr;
    CircularProgressIndicator* m_spinner = nullptr;
    QScrollArea* m_scroll = nullptr;
    MeHeroCard* m_hero = nullptr;
    MeCoinSection* m_coins = nullptr;
    MeMenuItem* m_requests = nullptr;
    QList<MeMenuItem*> m_rows;
    QAbstractButton* m_signOut = nullptr;
};
