#pragma once

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

class FilledButton;
class QLabel;
class QSpacerItem;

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

// What the desktop room shows over the call while the partner has not come: a person glyph, the
// partner's name and "Waiting for partner...". Clicks go through to the call.
class DesktopRoomPartnerWaitingView : public QWidget {
    Q_OBJECT
public:
    explicit DesktopRoomPartnerWaitingView(QWidget* parent = nullptr);

    // The partner's first name; none shows no name line.
    void setPartnerName(const std::optional<QString>& name);
    QLabel* name() const { return m_name; }
    static QString waitingText();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_glyph;
    QLabel* m_name;
};

// What the desktop room shows when its meeting cannot be held: an error icon, the reason and
// "Go Back", in a column at most the style's width.
class DesktopRoomErrorView : public QWidget {
    Q_OBJECT
public:
    explicit DesktopRoomErrorView(std::function<void()> onBack, QWidget* parent = nullptr);
    // The view over screen whose "Go Back" takes screen's route off its navigator.
    static DesktopRoomErrorView* leavingRoute(QWidget* screen);
    // The page behind the column (the style's error background unless set).
    void setBackground(const QColor& background);
    // The space under the icon and above the button (the style's unless set).
    void setGaps(int iconToText, int textToButton);

    void setMessage(const QString& message);
    QLabel* message() const { return m_message; }
    FilledButton* backButton() const { return m_back; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_column;
    QSpacerItem* m_iconGap;
    QSpacerItem* m_buttonGap;
    QLabel* m_message;
    FilledButton* m_back;
    QColor m_background;
};

// The moderation warning across the call, just below the top bar: a warning icon, the service's
// message and, once there are strikes, "Strike n/max"; orange below two strikes, red from two.
class DesktopRoomStrikeBanner : public QWidget {
    Q_OBJECT
public:
    explicit DesktopRoomStrikeBanner(QWidget* parent = nullptr);

    void setStrike(const QString& message, qint64 strikeCount, qint64 maxStrikes);
    QString message() const;
    // "Strike 2/3", or empty without strikes.
    QString strikeLine() const;
    QColor fill() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_message;
    QLabel* m_strikes;
    qint64 m_strikeCount = 0;
};
