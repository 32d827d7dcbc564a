/*
 * Shows a found user in a bottom sheet and lets the viewer send a friend request. The constructor
 * builds the widgets once and starts checkFriendshipStatus(); from then on the two coroutines set
 * flags and m_error, and refresh() turns these into what is visible. state() ranks the flags into
 * a single State, so a changed flag shows only after refresh(). Both coroutines can outlive the
 * sheet, so each wait is followed by a test that it still exists before a member is touched.
 */
#include "app/features/social/friends/user_profile_sheet.h"

#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/core/navigation/navigator.h"
#include "app/core/session/user_session.h"
#include "app/features/social/friends/friend_avatar.h"
#include "app/features/social/friends/friend_rows.h"
#include "app/services/api/friend_request_service.h"
#include "app/widgets/clear_scroll_area.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Height of the strip above the content: 12 of top margin, 4 of grip, and the 12 of spacing that
// the constructor gets from 28 - 16.
constexpr int kGripArea = 28;
constexpr double kSheetShare = 0.45;

// The pending request's hourglass, drawn as the status line's mark.
class HourglassMark final : public QWidget {
public:
    HourglassMark(double size, QColor colour, QWidget* parent)
        : QWidget(parent)
        , m_colour(std::move(colour))
    {
        setFixedSize(int(size), int(size));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The shape is laid out on a 24 by 24 grid and scaled to the widget: at size 20 a unit is
        // 20 / 24, about 0.83 px, and the 2.0 pen comes out near 1.7 px.
        p.scale(width() / 24.0, height() / 24.0);
        p.setPen(QPen(m_colour, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(5, 2.5), QPointF(19, 2.5));
        p.drawLine(QPointF(5, 21.5), QPointF(19, 21.5));
        // One outline that passes through the waist (12, 12) twice, down the right side and back
        // up the left; drawPolygon closes it from (7, 7) to (7, 3).
        const QPointF glass[] = { { 7, 3 }, { 17, 3 }, { 17, 7 }, { 12, 12 }, { 17, 17 }, { 17, 21 }, { 7, 21 },
            { 7, 17 }, { 12, 12 }, { 7, 7 } };
        p.drawPolygon(glass, 10);
    }

private:
    QColor m_colour;
};

QIcon sheetIcon(MaterialIcon icon, const QColor& colour)
{
    QPixmap pixmap(QSize(40, 40));
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    MaterialIcons::paint(painter, QRectF(0, 0, 40, 40), icon, colour);
    painter.end();
    return QIcon(pixmap);
}

} // namespace

UserProfileSheet::UserProfileSheet(
    QString userId, QString handle, QString displayName, QString pictureUrl, QWidget* parent)
    : QWidget(parent)
    , m_userId(std::move(userId))
    , m_handle(std::move(handle))
{
    setObjectName(QStringLiteral("UserProfileSheet"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 12, 0, 0);
    outer->setSpacing(0);
    auto* grip = new QWidget(this);
    grip->setFixedSize(40, 4);
    grip->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(cssColor(m_style.handle)));
    outer->addWidget(grip, 0, Qt::AlignHCenter);
    outer->addSpacing(kGripArea - 16);

    m_content = new QWidget;
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(24, 0, 24, 24);
    column->setSpacing(8);
    column->addWidget(
        new FriendAvatar(m_style, 96, pictureUrl, friendAvatarLetter(displayName), m_content), 0, Qt::AlignHCenter);
    QLabel* name = FriendRows::label(m_style.sheetName, displayName, m_content);
    name->setAlignment(Qt::AlignCenter);
    name->setWordWrap(true);
    column->addWidget(name);
    QLabel* handleLabel = FriendRows::label(m_style.secondary, QStringLiteral("@") + m_handle, m_content);
    handleLabel->setAlignment(Qt::AlignCenter);
    handleLabel->setWordWrap(true);
    column->addWidget(handleLabel);
    m_hint = FriendRows::label(
        m_style.empty, QStringLiteral("Add them to your contacts to chat\nand video call anytime."), m_content);
    m_hint->setAlignment(Qt::AlignCenter);
    column->addWidget(m_hint);
    column->addStretch();
    TextStyle errorStyle = m_style.secondary;
    errorStyle.color = m_style.danger;
    m_errorLabel = FriendRows::label(errorStyle, {}, m_content);
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setWordWrap(true);
    column->addWidget(m_errorLabel);

    // The action area: the check's spinner, a status line with its icon, or the button.
    m_checking = new CircularProgressIndicator(m_style.brand, 3.0, 24.0, m_content);
    column->addWidget(m_checking, 0, Qt::AlignHCenter);
    m_statusRow = new QWidget(m_content);
    auto* statusLine = new QHBoxLayout(m_statusRow);
    statusLine->setContentsMargins(0, 0, 0, 0);
    statusLine->setSpacing(8);
    m_friendMark = new MaterialIconView(MaterialIcon::check_circle_rounded, 22, m_style.success, m_statusRow);
    statusLine->addWidget(m_friendMark);
    m_pendingMark = new HourglassMark(20, m_style.urgent, m_statusRow);
    statusLine->addWidget(m_pendingMark);
    m_status = FriendRows::label(m_style.name, {}, m_statusRow);
    statusLine->addWidget(m_status);
    column->addWidget(m_statusRow, 0, Qt::AlignHCenter);
    m_button = new QPushButton(m_content);
    m_button->setFixedHeight(m_style.buttonHeight);
    m_button->setFont(m_style.button.font());
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->setIconSize(QSize(20, 20));
    connect(m_button, &QPushButton::clicked, this, [this] {
        if (m_isFriend)
            close();
        else
            sendFriendRequest();
    });
    column->addWidget(m_button);
    // Child of the button, centred by a layout of its own, so it takes the place of the label that
    // refresh() blanks while sending.
    m_sending = new CircularProgressIndicator(m_style.onBrand, 2.5, 20.0, m_button);
    auto* inside = new QHBoxLayout(m_button);
    inside->setContentsMargins(0, 0, 0, 0);
    inside->addWidget(m_sending, 0, Qt::AlignCenter);

    m_scroll = new QScrollArea(this);
    setClearScrollContent(m_scroll, m_content);
    outer->addWidget(m_scroll, 1);
    // The order matters: the check starts running at once and ends in refresh(), which touches the
    // widgets built above. Its task is dropped here; the coroutine carries on alone.
    refresh();
    checkFriendshipStatus();
}

