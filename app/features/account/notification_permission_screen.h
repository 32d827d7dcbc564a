#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

class AnimationController;
class FilledButton;
class NotificationBackdrop;
class NotificationPermissionController;
class NotificationPreviewBanner;
class QGraphicsOpacityEffect;

// The onboarding step that invites the user to switch on notifications: an animated magenta page
// with a swinging bell, three benefits and a sample notification that drops in from the top.
// "Enable Notifications" asks for the permission; "Skip" and "Maybe Later" decline. Every way out
// leaves the main shell as the only route and records that the page has been seen.
class NotificationPermissionScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kBannerShowMs = 1500;
    static constexpr qint64 kBannerHideMs = 4000;
    static constexpr qint64 kLeaveAfterGrantMs = 1500;
    // The wait before leaving when notifications turn out to be authorised already.
    static constexpr qint64 kLeaveWhenAuthorisedMs = 300;

    explicit NotificationPermissionScreen(bool fromOnboarding, QWidget* parent = nullptr);

    const bool fromOnboarding;

    NotificationPermissionController& controller() const { return *m_controller; }
    bool isLoading() const { return m_loading; }
    bool isBannerVisible() const { return m_bannerVisible; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildContent();
    QCoro::Task<> checkExistingPermissions();
    QCoro::Task<> enableNotifications();
    QCoro::Task<> skipNotifications();
    void showPermissionDeniedDialog();
    void showPreviewNotification();
    void setBannerVisible(bool visible);
    void navigateToMainScreen();
    void applyEntrance();
    void placeOverlays();

    NotificationPermissionController* m_controller;
    NotificationBackdrop* m_backdrop = nullptr;
    NotificationPreviewBanner* m_banner = nullptr;
    QWidget* m_content = nullptr;
    QGraphicsOpacityEffect* m_fade = nullptr;
    FilledButton* m_enable = nullptr;
    AnimationController* m_slideController = nullptr;
    AnimationController* m_fadeController = nullptr;
    bool m_loading = false;
    bool m_bannerVisible = true;
};
