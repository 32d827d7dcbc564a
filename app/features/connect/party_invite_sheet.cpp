/*
 * Runs the invite sheet as state plus one redraw: user actions and backend answers change members
 * and emit changed(), and render() copies those members into the widgets. The constructor builds
 * both tabs first, then connects and calls render(), and only then starts loading the friends.
 * Loading, inviting and sharing are coroutines that may outlive the sheet, so each checks a
 * QPointer after its wait before touching a member. Dragging works apart from this: it changes
 * m_fraction and sets the geometry directly.
 */
#include "app/features/connect/party_invite_sheet.h"

#include "app/config/env_config.h"
#include "app/core/navigation/navigator.h"
#include "app/core/navigation/scaffold_messenger.h"
#include "app/features/connect/party_glyphs.h"
#include "app/features/connect/party_sheet_button.h"
#include "app/services/api/friend_request_service.h"
#include "app/services/api/party_service.h"
#include "app/widgets/app_share.h"
#include "app/widgets/clear_scroll_area.h"
#include "packages/core/clock/clock_timer.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"
#include "packages/design_system/foundation/material_icons.h"
#include "packages/design_system/foundation/plain_label.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Serves both as the layout's top margin and as the height of the strip that starts a drag, so no
// laid-out child covers the handle.
constexpr int kHandleArea = 28;

// A line icon in a fixed square.
class InviteIcon : public QWidget {
public:
    using Paint = std::function<void(QPainter&, const QRectF&)>;
    InviteIcon(int size, Paint paint, QWidget* parent)
        : QWidget(parent)
        , m_paint(std::move(paint))
    {
        setFixedSize(size, size);
    }
    // Replaces the drawing of an existing icon; render() uses it to switch the copy icon to a
    // check and back.
    void setPaint(Paint paint)
    {
        m_paint = std::move(paint);
        update();
    }
    void setOnTap(std::function<void()> onTap) { m_onTap = std::move(onTap); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_paint)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        m_paint(painter, QRectF(rect()));
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Letting go outside the square cancels the tap. Icons without a tap handler are mere
        // decoration.
        if (m_onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_onTap();
    }

private:
    Paint m_paint;
    std::function<void()> m_onTap;
};

} // namespace

PartyInviteSheet::PartyInviteSheet(Args args, QWidget* parent)
    : QWidget(parent)
    , m_args(std::move(args))
    , m_style(PartyLobbyStyle::current())
    , m_invitedIds(m_args.alreadyInvited)
{
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, kHandleArea, 20, 16);
    layout->setSpacing(14);
    layout->addWidget(partyLabel(QStringLiteral("Invite to Party"), m_style.sheetTitle, this));

    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(QStringLiteral("Search..."));
    m_search->setFont(m_style.fieldText.font());
    m_search->setFrame(false);
    // The left margin leaves room for the search icon: it starts at 12, is 20 wide, and 4 more
    // keep the text clear of it.
    m_search->setTextMargins(36, 0, 12, 0);
    m_search->setFixedHeight(46);
    QPalette fieldPalette = m_search->palette();
    fieldPalette.setColor(QPalette::Base, Qt::transparent);
    fieldPalette.setColor(QPalette::Text, m_style.fieldText.color);
    fieldPalette.setColor(QPalette::PlaceholderText, m_style.fieldHint);
    m_search->setPalette(fieldPalette);
    m_search->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The sheet paints the field's rounded fill; the app's style sheet would paint a white box.
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    auto* searchIcon = new InviteIcon(
        20,
        [this](
            QPainter& painter, const QRectF& r) { paintPartyGlyph(painter, r, PartyGlyph::search, m_style.fieldHint); },
        m_search);
    // Centred by hand, since the icon is a child of the field and in no layout: (46 - 20) / 2 =
    // 13.
    searchIcon->move(12, 13);
    connect(m_search, &QLineEdit::textChanged, this, &PartyInviteSheet::setSearchText);
    layout->addWidget(m_search);

    auto* tabs = new QHBoxLayout;
    tabs->setSpacing(0);
    const QStringList names { QStringLiteral("Friends"), QStringLiteral("Share Link") };
    for (int i = 0; i < 2; ++i) {
        auto* button = new PartySheetButton(names[i], { .label = m_style.tabLabel, .height = 44, .tab = true }, this);
        connect(
            button, &QAbstractButton::clicked, this, [this, i] { showTab(i == 0 ? Tab::friends : Tab::shareLink); });
        tabs->addWidget(button, 1);
        m_tabButtons[i] = button;
    }
    layout->addLayout(tabs);

    m_pages = new QStackedWidget(this);
    // The order fixes the indexes render() relies on: buildFriendsTab() adds its own page to
    // m_pages as index 0, and the share tab follows as 1.
    buildFriendsTab();
    m_pages->addWidget(buildShareTab());
    layout->addWidget(m_pages, 1);

    connect(this, &PartyInviteSheet::changed, this, &PartyInviteSheet::render);
    // The first render() shows the loading page and gives the copy icon its drawing; it needs the
    // widgets of both tabs to exist.
    render();
    loadFriends();
}

