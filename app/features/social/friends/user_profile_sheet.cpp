#include "app/features/social/friends/user_profile_sheet.h"

#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/core/navigation/navigator.h"
#include "app/core/session/user_session.h"
#include "app/features/social/friends/friend_avatar.h"
#include "app/features/social/friends/friend_rows.h"
#include "app/services/api/friend_request_service.h"
#include "packages/design_system/foundation/brand_colors.h"

#include <QDebug>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

UserProfileSheet::UserProfileSheet(
    QString userId, QString handle, QString displayName, QString pictureUrl, QWidget* parent)
    : QWidget(parent)
    , m_userId(std::move(userId))
    , m_handle(std::move(handle))
{
    setObjectName(QStringLiteral("UserProfileSheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 12, 24, 24);
    column->setSpacing(8);
    auto* grip = new QWidget(this);
    grip->setFixedSize(40, 4);
    grip->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(cssColor(m_style.handle)));
    column->addWidget(grip, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    column->addWidget(
        new FriendAvatar(m_style, 96, pictureUrl, friendAvatarLetter(displayName), this), 0, Qt::AlignHCenter);
    QLabel* name = FriendRows::label(m_style.sheetName, displayName, this);
    name->setAlignment(Qt::AlignCenter);
    column->addWidget(name);
    QLabel* handleLabel = FriendRows::label(m_style.secondary, QStringLiteral("@") + m_handle, this);
    handleLabel->setAlignment(Qt::AlignCenter);
    column->addWidget(handleLabel);
    m_hint = FriendRows::label(
        m_style.empty, QStringLiteral("Add them to your contacts to chat\nand video call anytime."), this);
    m_hint->setAlignment(Qt::AlignCenter);
    column->addWidget(m_hint);
    column->addStretch();
    TextStyle errorStyle = m_style.secondary;
    errorStyle.color = m_style.danger;
    m_errorLabel = FriendRows::label(errorStyle, {}, this);
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setWordWrap(true);
    column->addWidget(m_errorLabel);
    m_status = FriendRows::label(m_style.name, {}, this);
    m_status->setAlignment(Qt::AlignCenter);
    column->addWidget(m_status);
    m_button = new QPushButton(this);
    m_button->setFixedHeight(m_style.buttonHeight);
    m_button->setFont(m_style.button.font());
    m_button->setCursor(Qt::PointingHandCursor);
    connect(m_button, &QPushButton::clicked, this, [this] {
        if (m_isFriend)
            close();
        else
            sendFriendRequest();
    });
    column->addWidget(m_button);
    refresh();
    checkFriendshipStatus();
}

UserProfileSheet* UserProfileSheet::show(
    QWidget* context, QString userId, QString handle, QString displayName, QString pictureUrl)
{
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        return nullptr;
    auto* sheet
        = new UserProfileSheet(std::move(userId), std::move(handle), std::move(displayName), std::move(pictureUrl));
    sheet->setFixedHeight(std::max(430, int(navigator->height() * 0.45)));
    navigator->pushPopup(sheet, PopupRouteOptions { .placement = PopupRouteOptions::Placement::bottomSheet });
    return sheet;
}

UserProfileSheet::State UserProfileSheet::state() const
{
    if (m_isChecking)
        return State::checking;
    if (m_isFriend)
        return State::friends;
    if (m_requestPending)
        return State::pending;
    if (m_isSending)
        return State::sending;
    return m_requestSent ? State::sent : State::none;
}

QCoro::Task<> UserProfileSheet::checkFriendshipStatus()
{
    QPointer<UserProfileSheet> self(this);
    const std::optional<QString> token = co_await UserSession::instance().token();
    if (!self)
        co_return;
    if (token && !token->isEmpty()) {
        const ApiResponse<FriendsListResponse> friends = co_await FriendRequestService::instance().getFriends(*token);
        if (!self)
            co_return;
        if (friends.success() && friends.data()) {
            for (const FriendInfo& friendInfo : friends.data()->friends)
                m_isFriend = m_isFriend || friendInfo.userId == m_userId;
        }
        if (!m_isFriend) {
            const ApiResponse<FriendRequestStatus> status
                = co_await FriendRequestService::instance().getRequestStatus(m_userId, *token);
            if (!self)
                co_return;
            if (status.success() && status.data()) {
                m_requestPending = *status.data() == FriendRequestStatus::pending;
                m_isFriend = *status.data() == FriendRequestStatus::accepted;
            } else if (!status.success()) {
                qDebug().noquote() << "Error checking friendship status: " + status.error().value_or(QString());
            }
        }
    }
    m_isChecking = false;
    refresh();
}

QCoro::Task<> UserProfileSheet::sendFriendRequest()
{
    if (m_isSending || m_requestSent)
        co_return;
    QPointer<UserProfileSheet> self(this);
    m_isSending = true;
    m_error.clear();
    refresh();
    const std::optional<QString> token = co_await UserSession::instance().token();
    if (!self)
        co_return;
    if (!token || token->isEmpty()) {
        m_error = QStringLiteral("An error occurred. Please try again.");
        m_isSending = false;
        refresh();
        co_return;
    }
    const ApiResponse<FriendRequest> sent
        = co_await FriendRequestService::instance().sendRequest(m_userId, *token, QStringLiteral("handle_search"));
    if (!self)
        co_return;
    m_isSending = false;
    if (sent.success()) {
        m_requestSent = true;
        MixpanelAnalyticsService::instance().track(QStringLiteral("friend_request_sent_via_handle_search"),
            QVariantMap { { QStringLiteral("to_user_id"), m_userId }, { QStringLiteral("handle"), m_handle } });
    } else {
        m_error = sent.error().value_or(QStringLiteral("Failed to send friend request"));
    }
    refresh();
}

void UserProfileSheet::refresh()
{
    const State now = state();
    m_hint->setVisible(now == State::none || now == State::sending || now == State::sent);
    m_errorLabel->setText(m_error);
    m_errorLabel->setVisible(!m_error.isEmpty());
    QColor statusColour = m_style.success;
    QString status;
    QString button;
    QColor fill = m_style.brand;
    bool enabled = true;
    switch (now) {
    case State::checking:
        button = QStringLiteral("Checking...");
        fill = m_style.muted;
        enabled = false;
        break;
    case State::friends:
        status = QStringLiteral("✓ Already Friends");
        button = QStringLiteral("Send Message");
        break;
    case State::pending:
        status = QStringLiteral("⌛ Friend Request Pending");
        statusColour = m_style.urgent;
        break;
    case State::sending:
        button = QStringLiteral("Sending...");
        fill = m_style.muted;
        enabled = false;
        break;
    case State::sent:
        button = QStringLiteral("✓ Request Sent");
        fill = m_style.success;
        enabled = false;
        break;
    case State::none:
        button = QStringLiteral("Send Friend Request");
        break;
    }
    TextStyle statusStyle = m_style.name;
    statusStyle.color = statusColour;
    m_status->setText(status);
    m_status->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(cssColor(statusColour)));
    m_status->setVisible(!status.isEmpty());
    m_button->setVisible(!button.isEmpty());
    m_button->setText(button);
    m_button->setEnabled(enabled);
    m_button->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: %3px; }")
            .arg(cssColor(m_style.onBrand), cssColor(fill))
            .arg(m_style.buttonHeight / 2));
}

void UserProfileSheet::close()
{
    if (Navigator* navigator = Navigator::of(this))
        navigator->removeRoute(this);
}

void UserProfileSheet::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    const QRectF box = QRectF(rect()).adjusted(0, 0, 0, 24);
    shape.addRoundedRect(box, 24, 24);
    p.fillPath(shape, m_style.sheet);
}
