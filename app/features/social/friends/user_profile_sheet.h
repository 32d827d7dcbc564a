#pragma once

#include "app/features/social/friends/friends_style.h"

#include <QWidget>

#include <QCoro/QCoroTask>

class CircularProgressIndicator;
class MaterialIconView;
class QLabel;
class QPushButton;
class QScrollArea;

// A user found by handle, in a sheet from the bottom: whether they are a friend already or a
// request is pending, and otherwise the button that sends them a friend request. The sheet takes
// 45 % of the window's height, more when its content needs it, and never more than the window:
// what does not fit scrolls.
class UserProfileSheet : public QWidget {
    Q_OBJECT
public:
    enum class State { checking, friends, pending, none, sending, sent };

    UserProfileSheet(
        QString userId, QString handle, QString displayName, QString pictureUrl, QWidget* parent = nullptr);

    // Opens the sheet over context's navigator.
    static UserProfileSheet* show(
        QWidget* context, QString userId, QString handle, QString displayName, QString pictureUrl);

    State state() const;
    QString errorMessage() const { return m_error; }
    QPushButton* actionButton() const { return m_button; }
    // The line beside the status icon ("Already Friends", "Friend Request Pending"); empty when none.
    QString statusText() const;
    // Whether a spinner shows: the check while it runs, the send inside the button.
    bool isSpinnerShown() const;
    QScrollArea* scrollArea() const { return m_scroll; }

    QSize sizeHint() const override;

    QCoro::Task<> checkFriendshipStatus();
    QCoro::Task<> sendFriendRequest();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void close();

    FriendsStyle m_style = FriendsStyle::current();
    QString m_userId;
    QString m_handle;
    bool m_isChecking = true;
    bool m_isFriend = false;
    bool m_requestPending = false;
    bool m_isSending = false;
    bool m_requestSent = false;
    QString m_error;
    QWidget* m_content = nullptr;
    QScrollArea* m_scroll = nullptr;
    QLabel* m_hint = nullptr;
    QLabel* m_errorLabel = nullptr;
    CircularProgressIndicator* m_checking = nullptr;
    QWidget* m_statusRow = nullptr;
    MaterialIconView* m_friendMark = nullptr;
    QWidget* m_pendingMark = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_button = nullptr;
    CircularProgressIndicator* m_sending = nullptr;
};
