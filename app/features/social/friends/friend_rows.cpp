/*
 * Builds the widgets of the friends screen: cards for friends, received and sent requests and
 * search results, plus headings, status chips and the empty state. Each card is a FriendsRow
 * styled by friendsCard(), with a horizontal line holding the avatar, a stretching text column and
 * then any buttons or chip. The builders keep no state; they read the data once, so a changed
 * request needs a new row. Actions leave through the callbacks passed in, and widgets belong to
 * their Qt parents.
 */
#include "app/features/social/friends/friend_rows.h"

#include "app/core/design/styled_text.h"
#include "app/features/social/dm_glyphs.h"
#include "app/features/social/dm_icon_button.h"
#include "app/features/social/friends/friend_avatar.h"
#include "app/features/social/friends/friends_controller.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/foundation/material_icons.h"
#include "packages/design_system/foundation/plain_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString friendsStatusText(FriendRequestStatus status)
{
    switch (status) {
    case FriendRequestStatus::pending:
        return QStringLiteral("Pending");
    case FriendRequestStatus::accepted:
        return QStringLiteral("Accepted");
    case FriendRequestStatus::declined:
        return QStringLiteral("Declined");
    case FriendRequestStatus::expired:
        // Leaves the switch for the return below, which also serves a value outside the
        // enumerators.
        break;
    }
    return QStringLiteral("Expired");
}

QHBoxLayout* friendsRowLayout(QWidget* row)
{
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 10, 12, 10);
    line->setSpacing(12);
    return line;
}

// Builds the name with an optional second line. An empty second adds no label, so the name alone
// is centred in the row's height. The object names let code outside find the labels.
QWidget* friendsTextColumn(const FriendsStyle& style, const QString& name, const TextStyle& nameStyle,
    const QString& second, const QColor& secondColour, QWidget* parent)
{
    auto* column = new QWidget(parent);
    auto* lines = new QVBoxLayout(column);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(2);
    QLabel* title = FriendRows::label(nameStyle, name, column);
    title->setObjectName(QStringLiteral("friendName"));
    lines->addWidget(title);
    if (!second.isEmpty()) {
        TextStyle secondStyle = style.secondary;
        secondStyle.color = secondColour;
        QLabel* sub = FriendRows::label(secondStyle, second, column);
        sub->setObjectName(QStringLiteral("friendDetail"));
        lines->addWidget(sub);
    }
    return column;
}

QPushButton* friendsFilledButton(const FriendsStyle& style, const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setFont(style.button.font());
    button->setCursor(Qt::PointingHandCursor);
    // The fixed height of 34 is twice the 17 px radius in the style sheet, which gives fully round
    // ends. Change the two together.
    button->setFixedHeight(34);
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 17px; padding: 0 16px; }")
            .arg(cssColor(style.onBrand), cssColor(style.brand)));
    return button;
}

QWidget* friendsCard(const FriendsStyle& style, QWidget* row)
{
    row->setObjectName(QStringLiteral("friendsCard"));
    // Without this attribute a QWidget subclass does not paint the background and border of its
    // style sheet.
    row->setAttribute(Qt::WA_StyledBackground);
    // The selector names the card itself, so the labels and buttons inside do not inherit its
    // border and fill.
    row->setStyleSheet(QStringLiteral("#friendsCard { background: %1; border: 1px solid %2; border-radius: %3px; }")
                           .arg(cssColor(style.cardFill), cssColor(style.cardBorder))
                           .arg(style.radius));
    return row;
}

} // namespace

// An empty onTap makes a row that ignores taps and keeps the normal cursor.
FriendsRow::FriendsRow(std::function<void()> onTap, QWidget* parent)
    : QWidget(parent)
    , m_onTap(std::move(onTap))
{
    if (m_onTap)
        setCursor(Qt::PointingHandCursor);
}

// Qt sends the release to the widget that was pressed even when the pointer has left it, so the
// position is checked. Dragging off the row before letting go therefore cancels the tap.
void FriendsRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        m_onTap();
}

QLabel* FriendRows::label(const TextStyle& style, const QString& text, QWidget* parent)
{
    auto* label = plainLabel(text, parent);
    label->setFont(style.font());
    // The transparent background lets the card's fill show behind the text.
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(cssColor(style.color)));
    return label;
}

QLabel* FriendRows::heading(const FriendsStyle& style, const QString& text, QWidget* parent)
{
    QLabel* title = label(style.heading, text, parent);
    title->setObjectName(QStringLiteral("friendsHeading"));
    title->setContentsMargins(4, 8, 4, 4);
    return title;
}

