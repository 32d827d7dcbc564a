#pragma once

#include "app/features/history/history_style.h"

#include <QAbstractButton>
#include <QImage>
#include <QStringList>
#include <QWidget>

// The partner's round picture in a ring: green while friends, brand otherwise.
class PartnerAvatar : public QWidget {
    Q_OBJECT
public:
    PartnerAvatar(const QString& avatarUrl, QWidget* parent = nullptr);
    void setFriend(bool isFriend);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    HistoryStyle m_style;
    QImage m_picture;
    bool m_isFriend = false;
};

// The friend action: "Friends" (green), "Request Pending" (orange), both inert, or the gradient
// "Add as Friend - $5" button.
class FriendActionButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Mode { friends, pending, add };
    explicit FriendActionButton(QWidget* parent = nullptr);
    void setMode(Mode mode);
    Mode mode() const { return m_mode; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    HistoryStyle m_style;
    Mode m_mode = Mode::add;
};

// Tabs side by side; the selected one sits on a brand-gradient pill.
class PillTabBar : public QWidget {
    Q_OBJECT
public:
    PillTabBar(QStringList labels, QWidget* parent = nullptr);
    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);
    QRect tabRect(int index) const;
    QSize sizeHint() const override;

signals:
    void currentChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    HistoryStyle m_style;
    QStringList m_labels;
    int m_current = 0;
};

// A round icon button of the header (back, more).
class SessionHeaderButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Icon { back, more };
    SessionHeaderButton(Icon icon, const QString& accessibleName, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Icon m_icon;
    QColor m_color;
};

// The sheet of the "more" button: "Report" and "Block" rows in light red; a row closes the sheet
// with its name.
class SessionOverflowSheet : public QWidget {
    Q_OBJECT
public:
    explicit SessionOverflowSheet(QWidget* parent = nullptr);

signals:
    void picked(const QString& action);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A centred brand spinner that no tap dismisses, shown while a request runs.
QWidget* makeBrandLoadingDialog();

// A snack bar of 4 s over context's messenger, or a log line "[History] ..." without one.
void showHistorySnackBar(QWidget* context, const QString& message, const QColor& background);
