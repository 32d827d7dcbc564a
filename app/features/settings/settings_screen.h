#pragma once

#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>

class AnimationController;
class QScrollArea;
class QVBoxLayout;

// The settings list: titled glass cards whose rows each open one setting page (or the Play Store's
// subscription page in the browser), tracking "settings_navigation" before they do. The list fades and
// slides in over 400 ms; the Developer card joins it after the first frame, in development
// builds only.
class SettingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit SettingsScreen(QWidget* parent = nullptr);
    ~SettingsScreen() override;

    bool showsDeveloperSection() const { return m_showDeveloperSection; }
    AnimationController* entryController() const { return m_entryController; }
    // The list's current entry offset, in pixels below its place.
    int entryOffset() const;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void checkDeveloperMode();
    void buildCards();
    void placeList();
    void trackAndNavigate(const QString& settingItem, const QString& destination, std::function<QWidget*()> page);
    // The Play Store's subscription page in the browser, or a snack bar when none can open it.
    QCoro::Task<> openSubscriptionManagement();

    bool m_showDeveloperSection = false;
    bool m_entryStarted = false;
    AnimationController* m_entryController;
    QWidget* m_header;
    QWidget* m_listHolder;
    QScrollArea* m_list;
    QWidget* m_cards = nullptr;
};