QString PartyInviteSheet::shareLinkFor(const std::optional<QString>& shareCode)
{
    // Without a code the address ends in a bare "/join/"; buildShareTab() then shows the page
    // without a link.
    return EnvConfig::webAppBaseUrl() + QStringLiteral("/join/") + shareCode.value_or(QString());
}

QList<FriendInfo> PartyInviteSheet::shownFriends() const
{
    QList<FriendInfo> shown;
    for (const FriendInfo& info : m_friends.value_or(QList<FriendInfo>())) {
        // m_query is already lower case, so only the name is converted: "an" finds both "Anna" and
        // "Joanna". An empty query lets everyone through, and before the friends are loaded the
        // result is empty.
        if (m_query.isEmpty() || info.displayName().toLower().contains(m_query))
            shown << info;
    }
    return shown;
}

PartyInviteSheet::RowState PartyInviteSheet::rowState(const QString& userId) const
{
    // A running invite is checked first. Once it ends the id leaves m_invitingIds, and the row
    // shows the check or, after a failure, the pill again.
    if (m_invitingIds.contains(userId))
        return RowState::inviting;
    return m_invitedIds.contains(userId) ? RowState::invited : RowState::invite;
}

QString PartyInviteSheet::friendsView() const
{
    if (m_loading)
        return QStringLiteral("loading");
    // Looks at all friends, not at the filtered ones: a search without a match stays on "list"
    // with no rows instead of claiming there are no friends.
    return !m_friends || m_friends->isEmpty() ? QStringLiteral("empty") : QStringLiteral("list");
}

QString PartyInviteSheet::shareView() const
{
    return m_args.shareCode && !m_args.shareCode->isEmpty() ? QStringLiteral("link") : QStringLiteral("unavailable");
}

void PartyInviteSheet::showFriends(QList<FriendInfo> friends)
{
    // Keeps an answer that loadFriends() is still waiting for from replacing these friends.
    m_previewed = true;
    m_friends = std::move(friends);
    m_loading = false;
    emit changed();
}

void PartyInviteSheet::setSearchText(const QString& text)
{
    // Stored in lower case because shownFriends() compares it with lower-case names.
    m_query = text.toLower();
    emit changed();
}

void PartyInviteSheet::showTab(Tab tab)
{
    m_tab = tab;
    emit changed();
}

QCoro::Task<> PartyInviteSheet::loadFriends()
{
    QPointer<PartyInviteSheet> self(this);
    const ApiResponse<FriendsListResponse> answer = co_await FriendRequestService::instance().getFriends(m_args.token);
    // The sheet may have been closed, or filled by showFriends(), during the wait; either way the
    // answer is dropped.
    if (!self || m_previewed)
        co_return;
    // A failed answer counts as an empty list, so the tab leaves the loading page.
    m_friends = answer.success() && answer.data() ? answer.data()->friends : QList<FriendInfo>();
    m_loading = false;
    emit changed();
}

