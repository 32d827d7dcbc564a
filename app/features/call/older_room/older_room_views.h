#pragma once

#include <QWidget>

// The older room's joining page: a white spinner above "Joining video chat...".
class OlderRoomLoadingView : public QWidget {
    Q_OBJECT
public:
    explicit OlderRoomLoadingView(QWidget* parent = nullptr);
    static QString text() { return QStringLiteral("Joining video chat..."); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Black with a large camera-off icon and "Not connected", while the meeting is not connected.
class OlderRoomNotConnectedView : public QWidget {
    Q_OBJECT
public:
    explicit OlderRoomNotConnectedView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The top-right pill with a people icon and how many others are in the call.
class OlderRoomCountPill : public QWidget {
    Q_OBJECT
public:
    explicit OlderRoomCountPill(QWidget* parent = nullptr);
    void setCount(int count);
    int count() const { return m_count; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_count = 0;
};
