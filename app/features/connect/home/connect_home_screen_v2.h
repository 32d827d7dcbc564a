#pragma once

#include <QPointer>
#include <QWidget>

class ConnectHomeController;
class ConnectHomeOverlay;
class ConnectSelfieCamera;
class ConnectSelfiePreview;
class ConnectVerse;
class Navigator;

// The Connect tab: the user's selfie behind the controls that pick an intention and a way to
// match and start a search. isActive: the shell shows this page now (false when pushed on its
// own). The tab loads the match filters each time it becomes active and holds the camera only
// while it is seen: it lets the camera go when the shell shows another page, when another screen
// or a sheet covers it, when the app goes to the background and when a search takes over.
class ConnectHomeScreenV2 : public QWidget {
    Q_OBJECT
public:
    explicit ConnectHomeScreenV2(bool isActive, QWidget* parent = nullptr);
    ~ConnectHomeScreenV2() override;

    bool isActive;
    // The shell's page changed: this tab is (or is no longer) the one shown.
    void setActive(bool active);
    // A key pressed while the tab is the shell's page; true when the tab used it.
    bool handleGlobalKey(int key);

    ConnectHomeController* controller() const { return m_controller; }
    ConnectSelfieCamera* camera() const { return m_camera; }
    ConnectSelfiePreview* preview() const { return m_preview; }
    ConnectVerse* verse() const { return m_verse; }
    ConnectHomeOverlay* overlay() const { return m_overlay; }
    // Nothing (dialog, sheet, screen) lies above the tab's route.
    bool isRouteCurrent() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool mayRunCamera() const;
    void watchNavigator();
    void onCoverChanged();
    void startCameraIfFree();
    void scheduleFocusRequest();

    ConnectHomeController* m_controller = nullptr;
    ConnectSelfieCamera* m_camera = nullptr;
    ConnectSelfiePreview* m_preview = nullptr;
    ConnectHomeOverlay* m_overlay = nullptr;
    ConnectVerse* m_verse = nullptr;
    QPointer<Navigator> m_navigator;
    bool m_covered = false;
};