// The id is taken by value for two reasons: the coroutine needs it after the wait, and the
// caller's reference points into a friend row that render() replaces as soon as changed() is
// emitted.
QCoro::Task<> PartyInviteSheet::inviteFriend(QString userId)
{
    // Stops a second request for a friend whose invite is running or has already worked.
    if (m_invitedIds.contains(userId) || m_invitingIds.contains(userId))
        co_return;
    // Marked before the wait, so the row turns to the spinner at once and takes no further tap.
    m_invitingIds.insert(userId);
    emit changed();
    QPointer<PartyInviteSheet> self(this);
    const bool invited = co_await PartyService::inviteToParty(userId, m_args.partyId, m_args.token);
    if (!self)
        co_return;
    // Removed whatever the outcome; otherwise a failed invite would leave the row spinning for
    // good.
    m_invitingIds.remove(userId);
    if (invited) {
        m_invitedIds.insert(userId);
        // The sheet's own set ends with the sheet, so the lobby is told of each success and can
        // pass the id back as alreadyInvited next time.
        if (m_args.onInvited)
            m_args.onInvited(userId);
    }
    emit changed();
}

void PartyInviteSheet::copyLink()
{
    QGuiApplication::clipboard()->setText(shareLink());
    // render() reads this flag for both the button and the small icon, so they change together and
    // turn back after 2000 ms.
    m_copied = true;
    emit changed();
    ClockTimer::singleShot(kCopiedMs, this, [this] {
        m_copied = false;
        emit changed();
    });
}

QCoro::Task<> PartyInviteSheet::shareLinkText()
{
    QPointer<PartyInviteSheet> self(this);
    const SharePlugin::Outcome outcome = co_await AppShare::text(
        QStringLiteral("Join my party on Talvio! ") + shareLink(), QStringLiteral("Join my Talvio party"));
    // An empty notice means there is nothing to tell the user.
    if (self && !AppShare::invitationNotice(outcome).isEmpty())
        showSnackBar(AppShare::invitationNotice(outcome));
}

void PartyInviteSheet::showSnackBar(const QString& message)
{
    ScaffoldMessenger* messenger = ScaffoldMessenger::maybeOf(this);
    // Without a messenger above the sheet the message is dropped.
    if (!messenger)
        return;
    ScaffoldMessenger::SnackBar snackBar;
    snackBar.message = message;
    snackBar.durationMs = 3000;
    messenger->showSnackBar(snackBar);
}

void PartyInviteSheet::buildFriendsTab()
{
    // The pages go in as loading, empty and list, the indexes 0, 1 and 2 that render() picks by
    // friendsView().
    m_friendsPages = new QStackedWidget(m_pages);
    auto* loading = new QWidget(m_friendsPages);
    auto* loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addStretch();
    loadingLayout->addWidget(new CircularProgressIndicator(m_style.accent, 3.0, 32.0, loading), 0, Qt::AlignCenter);
    loadingLayout->addStretch();
    m_friendsPages->addWidget(loading);

    auto* empty = new QWidget(m_friendsPages);
    auto* emptyLayout = new QVBoxLayout(empty);
    emptyLayout->addStretch();
    emptyLayout->addWidget(new InviteIcon(
                               48,
                               [this](QPainter& painter, const QRectF& r) {
                                   MaterialIcons::paint(
                                       painter, r, MaterialIcon::people_outline, m_style.noteText.color);
                               },
                               empty),
        0, Qt::AlignCenter);
    emptyLayout->addWidget(partyLabel(QStringLiteral("No friends yet"), m_style.bodyText, empty));
    emptyLayout->addWidget(
        partyLabel(QStringLiteral("Invite contacts via the Contacts tab!"), m_style.noteText, empty));
    emptyLayout->addStretch();
    m_friendsPages->addWidget(empty);

    auto* scroll = new QScrollArea(m_friendsPages);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport and its content stay unfilled so that the sheet's own colour shows behind the
    // rows.
    scroll->viewport()->setAutoFillBackground(false);
    // Created without a parent; adding it to the holder's layout below gives it one.
    m_friendList = new PartyFriendList(m_style, [this](const QString& userId) { inviteFriend(userId); });
    auto* holder = new QWidget;
    holder->setAutoFillBackground(false);
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(0, 4, 0, 4);
    holderLayout->addWidget(m_friendList);
    // Takes up the spare height, so a few rows stay at the top.
    holderLayout->addStretch();
    setClearScrollContent(scroll, holder);
    m_friendsPages->addWidget(scroll);
    m_pages->addWidget(m_friendsPages);
}

