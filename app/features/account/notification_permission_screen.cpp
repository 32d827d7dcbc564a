/*
 * Builds an invitation page to switch on notifications and moves the user on to the chat home
 * route. The constructor stacks a backdrop, a scrolling content column and a preview banner, then
 * starts the entrance animation, a check for existing authorisation and the banner timer. Button
 * presses start coroutines that await the controller, and the outcome picks a dialog, a snack bar
 * or navigation. Since navigation can remove the page during a wait, those coroutines test a
 * guarded pointer before using members again.
 */
#include "app/features/account/notification_permission_screen.h"

#include "app/core/design/styled_text.h"
#include "app/core/navigation/app_navigator.h"
#include "app/core/navigation/navigator.h"
#include "app/core/navigation/scaffold_messenger.h"
#include "app/core/random/random_source.h"
#include "app/features/account/notification_backdrop.h"
#include "app/features/account/notification_bell.h"
#include "app/features/account/notification_permission_controller.h"
#include "app/features/account/notification_permission_style.h"
#include "app/features/account/notification_preview_banner.h"
#include "app/l10n/app_localizations.h"
#include "app/widgets/clear_scroll_area.h"
#include "app/widgets/modals/base_dialog.h"
#include "app/widgets/modals/dialog_style.h"
#include "packages/core/clock/clock.h"
#include "packages/core/haptics/haptic_feedback.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/curves.h"
#include "packages/design_system/foundation/filled_button.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

const AppLocalizations& permissionTexts(const QWidget* context)
{
    const AppLocalizations* table = AppLocalizations::of(context);
    // When no table is found for the widget, the English one is used, so callers always get a
    // valid reference.
    return table ? *table : lookupAppLocalizations(QStringLiteral("en"));
}

FilledButton::Style permissionButton(const QColor& fill, const TextStyle& label, double height, double radius)
{
    FilledButton::Style style;
    style.fill = fill;
    // The disabled colours equal the normal ones, so the button keeps its look while it cannot be
    // pressed. The loader takes the label's colour to stay visible on the same fill.
    style.disabledFill = fill;
    style.foreground = label.color;
    style.disabledForeground = label.color;
    style.height = height;
    style.radius = radius;
    style.label = label;
    style.loaderColor = label.color;
    style.haptic = true;
    return style;
}

// "Enable Notifications" with the bell before its label.
class EnableNotificationsButton : public FilledButton {
public:
    using FilledButton::FilledButton;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The base class paints first and its painter has ended by the time ours opens, as a
        // widget allows one active painter at a time. The bell then lands on top of the fill.
        FilledButton::paintEvent(event);
        // No label is expected beside a loading indicator, so the bell is left out as well.
        if (isLoading())
            return;
        const TextStyle& label = buttonStyle().label;
        const double textWidth = QFontMetricsF(label.font()).horizontalAdvance(text());
        const double icon = 22;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Measured from a centred label, so the label stays in the middle and the bell hangs to
        // its left. At a width of 400 with a text of 180, the bell starts at 110 - 22 - 10 = 78
        // and ends 10 short of the text.
        const double left = (width() - textWidth) / 2.0 - icon - 10;
        MaterialIcons::paint(painter, QRectF(left, (height() - icon) / 2.0, icon, icon),
            MaterialIcon::notifications_active, label.color);
    }
};

// One benefit: an emoji, a title and a line under it, on a translucent card.
QWidget* benefitRow(const QString& emoji, const QString& title, const QString& text, QWidget* parent)
{
    const NotificationPermissionStyle& s = NotificationPermissionStyle::standard();
    auto* card = new QWidget(parent);
    card->setObjectName(QStringLiteral("benefit"));
    // A plain QWidget needs this attribute to draw the style sheet's fill and border. The sheet
    // selects by object name so that the child labels do not get a border of their own.
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#benefit { background: %1; border: 1px solid %2; border-radius: 16px; }")
                            .arg(cssColor(s.benefitFill), cssColor(s.benefitBorder)));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(14);
    auto* icon = new StyledText(emoji, s.benefitEmoji, card);
    icon->setWordWrap(false);
    // A fixed column width makes the titles of all the cards start at the same x, however wide
    // each emoji is.
    icon->setFixedWidth(34);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new StyledText(title, s.benefitTitle, card));
    texts->addWidget(new StyledText(text, s.benefitText, card));
    row->addLayout(texts, 1);
    return card;
}

} // namespace