// Colours the text by status and fills the chip with the same colour at 15% opacity. An expired
// request keeps the tertiary text on the divider's colour instead.
QWidget* FriendRows::statusChip(const FriendsStyle& style, FriendRequestStatus status, QWidget* parent)
{
    QColor colour = style.tertiary;
    QColor fill = style.divider;
    if (status == FriendRequestStatus::pending)
        colour = style.urgent;
    else if (status == FriendRequestStatus::accepted)
        colour = style.success;
    else if (status == FriendRequestStatus::declined)
        colour = style.danger;
    if (status != FriendRequestStatus::expired) {
        fill = colour;
        fill.setAlphaF(0.15);
    }
    TextStyle chipStyle = style.chip;
    chipStyle.color = colour;
    QLabel* chip = label(chipStyle, friendsStatusText(status), parent);
    chip->setObjectName(QStringLiteral("statusChip"));
    // Replaces the style sheet that label() set, so the text colour has to be given again.
    chip->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 10px; padding: 3px 10px;")
                            .arg(cssColor(colour), cssColor(fill)));
    return chip;
}

// The row and its chat button act separately: a tap on the card runs onTap, a click on the button
// runs onChat. The avatar's letter comes from the first name, while the text shows the display
// name.
QWidget* FriendRows::friendTile(const FriendsStyle& style, const FriendInfo& friendInfo, std::function<void()> onTap,
    std::function<void()> onChat, QWidget* parent)
{
    auto* row = friendsCard(style, new FriendsRow(std::move(onTap), parent));
    QHBoxLayout* line = friendsRowLayout(row);
    line->addWidget(new FriendAvatar(
        style, style.avatar, friendInfo.avatarUrl.value_or(QString()), friendAvatarLetter(friendInfo.firstName), row));
    line->addWidget(friendsTextColumn(style, friendInfo.displayName(), style.name, {}, {}, row), 1);
    auto* chat = new DmIconButton(DmGlyph::chatBubble, 40, 22, row);
    chat->setColor(style.brand);
    chat->setAccessibleName(QStringLiteral("Chat"));
    // Calling an empty std::function throws, so onChat is checked at the click. With row as the
    // context, the connection ends when the row is destroyed.
    QObject::connect(chat, &QAbstractButton::clicked, row, [onChat] {
        if (onChat)
            onChat();
    });
    line->addWidget(chat);
    return row;
}

// Blocking changes only how the sender appears: a block sign, a fixed name and a muted colour. The
// remaining time and the buttons still depend on the request's status alone.
QWidget* FriendRows::receivedRow(const FriendsStyle& style, const FriendRequest& request, bool blocked, bool isNew,
    ReceivedActions actions, QWidget* parent)
{
    auto* row = friendsCard(style, new FriendsRow({}, parent));
    QHBoxLayout* line = friendsRowLayout(row);
    auto* avatar = new FriendAvatar(style, style.avatar, request.fromUserAvatar.value_or(QString()), QString(), row,
        blocked ? FriendAvatar::Kind::blocked : FriendAvatar::Kind::picture);
    avatar->setNewDot(isNew);
    line->addWidget(avatar);
    TextStyle nameStyle = style.name;
    if (blocked)
        nameStyle.color = style.muted;
    const bool pending = request.status == FriendRequestStatus::pending;
    // Matters only for a pending request, since a settled one passes an empty second line below.
    const QColor timeColour = FriendsController::isUrgent(request) ? style.urgent : style.secondary.color;
    line->addWidget(friendsTextColumn(style, blocked ? QStringLiteral("Blocked User") : request.fromUserName, nameStyle,
                        pending ? request.timeRemainingFormatted() : QString(), timeColour, row),
        1);
    // A settled request ends with its chip and gets no buttons, so the actions are never
    // connected.
    if (!pending) {
        line->addWidget(statusChip(style, request.status, row), 0, Qt::AlignVCenter);
        return row;
    }
    auto* more = new DmIconButton(DmGlyph::moreVert, 32, 20, row);
    more->setColor(style.icon);
    more->setAccessibleName(QStringLiteral("More"));
    // The three actions are connected without a check for empty ones, so a pending row needs all
    // of them filled in.
    QObject::connect(more, &QAbstractButton::clicked, row, actions.report);
    line->addWidget(more);
    auto* decline = new DmIconButton(MaterialIcon::close, 32, 20, row);
    decline->setColor(style.icon);
    decline->setToolTip(QStringLiteral("Decline"));
    decline->setAccessibleName(QStringLiteral("Decline"));
    QObject::connect(decline, &QAbstractButton::clicked, row, actions.decline);
    line->addWidget(decline);
    QPushButton* accept = friendsFilledButton(style, QStringLiteral("Accept"), row);
    QObject::connect(accept, &QPushButton::clicked, row, actions.accept);
    line->addWidget(accept);
    return row;
}