QWidget* PartyInviteSheet::buildShareTab()
{
    auto* page = new QStackedWidget(m_pages);
    auto* unavailable = partyLabel(QStringLiteral("Share code not available yet..."), m_style.noteText, page);
    page->addWidget(unavailable);

    auto* ready = new QWidget(page);
    auto* layout = new QVBoxLayout(ready);
    layout->setContentsMargins(0, 16, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(new InviteIcon(
                          44,
                          [this](QPainter& painter, const QRectF& r) {
                              paintPartyGlyph(painter, r, PartyGlyph::link, m_style.accent);
                          },
                          ready),
        0, Qt::AlignCenter);
    layout->addWidget(partyLabel(QStringLiteral("Share this link to invite anyone"), m_style.bodyText, ready));
    layout->addWidget(
        partyLabel(QStringLiteral("They can join from their phone or web browser"), m_style.noteText, ready));

    auto* box = new QWidget(ready);
    box->setObjectName(QStringLiteral("linkBox"));
    box->setFixedHeight(48);
    auto* boxLayout = new QHBoxLayout(box);
    boxLayout->setContentsMargins(14, 0, 8, 0);
    auto* link = plainLabel(box);
    link->setFont(m_style.linkText.font());
    QPalette linkPalette = link->palette();
    linkPalette.setColor(QPalette::WindowText, m_style.linkText.color);
    link->setPalette(linkPalette);
    // Only the shown text is shortened to 260 pixels. The tooltip holds the whole link, and
    // copying and sharing build it afresh through shareLink().
    link->setText(QFontMetrics(m_style.linkText.font()).elidedText(shareLink(), Qt::ElideRight, 260));
    link->setToolTip(shareLink());
    boxLayout->addWidget(link, 1);
    // Starts without a drawing, which paintEvent() tolerates; render() supplies one that fits
    // m_copied.
    auto* copyIcon = new InviteIcon(24, {}, box);
    copyIcon->setCursor(Qt::PointingHandCursor);
    copyIcon->setOnTap([this] { copyLink(); });
    // Kept as a plain QWidget because InviteIcon is local to this file and the header can't name
    // it. render() casts it back, so nothing but an InviteIcon may be stored here.
    m_copyIcon = copyIcon;
    boxLayout->addWidget(copyIcon);
    box->setAutoFillBackground(true);
    QPalette boxPalette = box->palette();
    boxPalette.setColor(QPalette::Window, m_style.linkBoxFill);
    box->setPalette(boxPalette);
    layout->addSpacing(6);
    layout->addWidget(box);

    m_copyButton = new PartySheetButton(QStringLiteral("Copy Link"), {}, ready);
    connect(m_copyButton, &QAbstractButton::clicked, this, &PartyInviteSheet::copyLink);
    layout->addWidget(m_copyButton);
    auto* share = new PartySheetButton(QStringLiteral("Share"),
        { .label = m_style.bodyText.withColor(m_style.accent),
            .border = m_style.accent,
            .icon = [](QPainter& painter, const QRectF& r,
                        const QColor& color) { paintPartyGlyph(painter, r, PartyGlyph::share, color); } },
        ready);
    connect(share, &QAbstractButton::clicked, this, &PartyInviteSheet::shareLinkText);
    layout->addWidget(share);
    layout->addStretch();
    page->addWidget(ready);
    // Chosen once, as the share code doesn't change while the sheet is open; render() leaves this
    // page alone.
    page->setCurrentIndex(shareView() == QLatin1String("link") ? 1 : 0);
    return page;
}

void PartyInviteSheet::render()
{
    m_pages->setCurrentIndex(m_tab == Tab::friends ? 0 : 1);
    for (int i = 0; i < 2; ++i) {
        // Comparing the two conditions covers both tabs: with Share Link open, i = 1 gives false
        // == false, so the second button is the current one.
        const bool current = (i == 0) == (m_tab == Tab::friends);
        m_tabButtons[i]->setChecked(current);
        auto* button = static_cast<PartySheetButton*>(m_tabButtons[i]);
        // Starts from the button's present look so that its height and tab style survive; only the
        // label's colour changes.
        PartySheetButton::Look look = button->look();
        look.label = m_style.tabLabel.withColor(current ? m_style.accent : m_style.tabInactive);
        button->setLook(look);
    }
    const QString view = friendsView();
    m_friendsPages->setCurrentIndex(view == QLatin1String("loading") ? 0 : view == QLatin1String("empty") ? 1 : 2);
    QList<PartyFriendList::Row> rows;
    for (const FriendInfo& info : shownFriends())
        rows << PartyFriendList::Row { info, rowState(info.userId) };
    // The rows are rebuilt from scratch on each change, so search text, loaded friends and invite
    // states can't drift apart in the list.
    m_friendList->setRows(rows);

    if (m_copyButton) {
        const QColor fill = m_copied ? m_style.copied : m_style.accent;
        // The member is declared as QAbstractButton, but buildShareTab() puts a PartySheetButton
        // there, which makes this cast valid.
        static_cast<PartySheetButton*>(m_copyButton)
            ->setLook({ .label = m_style.startLabel,
                .fill = fill,
                .icon = [copied = m_copied](QPainter& painter, const QRectF& r, const QColor& color) {
                    MaterialIcons::paint(painter, r, copied ? MaterialIcon::check : MaterialIcon::content_copy, color);
                } });
        m_copyButton->setText(m_copied ? QStringLiteral("Copied!") : QStringLiteral("Copy Link"));
        static_cast<InviteIcon*>(m_copyIcon)->setPaint([this](QPainter& painter, const QRectF& r) {
            MaterialIcons::paint(painter, r, m_copied ? MaterialIcon::check : MaterialIcon::content_copy,
                m_copied ? m_style.copied : m_style.noteText.color);
        });
    }
}

QSize PartyInviteSheet::sizeHint() const
{
    // Under a parent 800 high the initial 0.7 gives 560, the same height as the fallback without a
    // parent.
    const int height = parentWidget() ? int(parentWidget()->height() * m_fraction) : 560;
    return { 480, height };
}

void PartyInviteSheet::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath sheet;
    const double r = m_style.sheetRadius;
    // The shape reaches one radius below the widget, where it is clipped: only the top corners
    // look round and the sheet sits flush with the bottom.
    sheet.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, r), r, r);
    painter.fillPath(sheet, m_style.sheetFill);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_style.handle);
    painter.drawRoundedRect(QRectF(width() / 2.0 - 20, 10, 40, 4), 2, 2);
    // The search field's fill.
    painter.setBrush(m_style.fieldFill);
    // Drawn here, beneath the transparent field: a parent paints before its children, so the text
    // and icon land on top.
    painter.drawRoundedRect(QRectF(m_search->geometry()), 14, 14);
}

