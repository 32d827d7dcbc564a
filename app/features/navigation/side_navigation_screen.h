#pragma once

#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class CircularProgressIndicator;
class NavigationController;
class NavigationMenuList;
class QScrollArea;

// The side menu: a full-height magenta panel that host screens show as their end drawer, with a
// back button, the title "Menu" and the account entries (upgrade, edit profile, settings,
// support, terms and privacy). While it lives it refreshes the caches other screens read: the
// user's name and record, past sessions, streak and intake progress.
class SideNavigationScreen : public QWidget {
    Q_OBJECT
public:
    explicit SideNavigationScreen(QWidget* parent = nullptr);
    ~SideNavigationScreen() override;

    NavigationController& controller() const { return *m_controller; }
    NavigationMenuList& menuList() const { return *m_menuList; }
    // Whether the busy ring stands in place of the entries.
    bool isShowingLoading() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void onStateChanged();
    // "Upgrade to Premium" is listed while the paid plans are on and the user is not premium
    // (unknown counts as not premium).
    bool showsUpgrade() const;
    void rebuildEntries();
    QCoro::Task<> upgradeToPremium();
    void closePanel();

    NavigationController* m_controller;
    CircularProgressIndicator* m_loading;
    QScrollArea* m_entries;
    NavigationMenuList* m_menuList;
    std::optional<bool> m_listedUpgrade;
};
