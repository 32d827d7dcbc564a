/*
 * Shows one contact's profile under a fixed header and lets the user message, call, favourite,
 * block or remove them. The constructor builds the whole widget tree; the first show starts an
 * animation that slides and fades the content in through placeContent. The contact is a shared
 * map, so a favourite set here is visible to whoever passed it in. Block and remove are coroutines
 * that ask for confirmation, send a request, report the result and close the screen on success.
 * They check after each wait that the screen still exists.
 */
#include "app/features/social/contact_profile_screen.h"

#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/core/design/radial_glow.h"
#include "app/core/design/talvio_theme.h"
#include "app/core/navigation/navigator.h"
#include "app/core/navigation/scaffold_messenger.h"
#include "app/core/session/user_session.h"
#include "app/features/social/block_within_deadline.h"
#include "app/features/social/calls/call_service.h"
#include "app/features/social/confirm_dialog.h"
#include "app/features/social/dm_chat_screen.h"
#include "app/features/social/dm_icon_button.h"
#include "app/features/social/within_deadline.h"
#include "app/services/api/friend_request_service.h"
#include "app/services/api/user_api_service.h"
#include "app/widgets/network_image_loader.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/foundation/curves.h"
#include "packages/design_system/foundation/material_icons.h"
#include "packages/design_system/foundation/plain_label.h"
#include "packages/design_system/tokens/app_colors.h"

#include <QDebug>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QRadialGradient>
#include <QVBoxLayout>