UserProfileSheet* UserProfileSheet::show(
    QWidget* context, QString userId, QString handle, QString displayName, QString pictureUrl)
{
    // Looked up before the sheet is built, so without a navigator no sheet is left without an
    // owner, and the caller gets null.
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        return nullptr;
    auto* sheet
        = new UserProfileSheet(std::move(userId), std::move(handle), std::move(displayName), std::move(pictureUrl));
    navigator->pushPopup(sheet, PopupRouteOptions { .placement = PopupRouteOptions::Placement::bottomSheet });
    return sheet;
}

QSize UserProfileSheet::sizeHint() const
{
    // 45 % of the window, or what the content needs; the popup holds it within the window.
    const int natural = 12 + kGripArea + m_content->sizeHint().height();
    // Without a parent the share counts as 0 and the content alone decides. With a window of 1000
    // the share is 450: a natural height of 300 is raised to 450, one of 600 stays 600.
    const int window = parentWidget() ? parentWidget()->height() : 0;
    return { m_content->sizeHint().width(), std::max(natural, int(window * kSheetShare)) };
}

// isVisibleTo() asks whether the row would show if the sheet did, so the answer holds before the
// sheet is on screen. The label keeps its last text while the row is hidden, hence the test.
QString UserProfileSheet::statusText() const
{
    return m_statusRow->isVisibleTo(this) ? m_status->text() : QString();
}

bool UserProfileSheet::isSpinnerShown() const
{
    return m_checking->isVisibleTo(this) || m_sending->isVisibleTo(this);
}

// The order is the rule: while the check runs nothing else is known, and a friend outranks a
// pending request. A failed send leaves neither m_isSending nor m_requestSent set, so the state
// falls back to none and the button can try again.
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

// Looks in the friends list first and asks for the request's status only when the user is not in
// it. A failed call just adds no finding; when neither call finds anything, or there is no token,
// the check ends in State::none with the send button and no message on the sheet.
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
                // An accepted request counts as friendship even when the friends list did not name
                // the user, for instance because that call failed.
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
    // Set before the first wait below, m_isSending turns away a second click; m_requestSent stays
    // set, so nothing more is sent from this sheet after a success.
    if (m_isSending || m_requestSent)
        co_return;
    QPointer<UserProfileSheet> self(this);
    m_isSending = true;
    m_error.clear();
    refresh();
    const std::optional<QString> token = co_await UserSession::instance().token();
    if (!self)
        co_return;
    // Without a token no request goes out. The flag has to be dropped here as well, or the button
    // would stay disabled behind its spinner.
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
    m_checking->setVisible(now == State::checking);
    m_statusRow->setVisible(now == State::friends || now == State::pending);
    m_friendMark->setVisible(now == State::friends);
    m_pendingMark->setVisible(now == State::pending);
    if (now == State::friends)
        m_status->setText(QStringLiteral("Already Friends"));
    else if (now == State::pending)
        m_status->setText(QStringLiteral("Friend Request Pending"));
    const QColor statusColour = now == State::pending ? m_style.urgent : m_style.success;
    m_status->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(cssColor(statusColour)));

    // An empty label means no button, which is how checking and pending hide it. Sending needs the
    // button without words, so it uses a single space: not empty for the visibility test, and
    // trimmed away when the text is set.
    QString button;
    QIcon icon;
    QColor fill = m_style.brand;
    bool enabled = true;
    switch (now) {
    case State::checking:
    case State::pending:
        break;
    case State::friends:
        button = QStringLiteral("Send Message");
        break;
    case State::sending:
        // The label gives way to the spinner.
        button = QStringLiteral(" ");
        fill = m_style.muted;
        enabled = false;
        break;
    case State::sent:
        button = QStringLiteral("Request Sent");
        icon = sheetIcon(MaterialIcon::check, m_style.onBrand);
        fill = m_style.success;
        enabled = false;
        break;
    case State::none:
        button = QStringLiteral("Send Friend Request");
        break;
    }
    m_button->setVisible(!button.isEmpty());
    m_button->setText(button.trimmed());
    m_button->setIcon(icon);
    m_button->setEnabled(enabled);
    m_sending->setVisible(now == State::sending);
    m_button->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: %3px; }")
            .arg(cssColor(m_style.onBrand), cssColor(fill))
            .arg(m_style.buttonHeight / 2));
}

// Takes the sheet's route off the navigator. It hides QWidget::close(), which knows nothing of
// routes.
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
    // The box reaches 24 below the widget, so the lower rounded corners fall outside and are cut
    // off: at height 300 it ends at 324 and only the top corners look round.
    const QRectF box = QRectF(rect()).adjusted(0, 0, 0, 24);
    shape.addRoundedRect(box, 24, 24);
    p.fillPath(shape, m_style.sheet);
}