NotificationPermissionScreen::NotificationPermissionScreen(bool fromOnboarding, QWidget* parent)
    : QWidget(parent)
    , fromOnboarding(fromOnboarding)
    , m_controller(new NotificationPermissionController(fromOnboarding, {}, this))
{
    setObjectName(QStringLiteral("NotificationPermissionScreen"));
    // The source lives only until the constructor returns, so the backdrop may use it while being
    // built but must not hold on to the reference.
    const std::unique_ptr<RandomSource> random = RandomSource::system();
    m_backdrop = new NotificationBackdrop(*random, this);

    auto* scroll = new QScrollArea(this);
    auto* page = new QWidget;
    auto* pageLayout = new QHBoxLayout(page);
    pageLayout->setContentsMargins(24, 0, 24, 0);
    m_content = buildContent();
    m_content->setParent(page);
    pageLayout->addWidget(m_content);
    setClearScrollContent(scroll, page);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    m_fade = new QGraphicsOpacityEffect(m_content);
    m_content->setGraphicsEffect(m_fade);
    m_slideController = new AnimationController(800, this);
    m_fadeController = new AnimationController(600, this);
    connect(m_slideController, &AnimationController::valueChanged, this, &NotificationPermissionScreen::applyEntrance);
    connect(m_fadeController, &AnimationController::valueChanged, this, &NotificationPermissionScreen::applyEntrance);
    // Applied once by hand so that the page starts in its first pose instead of flashing at full
    // opacity before a tick. It reads both controllers and the effect, so all three must exist by
    // now.
    applyEntrance();
    m_fadeController->forward();
    m_slideController->forward();

    m_banner = new NotificationPreviewBanner(this);
    // Stacking order matters: the backdrop goes beneath the scroll area, which would otherwise be
    // covered, and the banner goes above it.
    m_backdrop->lower();
    m_banner->raise();

    m_controller->trackScreenView();
    // A QCoro task starts running at once and goes on after its handle is dropped, so the
    // constructor does not wait for the answer.
    checkExistingPermissions();
    Clock::instance().schedule(kBannerShowMs, this, [this] { showPreviewNotification(); });
}

QCoro::Task<> NotificationPermissionScreen::checkExistingPermissions()
{
    QPointer<NotificationPermissionScreen> self(this);
    const bool authorised = co_await NotificationPermissionController::checkExistingPermissions();
    // The page may have been closed during the wait, so the pointer is tested before `this` is
    // used.
    if (authorised && self)
        Clock::instance().schedule(kLeaveWhenAuthorisedMs, this, [this] { navigateToMainScreen(); });
}