namespace {

// The photo in its brand ring; the person icon while it loads or when it cannot.
class ContactProfileAvatar : public QWidget {
public:
    ContactProfileAvatar(const ContactStyle& style, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent)
        , m_style(style)
        , m_onTap(std::move(onTap))
    {
        setFixedSize(style.profileAvatar, style.profileAvatar);
        setCursor(Qt::PointingHandCursor);
    }
    void setPicture(const QImage& picture)
    {
        m_picture = picture;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A pen is centred on the outline it draws, so half its width falls outside; pulling the
        // ring in by 1 px leaves room for that half at a width of 2.
        const QRectF ring = QRectF(rect()).adjusted(1, 1, -1, -1);
        p.setPen(QPen(m_style.accent, m_style.ringWidth));
        p.setBrush(m_style.avatarFill);
        p.drawEllipse(ring);
        // Leaves a gap between ring and photo. With a ring width of 2 the photo starts 5 px inside
        // the outline, 4 px clear of the stroke's inner edge.
        const double inset = m_style.ringWidth + 3;
        const QRectF photo = ring.adjusted(inset, inset, -inset, -inset);
        if (m_picture.isNull()) {
            const double icon = photo.width() * 0.5;
            MaterialIcons::paint(p, QRectF(photo.center().x() - icon / 2, photo.center().y() - icon / 2, icon, icon),
                MaterialIcon::person_outline, m_style.icon);
            return;
        }
        QPainterPath circle;
        circle.addEllipse(photo);
        p.setClipPath(circle);
        // Scales until the shorter side fills the circle and lets the clip trim the rest: for a
        // 100 px circle, a 400 by 200 photo becomes 200 by 100 and loses 50 px on each side.
        const QImage fitted
            = m_picture.scaled(photo.size().toSize(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        p.drawImage(photo.center() - QPointF(fitted.width() / 2.0, fitted.height() / 2.0), fitted);
    }
    void mouseReleaseEvent(QMouseEvent*) override
    {
        if (m_onTap)
            m_onTap();
    }

private:
    // Held by reference, so the style must live as long as the widget can paint. The screen passes
    // its own m_style and is an ancestor of this widget.
    const ContactStyle& m_style;
    std::function<void()> m_onTap;
    QImage m_picture;
};

// A settings row: red icon, red label and a chevron.
class ContactProfileRow : public QAbstractButton {
public:
    ContactProfileRow(const ContactStyle& style, DmGlyph glyph, const QString& label, QWidget* parent)
        : QAbstractButton(parent)
        , m_style(style)
        , m_glyph(glyph)
    {
        // QAbstractButton draws nothing itself; the label is stored as its text so paintEvent can
        // read it back, while the base class supplies the clicked signal and the pressed state.
        setText(label);
        setAccessibleName(label);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(52);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (isDown())
            p.fillRect(rect(), m_style.glassFill);
        paintDmGlyph(p, QRectF(16, height() / 2.0 - 11, 22, 22), m_glyph, m_style.danger);
        p.setFont(m_style.row.font());
        p.setPen(m_style.danger);
        // The text starts after the icon and stops 40 px before the right edge, clear of the
        // chevron. In a row 360 wide it runs from 52 to 320 and the chevron from 324 to 344.
        p.drawText(QRect(52, 0, width() - 92, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
        MaterialIcons::paint(
            p, QRectF(width() - 36, height() / 2.0 - 10, 20, 20), MaterialIcon::chevron_right, m_style.chevron);
    }

private:
    const ContactStyle& m_style;
    DmGlyph m_glyph;
};

// The picture large over a dark barrier, with a close mark; a tap anywhere closes it.
class ContactPictureOverlay : public QWidget {
public:
    // Covers the widget it is opened over. The QImage is kept by value, which shares the pixels
    // cheaply and leaves the overlay unaffected if the screen's picture is replaced later.
    ContactPictureOverlay(const ContactStyle& style, const QImage& picture, QWidget* over)
        : QWidget(over)
        , m_style(style)
        , m_picture(picture)
    {
        setObjectName(QStringLiteral("contactPictureOverlay"));
        setGeometry(over->rect());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), m_style.barrier);
        const QRectF box(width() / 2.0 - 150, height() / 2.0 - 150, 300, 300);
        if (m_picture.isNull()) {
            MaterialIcons::paint(p, box.adjusted(75, 75, -75, -75), MaterialIcon::person_outline, m_style.onAccent);
        } else {
            // Unlike the round avatar, this fits the whole picture inside the box without
            // cropping: 600 by 300 becomes 300 by 150, centred with empty bands above and below.
            const QImage fitted = m_picture.scaled(box.size().toSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
            p.drawImage(box.center() - QPointF(fitted.width() / 2.0, fitted.height() / 2.0), fitted);
        }
        MaterialIcons::paint(
            p, QRectF(box.right() - 28, box.top() - 40, 28, 28), MaterialIcon::close, m_style.onAccent);
    }
    // Deletion is deferred to the event loop because this handler is still running on the object.
    void mouseReleaseEvent(QMouseEvent*) override { deleteLater(); }

private:
    const ContactStyle& m_style;
    QImage m_picture;
};

QLabel* contactProfileLabel(const TextStyle& style, const QString& text, QWidget* parent)
{
    auto* label = plainLabel(text, parent);
    label->setFont(style.font());
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(cssColor(style.color)));
    return label;
}

// Returns the titled section and hands back the card's inner layout through body, which the caller
// then fills. Both belong to the widget tree under parent, so the caller deletes neither.
QWidget* contactProfileSection(const ContactStyle& style, const QString& title, QVBoxLayout*& body, QWidget* parent)
{
    auto* section = new QWidget(parent);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(contactProfileLabel(style.sectionTitle, title, section));
    auto* card = new QWidget(section);
    card->setObjectName(QStringLiteral("contactSection"));
    card->setAttribute(Qt::WA_StyledBackground);
    // The name selector limits the border and background to the card; a rule without a selector
    // would also reach the labels and rows inside it.
    card->setStyleSheet(QStringLiteral("#contactSection { background: %1; border: 1px solid %2; border-radius: %3px; }")
                            .arg(cssColor(style.sectionFill), cssColor(style.sectionBorder))
                            .arg(style.radius));
    body = new QVBoxLayout(card);
    body->setContentsMargins(0, 8, 0, 8);
    body->setSpacing(0);
    column->addWidget(card);
    return section;
}

} // namespace

// The contact must not be null, since it is dereferenced already in the initialiser list. Keeping
// the shared pointer, not a copy of the map, is what lets toggleFavorite reach the caller's entry.
ContactProfileScreen::ContactProfileScreen(ContactEntry contact, QWidget* parent)
    : QWidget(parent)
    , m_contact(std::move(contact))
    , m_isFavorite(m_contact->value(QStringLiteral("isFavorite")).toBool())
    , m_enter(new AnimationController(m_style.enterMs, this))
{
    setObjectName(QStringLiteral("ContactProfileScreen"));
    const QString name = contactText(m_contact, "name");

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("contactProfileHeader"));
    header->setFixedHeight(64);
    auto* bar = new QHBoxLayout(header);
    bar->setContentsMargins(8, 8, 12, 8);
    auto* back = new DmIconButton(MaterialIcon::arrow_back_ios_new, 40, 20, header);
    back->setColor(m_style.icon);
    back->setAccessibleName(QStringLiteral("Back"));
    connect(back, &QAbstractButton::clicked, this, &ContactProfileScreen::closeScreen);
    bar->addWidget(back);
    auto* title = contactProfileLabel(m_style.title, QStringLiteral("Profile"), header);
    title->setAlignment(Qt::AlignCenter);
    bar->addWidget(title, 1);
    m_star = new DmIconButton(m_isFavorite ? DmGlyph::star : DmGlyph::starOutline, 40, 24, header);
    m_star->setColor(m_isFavorite ? m_style.favourite : m_style.icon);
    m_star->setAccessibleName(QStringLiteral("Favorite"));
    connect(m_star, &QAbstractButton::clicked, this, &ContactProfileScreen::toggleFavorite);
    bar->addWidget(m_star);
    // Header and content are placed by hand, not by a layout on the screen, because the entry
    // animation moves the content and a layout would put it back. The width here is provisional;
    // resizeEvent sets the real one.
    header->setGeometry(0, 0, width(), 64);

    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("contactProfileContent"));
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(24, 8, 24, 24);
    column->setSpacing(0);
    auto* avatar = new ContactProfileAvatar(
        m_style, [this] { showPicture(); }, m_content);
    column->addWidget(avatar, 0, Qt::AlignHCenter);
    const QString address = contactText(m_contact, "avatar");
    if (!address.isEmpty()) {
        // The picture can arrive long after this constructor has returned, so the avatar is
        // checked before use. A copy also stays in m_picture for the enlarged view.
        QPointer<ContactProfileAvatar> view(avatar);
        NetworkImageLoader::instance().load(address, this, [this, view](const QImage& picture) {
            m_picture = picture;
            if (view)
                view->setPicture(picture);
        });
    }
    column->addSpacing(16);
    auto* nameLabel = contactProfileLabel(m_style.name, name, m_content);
    nameLabel->setObjectName(QStringLiteral("contactName"));
    nameLabel->setAlignment(Qt::AlignCenter);
    column->addWidget(nameLabel);
    column->addSpacing(20);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    auto* message = new QPushButton(QStringLiteral("Message"), m_content);
    message->setFont(m_style.button.font());
    message->setFixedHeight(m_style.buttonHeight);
    message->setCursor(Qt::PointingHandCursor);
    // The placeholders are filled by number, not by position: the three colours take %1 to %3, and
    // the second arg call then fills %4, the lowest one left. Half the button height as radius
    // gives fully round ends.
    message->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; border-radius: %4px;"
                       " background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %2, stop:1 %3); }")
            .arg(cssColor(m_style.onAccent), cssColor(m_style.accent), cssColor(m_style.accentLight))
            .arg(m_style.buttonHeight / 2));
    connect(message, &QPushButton::clicked, this, &ContactProfileScreen::openChat);
    auto* video = new QPushButton(QStringLiteral("Video Call"), m_content);
    video->setFont(m_style.button.font());
    video->setFixedHeight(m_style.buttonHeight);
    video->setCursor(Qt::PointingHandCursor);
    video->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: %4px; }")
            .arg(cssColor(m_style.body.color), cssColor(m_style.glassFill), cssColor(m_style.glassBorder))
            .arg(m_style.buttonHeight / 2));
    connect(video, &QPushButton::clicked, this, &ContactProfileScreen::startVideoCall);
    buttons->addWidget(message, 1);
    buttons->addWidget(video, 1);
    column->addLayout(buttons);
    column->addSpacing(28);

    QVBoxLayout* about = nullptr;
    column->addWidget(contactProfileSection(m_style, QStringLiteral("About"), about, m_content));
    about->setContentsMargins(16, 12, 16, 12);
    about->setSpacing(10);
    // Tests for the key, not for text: a contact without "bio" gets no label, while an empty bio
    // still adds an empty one.
    if (m_contact->contains(QStringLiteral("bio"))) {
        auto* bio = contactProfileLabel(m_style.body, contactText(m_contact, "bio"), m_content);
        bio->setObjectName(QStringLiteral("contactBio"));
        bio->setWordWrap(true);
        about->addWidget(bio);
    }
    auto* connected = new QHBoxLayout;
    connected->setSpacing(8);
    auto* link = new DmIconButton(DmGlyph::link, 20, 18, m_content);
    link->setColor(m_style.secondary.color);
    // The icon button serves only as a picture here, so it lets mouse events pass through and
    // cannot be pressed.
    link->setAttribute(Qt::WA_TransparentForMouseEvents);
    connected->addWidget(link);
    connected->addWidget(
        contactProfileLabel(m_style.secondary, QStringLiteral("Connected for 3 months"), m_content), 1);
    about->addLayout(connected);
    column->addSpacing(24);

    QVBoxLayout* settings = nullptr;
    column->addWidget(contactProfileSection(m_style, QStringLiteral("Settings"), settings, m_content));
    auto* block = new ContactProfileRow(m_style, DmGlyph::blockSign, QStringLiteral("Block Contact"), m_content);
    // The returned task is dropped on purpose of the signal's form: a QCoro task starts at once
    // and runs on without its handle. That is why the coroutine itself must notice when the screen
    // has gone.
    connect(block, &QAbstractButton::clicked, this, [this] { blockContact(); });
    settings->addWidget(block);
    auto* remove = new ContactProfileRow(m_style, DmGlyph::personRemove, QStringLiteral("Remove Contact"), m_content);
    connect(remove, &QAbstractButton::clicked, this, [this] { removeContact(); });
    settings->addWidget(remove);
    column->addStretch();

    // Starts fully transparent, so the content stays hidden until the entry animation moves. The
    // content widget takes ownership of the effect; m_fade only points to it.
    m_fade = new QGraphicsOpacityEffect(m_content);
    m_fade->setOpacity(0);
    m_content->setGraphicsEffect(m_fade);
    connect(m_enter, &AnimationController::valueChanged, this, [this] { placeContent(); });

    MixpanelAnalyticsService::instance().track(
        QStringLiteral("contact_profile_opened"), QVariantMap { { QStringLiteral("contact_name"), name } });
}

void ContactProfileScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Qt sends a show event each time the screen reappears, for instance after being hidden; the
    // flag keeps the entry animation to the first one.
    if (!m_entered) {
        m_entered = true;
        m_enter->forward();
    }
}

void ContactProfileScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (auto* header = findChild<QWidget*>(QStringLiteral("contactProfileHeader")))
        header->setGeometry(0, 0, width(), 64);
    placeContent();
}

// Computes position and opacity from the animation's current value, so it can be called at any
// moment, by a tick or by a resize in mid-animation. At t = 1 the content rests at y = 64, just
// below the header. Before that it sits lower by a share of its height: with 700 px of height, a
// slide of 0.1 and t = 0.5, by 35 px.
void ContactProfileScreen::placeContent()
{
    const double t = Curves::easeOut.transform(m_enter->value());
    const int height = this->height() - 64;
    m_content->setGeometry(0, 64 + int((1 - t) * m_style.enterSlide * height), width(), height);
    m_fade->setOpacity(t);
}

void ContactProfileScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), m_style.page);
    RadialGlow::paint(p, size());
}

// Changes the shared map at once and then the star to match. Apart from the analytics event no
// request is sent from here, so the new state lives in the contact entry.
void ContactProfileScreen::toggleFavorite()
{
    m_isFavorite = !m_isFavorite;
    m_contact->insert(QStringLiteral("isFavorite"), m_isFavorite);
    m_star->setIcon(m_isFavorite ? DmGlyph::star : DmGlyph::starOutline);
    m_star->setColor(m_isFavorite ? m_style.favourite : m_style.icon);
    MixpanelAnalyticsService::instance().track(QStringLiteral("contact_favorite_toggled"),
        QVariantMap { { QStringLiteral("contact_name"), contactText(m_contact, "name") },
            { QStringLiteral("is_favorite"), m_isFavorite },
            { QStringLiteral("source"), QStringLiteral("profile_page") } });
}

