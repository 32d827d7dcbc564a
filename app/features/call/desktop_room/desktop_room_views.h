#pragma once

#include <QWidget>

#include <functional>

class FilledButton;
class QLabel;

// What the desktop room shows while its meeting is joined: a spinner and two lines on the dark
// call background, over the page that loads beneath it.
class DesktopRoomConnectingView : public QWidget {
    Q_OBJECT
public:
    explicit DesktopRoomConnectingView(QWidget* parent = nullptr);

    static QString title();
    static QString hint();

protected:
    void paintEvent(QPaintEvent* event) override;
};

// What the desktop room shows when its meeting cannot be held: an error icon, the reason and
// "Go Back", in a column at most the style's width.
class DesktopRoomErrorView : public QWidget {
    Q_OBJECT
public:
    explicit DesktopRoomErrorView(std::function<void()> onBack, QWidget* parent = nullptr);

    void setMessage(const QString& message);
    QLabel* message() const { return m_message; }
    FilledButton* backButton() const { return m_back; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_column;
    QLabel* m_message;
    FilledButton* m_back;
};