// Returns the column without a parent; the constructor puts it into the scrolled page. The button
// callbacks drop the tasks they start, which keep running by themselves. Sets m_enable as a side
// effect, which enableNotifications() needs for the loading state.
QWidget* NotificationPermissionScreen::buildContent()
{
    const NotificationPermissionStyle& s = NotificationPermissionStyle::standard();
    const AppLocalizations& texts = permissionTexts(this);
    auto* content = new QWidget;
    content->setMaximumWidth(s.maxContentWidth);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 16, 0, 24);
    column->setSpacing(0);

    auto* skip = new FilledButton(
        texts.skip(), [this] { skipNotifications(); }, permissionButton(s.skipFill, s.skipText, 34, 17), content);
    skip->setObjectName(QStringLiteral("skipButton"));
    column->addWidget(skip, 0, Qt::AlignRight);
    column->addSpacing(8);

    column->addWidget(new NotificationBell(content), 0, Qt::AlignHCenter);
    column->addSpacing(12);
    auto* title = new StyledText(QStringLiteral("Never Miss a Moment"), s.title, content);
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    column->addSpacing(12);
    auto* message = new StyledText(QStringLiteral("Get notified when friends message you, new matches appear, and "
                                                  "exciting updates happen."),
        s.message, content);
    message->setAlignment(Qt::AlignHCenter);
    column->addWidget(message);
    column->addSpacing(28);

    const struct {
        const char* emoji;
        const char* title;
        const char* text;
    } benefits[] = {
        { "💬", "New Messages", "Know instantly when friends send you a message" },
        { "🎉", "Match Alerts", "Get notified when someone wants to connect with you" },
        { "👋", "Friend Requests", "Never miss a connection opportunity" },
    };
    for (const auto& benefit : benefits) {
        // The literals hold emoji as UTF-8 bytes, hence the explicit conversion.
        column->addWidget(benefitRow(QString::fromUtf8(benefit.emoji), QString::fromUtf8(benefit.title),
            QString::fromUtf8(benefit.text), content));
        column->addSpacing(12);
    }
    column->addSpacing(20);

    FilledButton::Style enableStyle = permissionButton(s.buttonFill, s.buttonText, s.buttonHeight, s.buttonRadius);
    enableStyle.fullWidth = true;
    m_enable = new EnableNotificationsButton(
        QStringLiteral("Enable Notifications"), [this] { enableNotifications(); }, enableStyle, content);
    m_enable->setObjectName(QStringLiteral("enableButton"));
    column->addWidget(m_enable);
    column->addSpacing(8);
    FilledButton::Style laterStyle = permissionButton(Qt::transparent, s.laterText, 44, 12);
    laterStyle.fullWidth = true;
    auto* later = new FilledButton(
        texts.maybe_later(), [this] { skipNotifications(); }, laterStyle, content);
    later->setObjectName(QStringLiteral("maybeLaterButton"));
    column->addWidget(later);
    // Takes up spare height at the bottom, so a tall window does not spread the rows apart.
    column->addStretch(1);
    return content;
}

void NotificationPermissionScreen::applyEntrance()
{
    m_fade->setOpacity(Curves::easeOut.transform(m_fadeController->value()));
    const double slide = 1.0 - Curves::easeOutCubic.transform(m_slideController->value());
    // The slide is a shrinking top margin, because the layout would undo a direct move. With a
    // height hint of 700 it begins at 210 and ends at 0.
    const int offset = qRound(0.3 * m_content->sizeHint().height() * slide);
    m_content->setContentsMargins(0, offset, 0, 0);
    // The fade takes 600 ms and the slide 800 ms, so both are tested. Once done, the effect is
    // switched off, since it would otherwise render the whole column off screen at each repaint
    // just to draw it opaque.
    if (m_fadeController->value() >= 1.0 && m_slideController->value() >= 1.0)
        m_fade->setEnabled(false);
}

void NotificationPermissionScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
}

// Neither overlay is in the layout, so each resize has to place them by hand. The banner keeps 8
// pixels free on either side up to a width of 440: a page of 400 gives 384 at x = 8, a page of 800
// gives 440 at x = 180.
void NotificationPermissionScreen::placeOverlays()
{
    m_backdrop->setGeometry(rect());
    const int bannerWidth = std::min(width() - 16, 440);
    m_banner->setGeometry((width() - bannerWidth) / 2, 8, bannerWidth, m_banner->sizeHint().height());
}

void NotificationPermissionScreen::showPreviewNotification()
{
    HapticFeedback::lightImpact();
    setBannerVisible(true);
    // Counted from the moment the banner is shown, so it goes about 5.5 s after the page was
    // built.
    Clock::instance().schedule(kBannerHideMs, this, [this] { setBannerVisible(false); });
}

void NotificationPermissionScreen::setBannerVisible(bool visible)
{
    m_bannerVisible = visible;
    m_banner->setVisible(visible);
}