void ContactProfileScreen::openChat()
{
    MixpanelAnalyticsService::instance().track(QStringLiteral("chat_from_profile"),
        QVariantMap { { QStringLiteral("contact_name"), contactText(m_contact, "name") } });
    // Falls back one step further than contactCallChannel: a contact with nothing but user_id "u7"
    // opens a chat with channel id "u7", whereas a call to the same contact carries no channel.
    QString channel = contactText(m_contact, "channel_arn");
    if (channel.isEmpty())
        channel = contactText(m_contact, "id");
    if (channel.isEmpty())
        channel = contactText(m_contact, "user_id");
    DmConversationArgs args;
    args.channelId = channel;
    args.contactName = contactText(m_contact, "name");
    args.contactAvatar = contactText(m_contact, "avatar");
    args.isOnline = m_contact->value(QStringLiteral("isOnline")).toBool();
    args.isGroup = false;
    const QVariant userId = m_contact->value(QStringLiteral("user_id"));
    // The recipient is assigned only for a real value, so a missing or null user_id leaves the
    // field at its default and does not turn into an explicit empty text.
    if (userId.isValid() && !userId.isNull())
        args.recipientUserId = userId.toString();
    // The conversation takes the profile's place.
    if (Navigator* navigator = Navigator::of(this))
        navigator->pushReplacement(new DmChatScreen(args));
}