// While the request is pending, a tap anywhere on the card does the same as the Cancel button.
// Once settled, the row gets an empty callback and shows a chip.
QWidget* FriendRows::sentRow(
    const FriendsStyle& style, const FriendRequest& request, std::function<void()> onCancel, QWidget* parent)
{
    const bool pending = request.status == FriendRequestStatus::pending;
    auto* row = friendsCard(style, new FriendsRow(pending ? onCancel : std::function<void()> {}, parent));
    QHBoxLayout* line = friendsRowLayout(row);
    line->addWidget(new FriendAvatar(style, style.avatar, request.toUserAvatar.value_or(QString()), QString(), row));
    // A settled request shows the date of its answer, or the date it was created when there was no
    // answer, as can happen when it expires.
    const QString detail = pending
        ? QStringLiteral("Waiting for response • ") + request.timeRemainingFormatted()
        : FriendsController::formatDate(request.respondedAt.value_or(request.createdAt), IsoDateTime::now());
    line->addWidget(friendsTextColumn(style, request.toUserName, style.name, detail, style.secondary.color, row), 1);
    if (!pending) {
        line->addWidget(statusChip(style, request.status, row), 0, Qt::AlignVCenter);
        return row;
    }
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), row);
    cancel->setFont(style.pill.font());
    cancel->setCursor(Qt::PointingHandCursor);
    cancel->setFixedHeight(34);
    cancel->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %2;"
                                         " border-radius: 17px; padding: 0 14px; }")
                              .arg(cssColor(style.pill.color), cssColor(style.cardBorder)));
    QObject::connect(cancel, &QPushButton::clicked, row, onCancel);
    line->addWidget(cancel);
    return row;
}

// A missing key and a value that is not a string, such as null or a number, both give an empty
// string, so callers need no checks of their own.
QString FriendRows::resultText(const Json& result, const char* key)
{
    const auto found = result.find(key);
    return found != result.end() && found->is_string() ? found->get<QString>() : QString();
}

// Trimming removes the joining space when a part is missing: "Ana" without a last name gives
// "Ana". With both missing only the space is left, which trims to nothing, and the handle is used.
QString FriendRows::resultDisplayName(const Json& result)
{
    const QString name
        = (resultText(result, "first_name") + QLatin1Char(' ') + resultText(result, "last_name")).trimmed();
    return name.isEmpty() ? resultText(result, "handle") : name;
}

// Works on the raw search result. Without a first name the avatar's letter becomes "?", even if
// the text beside it falls back to the handle.
QWidget* FriendRows::searchResultRow(
    const FriendsStyle& style, const Json& result, std::function<void()> onTap, QWidget* parent)
{
    auto* row = friendsCard(style, new FriendsRow(std::move(onTap), parent));
    QHBoxLayout* line = friendsRowLayout(row);
    line->addWidget(new FriendAvatar(style, style.avatar, resultText(result, "profile_picture"),
        friendAvatarLetter(resultText(result, "first_name")), row));
    line->addWidget(friendsTextColumn(style, resultDisplayName(result), style.name,
                        QStringLiteral("@") + resultText(result, "handle"), style.secondary.color, row),
        1);
    return row;
}

QWidget* FriendRows::emptyState(const FriendsStyle& style, MaterialIcon icon, const QString& title,
    const QString& subtitle, QWidget* parent, TitleWrap wrap)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(24, 48, 24, 24);
    column->setSpacing(8);
    auto* glyph = new DmIconButton(icon, 64, 56, box);
    glyph->setColor(style.hint);
    // The icon button serves as a plain picture here, so it must not react to the mouse.
    glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(glyph, 0, Qt::AlignHCenter);
    // The wrap mode picks the widget: StyledText for breaks anywhere, or a QLabel, which breaks
    // between words.
    if (wrap == TitleWrap::anywhere) {
        auto* first = new StyledText(title, style.heading, box);
        first->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        column->addWidget(first);
    } else {
        QLabel* first = label(style.heading, title, box);
        first->setAlignment(Qt::AlignCenter);
        first->setWordWrap(true);
        column->addWidget(first);
    }
    if (!subtitle.isEmpty()) {
        QLabel* second = label(style.empty, subtitle, box);
        second->setAlignment(Qt::AlignCenter);
        column->addWidget(second);
    }
    return box;
}