QCoro::Task<> NotificationPermissionScreen::enableNotifications()
{
    // A second press while a request is pending is ignored, so the permission is not asked for
    // twice at once.
    if (m_loading)
        co_return;
    QPointer<NotificationPermissionScreen> self(this);
    m_loading = true;
    m_enable->setLoading(true);
    const NotificationPermissionController::Outcome outcome = co_await m_controller->enable();
    if (!self)
        co_return;
    const NotificationPermissionStyle& s = NotificationPermissionStyle::standard();
    ScaffoldMessenger* messenger = ScaffoldMessenger::maybeOf(this);
    switch (outcome) {
    case NotificationPermissionController::Outcome::denied:
        // The page stays open beneath the dialog. The loading state is cleared after the switch,
        // so a user who dismisses the dialog can press the button again.
        showPermissionDeniedDialog();
        break;
    case NotificationPermissionController::Outcome::granted:
        HapticFeedback::mediumImpact();
        if (messenger) {
            ScaffoldMessenger::SnackBar snackBar;
            snackBar.message = permissionTexts(this).notifications_enabled_success();
            snackBar.backgroundColor = s.grantedSnack;
            snackBar.textColor = s.buttonFill;
            // The message lasts 2000 ms and the page leaves after 1500 ms, which gives the user
            // time to read it before the route changes.
            snackBar.durationMs = 2000;
            messenger->showSnackBar(snackBar);
        }
        co_await Clock::delay(kLeaveAfterGrantMs);
        // This second wait gives the page another chance to disappear, so the earlier test no
        // longer counts.
        if (self)
            self->navigateToMainScreen();
        break;
    case NotificationPermissionController::Outcome::failed:
        if (messenger) {
            ScaffoldMessenger::SnackBar snackBar;
            // The user sees a general text; the exception's own wording stays in the controller's
            // errorText().
            snackBar.message = permissionTexts(this).error_enabling_notifications();
            snackBar.backgroundColor = s.errorSnack;
            snackBar.textColor = s.buttonFill;
            messenger->showSnackBar(snackBar);
        }
        // A failure does not hold the user back: the page leaves at once, without the pause that
        // follows a grant.
        navigateToMainScreen();
        break;
    }
    // Tested once more because navigation may have removed this page before its members are reset.
    if (self) {
        self->m_loading = false;
        self->m_enable->setLoading(false);
    }
}

// Leaves only after the controller has finished with the backend. navigateToMainScreen() records
// the page as seen, so if the page has gone meanwhile the mark is set directly instead.
QCoro::Task<> NotificationPermissionScreen::skipNotifications()
{
    QPointer<NotificationPermissionScreen> self(this);
    co_await m_controller->skip();
    if (self)
        self->navigateToMainScreen();
    else
        NotificationPermissionController::markSeen();
}

void NotificationPermissionScreen::showPermissionDeniedDialog()
{
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        return;
    const AppLocalizations& texts = permissionTexts(this);
    // The action is held by the dialog and may run after this page is gone, so it captures a
    // guarded pointer and looks up the navigator afresh.
    QPointer<NotificationPermissionScreen> self(this);
    const QList<DialogAction> actions = {
        DialogAction(
            texts.ok(),
            [self] {
                if (!self)
                    return;
                // Closes the dialog, which is the top route, before the page replaces the
                // remaining routes.
                if (Navigator* own = Navigator::of(self))
                    own->pop();
                self->navigateToMainScreen();
            },
            true),
    };
    auto* dialog = new BaseDialog(
        nullptr, texts.notification_permission_denied(), texts.notification_permission_denied_message(), actions);
    // A tap beside the dialog closes it and leaves the user here.
    PopupRouteOptions options;
    options.barrierColor = DialogStyle::standard().barrier;
    options.barrierDismissible = true;
    navigator->pushPopup(dialog, options);
}

void NotificationPermissionScreen::navigateToMainScreen()
{
    // Marked first, so the page counts as seen even if no navigator is found or the route cannot
    // be built.
    NotificationPermissionController::markSeen();
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        return;
    const RouteSettings settings { QString::fromLatin1(AppNavigator::kChatHomeRoute), QVariant() };
    // A null shell leaves the current routes alone, so the user is not left with an empty stack.
    // Otherwise the stop condition keeps no earlier route, and going back cannot return here.
    if (QWidget* shell = navigator->buildRoute(settings))
        navigator->pushAndRemoveUntil(shell, Navigator::never(), settings);
}