void ContactProfileScreen::startVideoCall()
{
    const QString userId = contactText(m_contact, "user_id");
    const QString name = contactText(m_contact, "name");
    // A call needs a user id to ring, so without one the user gets a message, and neither the
    // analytics event nor the call is started.
    if (userId.isEmpty()) {
        showSnackBar(QStringLiteral("Cannot call this user"), false, kCannotCallSnackBarMs);
        return;
    }
    MixpanelAnalyticsService::instance().track(
        QStringLiteral("video_call_from_profile"), QVariantMap { { QStringLiteral("contact_name"), name } });
    const QString avatar = contactText(m_contact, "avatar");
    // An empty avatar address is passed as no avatar. The arguments are taken by value, so the
    // call's coroutine does not depend on these locals or on this screen after the method returns.
    CallService::instance().initiateCall(avatar.isEmpty() ? std::nullopt : std::optional<QString>(avatar), name, userId,
        contactCallChannel(m_contact), QStringLiteral("video"));
}

// Works before the photo has loaded too: m_picture is then null and the overlay shows the person
// icon. It is raised above the header and content, and removes itself on a tap, so no pointer is
// kept.
void ContactProfileScreen::showPicture()
{
    auto* overlay = new ContactPictureOverlay(m_style, m_picture, this);
    overlay->show();
    overlay->raise();
}

