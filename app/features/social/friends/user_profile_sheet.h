#pragma once

#include "app/features/social/friends/friends_style.h"

#include <QWidget>

#include <QCoro/QCoroTask>

class QLabel;
class QPushButton;
class QVBoxLayout;

// A user found by handle, in a sheet from the bottom: whether they are a friend already or a
// request is pending, and otherwise the button that sends them a friend request.
class UserProfileSheet : public QWidget {
    Q_OBJECT
public:
    enum class State { checking, friends, pending, none, sending, sent };

    UserProfileSheet(
        QString userId, QString handle, QString displayName, QString pictureUrl, QWidget* parent = nullptr);

    // Opens the sheet over context's navigator (45 % of its height).
    static UserProfileSheet* show(
        QWidget* context, QString userId, QString handle, QString displayName, QString pictureUrl);

    State state() const;
    QString errorMessage() const { return m_error; }
    QPushButton* actionButton() const { return m_button; }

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
    QLabel* m_hint = nullptr;
    QLabel* m_errorLabel = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_button = nullptr;
};
