#pragma once

#include <QMainWindow>

class AppView;

// The main window. awakeFromNib installs the app's view as the window's content and registers
// the platform plugins before the app runs.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 400;
    static constexpr int kMinimumHeight = 400;

    explicit MainWindow(QWidget* parent = nullptr);

    void awakeFromNib();
    // Shows the window in front of the others, restored if it was minimised.
    void bringToFront();

    AppView* appView() const { return m_appView; }

private:
    AppView* m_appView = nullptr;
};