void PartyInviteSheet::mousePressEvent(QMouseEvent* event)
{
    // Only a press in the top strip starts a drag. The fraction is remembered with it, so later
    // moves are measured from the start and rounding doesn't add up.
    if (event->position().y() <= kHandleArea) {
        m_dragStartY = int(event->globalPosition().y());
        m_dragStartFraction = m_fraction;
    }
}

void PartyInviteSheet::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragStartY || !parentWidget() || parentWidget()->height() <= 0)
        return;
    // Global coordinates are needed because the sheet moves under the pointer while it is dragged.
    // Upward movement counts as positive and makes the sheet taller.
    const double moved = (*m_dragStartY - event->globalPosition().y()) / parentWidget()->height();
    // With a parent 800 high, pulling down 400 from 0.7 gives 0.2, which is raised to 0.4: the
    // sheet becomes 320 high with its top at 480.
    m_fraction = std::clamp(m_dragStartFraction + moved, kMinFraction, kMaxFraction);
    const int height = int(parentWidget()->height() * m_fraction);
    // The top moves by as much as the height changes, which keeps the lower edge on the parent's
    // bottom.
    setGeometry(x(), parentWidget()->height() - height, width(), height);
}

void PartyInviteSheet::mouseReleaseEvent(QMouseEvent*)
{
    // An empty start value is what makes mouseMoveEvent() ignore moves outside a drag.
    m_dragStartY.reset();
}

void PartyInviteSheet::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Escape) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (Navigator* navigator = Navigator::of(this))
        navigator->removeRoute(this);
}

void PartyInviteSheet::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Without the focus, Escape wouldn't reach keyPressEvent() until the user had clicked into the
    // sheet.
    setFocus(Qt::PopupFocusReason);
}