// Asks first, then fetches the session token, then sends the request within a time limit. A
// contact without a user id ends it before any dialog, and a missing or empty token ends it
// silently after the confirmation.
QCoro::Task<> ContactProfileScreen::removeContact()
{
    const QString userId = contactText(m_contact, "user_id");
    if (userId.isEmpty())
        co_return;
    // Each co_await returns to the event loop, where the screen may be destroyed. Every resumption
    // therefore checks self before a member is touched; the id and name are copied into locals,
    // which live in the coroutine's own frame.
    QPointer<ContactProfileScreen> self(this);
    const QString name = contactText(m_contact, "name");
    const QString title = QStringLiteral("Remove Contact");
    const QString message
        = QStringLiteral("Are you sure you want to remove ") + name + QStringLiteral(" from your contacts?");
    const bool yes = co_await confirmWithDialog(this, title, message, QStringLiteral("Remove"));
    if (!self || !yes)
        co_return;
    const std::optional<QString> token = co_await UserSession::instance().token();
    if (!self || !token || token->isEmpty())
        co_return;
    const std::optional<ApiResponse<bool>> removed
        = co_await withinDeadline(FriendRequestService::instance().removeFriend(userId, *token), kRequestTimeoutMs);
    if (!self)
        co_return;
    if (removed && removed->success()) {
        MixpanelAnalyticsService::instance().track(QStringLiteral("contact_removed"),
            QVariantMap { { QStringLiteral("contact_name"), name }, { QStringLiteral("user_id"), userId } });
        // The messenger is looked up from this screen, so the message has to be shown before
        // closeScreen takes the screen out of the navigator.
        showSnackBar(name + QStringLiteral(" has been removed"), false);
        closeScreen();
        co_return;
    }
    // An empty optional means there is no response to read an error from, so the fixed text is
    // used; a response that failed shows its own error when it has one.
    showSnackBar(removed ? removed->error().value_or(QStringLiteral("Failed to remove contact"))
                         : QStringLiteral("Failed to remove contact"),
        true);
}

// Follows the same steps as removeContact, except that no token is fetched here: the helper takes
// only the user id and the time limit. A refusal, a missing id or a destroyed screen ends it
// without a message, and the screen stays open when the request fails.
QCoro::Task<> ContactProfileScreen::blockContact()
{
    const QString userId = contactText(m_contact, "user_id");
    if (userId.isEmpty())
        co_return;
    QPointer<ContactProfileScreen> self(this);
    const QString name = contactText(m_contact, "name");
    const QString title = QStringLiteral("Block Contact");
    const QString message = QStringLiteral("Are you sure you want to block ") + name
        + QStringLiteral("? They won't be able to message or call you.");
    const bool yes = co_await confirmWithDialog(this, title, message, QStringLiteral("Block"));
    if (!self || !yes)
        co_return;
    const std::optional<ApiResponse<Json>> blocked = co_await blockUserWithinDeadline(userId, kRequestTimeoutMs);
    if (!self)
        co_return;
    if (blocked && blocked->success()) {
        MixpanelAnalyticsService::instance().track(QStringLiteral("contact_blocked"),
            QVariantMap { { QStringLiteral("contact_name"), name }, { QStringLiteral("user_id"), userId } });
        showSnackBar(name + QStringLiteral(" has been blocked"), false);
        closeScreen();
        co_return;
    }
    showSnackBar(blocked ? blocked->error().value_or(QStringLiteral("Failed to block user"))
                         : QStringLiteral("Failed to block user"),
        true);
}

void ContactProfileScreen::showSnackBar(const QString& message, bool failure, qint64 durationMs)
{
    ScaffoldMessenger* messenger = ScaffoldMessenger::maybeOf(this);
    // With no messenger above the screen, the text goes to the debug log and nothing is shown.
    if (!messenger) {
        qDebug().noquote() << "CONTACT_PROFILE: " + message;
        return;
    }
    ScaffoldMessenger::SnackBar snackBar;
    snackBar.message = message;
    snackBar.durationMs = durationMs;
    // Only failures override the colours; other messages keep the snack bar's defaults.
    if (failure) {
        snackBar.backgroundColor = m_style.danger;
        snackBar.textColor = m_style.onAccent;
    }
    messenger->showSnackBar(snackBar);
}

void ContactProfileScreen::closeScreen()
{
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        return;
    // pop() closes whatever is on top, so it is right only while this screen is there. If another
    // screen was opened above it during a request, popping would close that one; removeRoute takes
    // out this screen and leaves the other in place.
    if (navigator->currentScreen() == this)
        navigator->pop();
    else
        navigator->removeRoute(this);
}
