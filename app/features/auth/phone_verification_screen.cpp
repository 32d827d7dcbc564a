/*
 * Leads the user through two steps on one screen, entering a phone number and entering the code
 * sent to it, with an optional shortcut when the service verifies the number at once. The step,
 * the loading flag, the error text and the countdown are the shared state; methods change them and
 * then call refresh, which derives what the widgets show. Requests are coroutines that may outlast
 * the screen, so they check a QPointer after each await. Success from either step ends in
 * verified, which stores the result and calls onVerified.
 */
#include "app/features/auth/phone_verification_screen.h"

#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/core/design/styled_text.h"
#include "app/core/design/typography.h"
#include "app/core/navigation/navigator.h"
#include "app/features/auth/auth_style.h"
#include "app/features/auth/auth_text_styles.h"
#include "app/features/auth/resend_countdown.h"
#include "app/services/api/phone_verification_service.h"
#include "app/utils/exception_text.h"
#include "app/utils/preferences.h"
#include "app/widgets/clear_scroll_area.h"
#include "app/widgets/code_box_row.h"
#include "app/widgets/common_functions.h"
#include "app/widgets/cyberpunk_background.h"
#include "app/widgets/phone_number_input.h"
#include "packages/core/clock/clock_timer.h"
#include "packages/design_system/foundation/filled_button.h"
#include "packages/design_system/foundation/material_icons.h"
#include "packages/design_system/foundation/plain_label.h"
#include "packages/design_system/foundation/round_icon_button.h"

#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

const QString kVerifiedToast = QStringLiteral("Phone verified successfully!");
// Shown when a request throws; the details of the exception go to the log only.
const QString kExceptionText = QStringLiteral("An error occurred. Please try again.");
// When the phone-number module cannot be loaded no number can be checked or sent.
const QString kPhoneNumbersMissing
    = QStringLiteral("Phone numbers are not supported by this installation, so your phone cannot be verified.");

void phoneVerificationScreenLog(const QString& line)
{
    // With noquote the line is logged as it is, without quotes or escapes.
    qDebug().noquote() << "[PhoneVerification] " + line;
}

void phoneVerificationScreenTrack(const QString& event, const QVariantMap& properties)
{
    MixpanelAnalyticsService::instance().track(event, properties);
}

// The circular phone badge at the top of the column.
class PhoneBadge : public QWidget {
public:
    explicit PhoneBadge(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(AuthStyle::phoneBadgeSize, AuthStyle::phoneBadgeSize);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(argb(AuthStyle::phoneBadgeRing), AuthStyle::phoneBadgeRingWidth));
        painter.setBrush(argb(AuthStyle::phoneBadgeFill));
        // The ring's pen is centred on the ellipse's path, so half its width must stay inside the
        // widget: a ring 2 wide needs an inset of 1.
        const double inset = AuthStyle::phoneBadgeRingWidth / 2;
        painter.drawEllipse(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
        const double icon = AuthStyle::phoneBadgeIconSize;
        MaterialIcons::paint(painter, QRectF((width() - icon) / 2, (height() - icon) / 2, icon, icon),
            MaterialIcon::phone_iphone, argb(AuthStyle::phoneBadgeIcon));
    }
};

// Shared by the two links under the main button: no fill in either state, so being disabled shows
// only in the text colour.
FilledButton::Style textButtonStyle()
{
    FilledButton::Style style;
    style.fill = Qt::transparent;
    style.disabledFill = Qt::transparent;
    style.foreground = argb(AuthStyle::linkButtonText);
    style.disabledForeground = argb(AuthStyle::linkButtonDisabled);
    style.height = AuthStyle::linkButtonHeight;
    style.label = AuthTextStyles::poppins(AuthStyle::linkButtonLabelSize, 500, argb(AuthStyle::linkButtonText));
    return style;
}

} // namespace

// The order matters: build creates the widgets that refresh writes to, and the error text is set
// before refresh so that it shows from the start.
PhoneVerificationScreen::PhoneVerificationScreen(QString userId, QString sessionToken, std::function<void()> onVerified,
    std::function<void()> onBack, QWidget* parent)
    : QWidget(parent)
    , userId(std::move(userId))
    , sessionToken(std::move(sessionToken))
    , onVerified(std::move(onVerified))
    , onBack(std::move(onBack))
    , m_countdown(new ResendCountdown(this))
{
    setObjectName(QStringLiteral("phoneVerificationScreen"));
    build();
    if (!PhoneNumberParser::available())
        m_errorText = kPhoneNumbersMissing;
    // Each change of the countdown redraws the resend link's text and state.
    connect(m_countdown, &ResendCountdown::changed, this, &PhoneVerificationScreen::refresh);
    refresh();
    MixpanelAnalyticsService::instance().trackScreen(
        QStringLiteral("phone_verification"), { { QStringLiteral("step"), QStringLiteral("enter_phone") } });
    // After the first frame: the phone field takes the keyboard.
    QPointer<PhoneVerificationScreen> self = this;
    ClockTimer::singleShot(0, this, [self] {
        if (self && self->m_step == PhoneVerificationStep::enterPhone)
            self->m_phoneInput->field()->setFocus(Qt::OtherFocusReason);
    });
}

PhoneVerificationScreen::~PhoneVerificationScreen() = default;

// Creates the widgets of both steps once. Texts that depend on the step start empty here and are
// filled by refresh.
void PhoneVerificationScreen::build()
{
    m_background
        = new CyberpunkBackground(argb(AuthStyle::page), argb(AuthStyle::pageGlow), AuthStyle::pageGlowOpacity, this);

    m_scroll = new QScrollArea(this);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(AuthStyle::phonePadding);
    column->setSpacing(0);
    // With the stretch of 2 at the end, a third of the spare height goes above the content: of 300
    // spare pixels, 100 above and 200 below.
    column->addStretch(1);
    column->addWidget(new PhoneBadge(content), 0, Qt::AlignHCenter);
    column->addSpacing(AuthStyle::phoneBadgeGap);

    TextStyle titleStyle = AuthTextStyles::poppins(AuthStyle::phoneTitleSize, 700, argb(AuthStyle::onPage));
    titleStyle.fontFamily = FontFamilies::chillax;
    m_title = new StyledText(QString(), titleStyle, content);
    m_title->setObjectName(QStringLiteral("phoneTitle"));
    m_title->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    column->addWidget(m_title);
    column->addSpacing(AuthStyle::phoneTitleGap);
    m_subtitle = new StyledText(QString(),
        AuthTextStyles::poppins(
            AuthStyle::phoneSubtitleSize, 400, argb(AuthStyle::phoneSubtitle), AuthStyle::phoneSubtitleLineHeight),
        content);
    m_subtitle->setObjectName(QStringLiteral("phoneSubtitle"));
    m_subtitle->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    column->addWidget(m_subtitle);
    column->addSpacing(AuthStyle::phoneSubtitleGap);

    m_inputs = new QStackedWidget(content);
    m_phoneInput = new PhoneNumberInput(QStringLiteral("US"), m_inputs);
    // Only remembers the parsed number; it is judged when sending, so no error appears while the
    // user is still typing.
    connect(m_phoneInput, &PhoneNumberInput::changed, this,
        [this](const PhoneNumberRecord& record) { m_parsedNumber = record; });
    // Enter in the field calls the request directly and does not go through the main button, so
    // the disabled or loading button does not hold it back.
    connect(m_phoneInput, &PhoneNumberInput::submitted, this, [this] { sendVerificationCode(); });
    auto* codePage = new QWidget(m_inputs);
    auto* codeLayout = new QVBoxLayout(codePage);
    codeLayout->setContentsMargins(0, 0, 0, 0);
    // 48 by 60, 8 apart.
    m_codeBoxes = new CodeBoxRow(CodeBoxRow::InputRule::wholeCode, CodeBoxRow::FixedBoxes {}, codePage);
    // A completed code is checked without a press on Verify.
    connect(m_codeBoxes, &CodeBoxRow::codeEntered, this, [this] { verifyCode(); });
    codeLayout->addWidget(m_codeBoxes, 0, Qt::AlignHCenter);
    auto* phonePage = new QWidget(m_inputs);
    auto* phoneLayout = new QVBoxLayout(phonePage);
    phoneLayout->setContentsMargins(0, 0, 0, 0);
    phoneLayout->addWidget(m_phoneInput);
    // refresh selects these pages by index: 0 is the phone number, 1 the code.
    m_inputs->addWidget(phonePage);
    m_inputs->addWidget(codePage);
    // Keeps the stack from growing beyond its size hint, so spare height goes to the stretches
    // above and below.
    m_inputs->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    column->addWidget(m_inputs);
    column->addSpacing(AuthStyle::phoneSectionGap);

    m_errorBox = plainLabel(content);
    m_errorBox->setObjectName(QStringLiteral("phoneError"));
    m_errorBox->setWordWrap(true);
    m_errorBox->setAlignment(Qt::AlignCenter);
    // The first arg call fills %1 and %2 together; each later one fills the lowest number left, so
    // the calls must stay in this order: radius, text colour, padding, font size.
    m_errorBox->setStyleSheet(
        QStringLiteral("QLabel { background: %1; border: 1px solid %2; border-radius: %3px; "
                       "color: %4; padding: %5px; font-size: %6px; }")
            .arg(AuthStyle::css(AuthStyle::phoneErrorFill), AuthStyle::css(AuthStyle::phoneErrorBorder))
            .arg(AuthStyle::cardRadius)
            .arg(AuthStyle::css(AuthStyle::phoneErrorText))
            .arg(AuthStyle::phoneErrorPadding)
            .arg(AuthStyle::phoneErrorFontSize));
    column->addWidget(m_errorBox);
    column->addSpacing(AuthStyle::phoneSectionGap);

    FilledButton::Style mainStyle;
    mainStyle.fill = argb(AuthStyle::phoneButtonFill);
    mainStyle.disabledFill = argb(AuthStyle::phoneButtonDisabledFill);
    mainStyle.foreground = argb(AuthStyle::phoneButtonText);
    mainStyle.disabledForeground = argb(AuthStyle::phoneButtonText);
    mainStyle.height = AuthStyle::filledButtonHeight;
    mainStyle.radius = AuthStyle::filledButtonRadius;
    mainStyle.loaderColor = argb(AuthStyle::phoneButtonText);
    mainStyle.label = AuthTextStyles::poppins(AuthStyle::phoneButtonLabelSize, 600, argb(AuthStyle::phoneButtonText));
    mainStyle.fullWidth = true;
    // Created without label and action, because refresh sets both for the current step.
    m_mainButton = new FilledButton(QString(), {}, mainStyle, content);
    m_mainButton->setObjectName(QStringLiteral("phoneMainButton"));
    column->addWidget(m_mainButton);
    column->addSpacing(AuthStyle::phoneButtonGap);

    m_codeActions = new QWidget(content);
    auto* actions = new QVBoxLayout(m_codeActions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(AuthStyle::phoneActionSpacing);
    m_changeNumberButton = new FilledButton(
        QStringLiteral("Change phone number"), [this] { goBackToPhoneEntry(); }, textButtonStyle(), m_codeActions);
    m_changeNumberButton->setObjectName(QStringLiteral("changeNumberButton"));
    // The label is empty here, since it depends on the countdown.
    m_resendButton = new FilledButton(
        QString(), [this] { resendCode(); }, textButtonStyle(), m_codeActions);
    m_resendButton->setObjectName(QStringLiteral("resendButton"));
    actions->addWidget(m_changeNumberButton, 0, Qt::AlignHCenter);
    actions->addWidget(m_resendButton, 0, Qt::AlignHCenter);
    column->addWidget(m_codeActions);
    column->addStretch(2);
    setClearScrollContent(m_scroll, content);

    auto* back = new RoundIconButton(
        MaterialIcon::arrow_back_ios_new, AuthStyle::backButtonIconSize, AuthStyle::backButtonSize,
        argb(AuthStyle::backButtonIcon), [this] { goBack(); }, this);
    back->setObjectName(QStringLiteral("phoneBack"));
    back->setStyleSheet(QString());
    m_backButton = back;

    // Lies over the whole screen while a request runs and keeps clicks from the controls below,
    // the back button included.
    m_veil = new QWidget(this);
    m_veil->setObjectName(QStringLiteral("phoneVeil"));
    m_veil->setAttribute(Qt::WA_StyledBackground);
    m_veil->setStyleSheet(QStringLiteral("background: %1;").arg(AuthStyle::css(AuthStyle::phoneVeil)));
    m_veil->hide();
}

// The background, the scroll area and the veil each fill the screen and are placed by hand, as
// they are in no layout.
void PhoneVerificationScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_background->setGeometry(rect());
    m_scroll->setGeometry(rect());
    m_backButton->setGeometry(
        QRect(AuthStyle::backButtonAt, QSize(AuthStyle::backButtonSize, AuthStyle::backButtonSize)));
    m_backButton->raise();
    m_veil->setGeometry(rect());
    // Raised last, so that it also covers the back button raised just before.
    m_veil->raise();
}

void PhoneVerificationScreen::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), argb(AuthStyle::page));
}

void PhoneVerificationScreen::mousePressEvent(QMouseEvent* event)
{
    // A tap outside a field takes the keyboard away.
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    // The press goes on to the base class, which leaves it unhandled.
    QWidget::mousePressEvent(event);
}

bool PhoneVerificationScreen::canResend() const
{
    return m_countdown->canResend();
}

int PhoneVerificationScreen::resendCountdown() const
{
    return m_countdown->seconds();
}

// The one place where state becomes visible. It reads the members and sets all dependent widgets
// anew, so it can be called after any change and as often as needed.
void PhoneVerificationScreen::refresh()
{
    const bool phoneStep = m_step == PhoneVerificationStep::enterPhone;
    m_title->setText(phoneStep ? QStringLiteral("Verify Your Phone") : QStringLiteral("Enter Verification Code"));
    // The number shown is the one the code was requested for, not the current content of the phone
    // field.
    m_subtitle->setText(phoneStep
            ? QStringLiteral("We'll send you a one-time verification code to confirm your identity.")
            : QStringLiteral("Enter the 6-digit code sent to\n") + m_sentNumber.value_or(QString()));
    m_inputs->setCurrentIndex(phoneStep ? 0 : 1);
    m_errorBox->setVisible(m_errorText.has_value());
    m_errorBox->setText(m_errorText.value_or(QString()));
    m_mainButton->setText(phoneStep ? QStringLiteral("Send Verification Code") : QStringLiteral("Verify"));
    if (phoneStep)
        m_mainButton->setOnPressed([this] { sendVerificationCode(); });
    else
        m_mainButton->setOnPressed([this] { verifyCode(); });
    m_mainButton->setLoading(m_isLoading);
    // Only the phone step depends on the parser; Verify stays available without it.
    m_mainButton->setDisabledFlag(phoneStep && !PhoneNumberParser::available());
    m_codeActions->setVisible(!phoneStep);
    // With 42 seconds left the link reads "Resend in 42s" and is disabled; it can be pressed once
    // canResend is true.
    m_resendButton->setText(
        canResend() ? QStringLiteral("Resend code") : QStringLiteral("Resend in %1s").arg(m_countdown->seconds()));
    m_resendButton->setDisabledFlag(!canResend());
    // One code is checked once: no typing while a request runs.
    m_codeBoxes->setBoxesEnabled(!m_isLoading);
    // The veil follows the loading flag alone, so a path that clears the flag must also reach
    // refresh to lift it.
    m_veil->setVisible(m_isLoading);
}

void PhoneVerificationScreen::setLoading(bool loading)
{
    m_isLoading = loading;
    refresh();
}

// Calls refresh, so callers set the loading flag or the step first and have both shown in one go.
void PhoneVerificationScreen::setErrorText(std::optional<QString> text)
{
    m_errorText = std::move(text);
    refresh();
}

QString PhoneVerificationScreen::countryCode() const
{
    // Before a number has been parsed this falls back to the country the phone input starts with.
    return m_parsedNumber.isoCode.isEmpty() ? QStringLiteral("US") : m_parsedNumber.isoCode;
}

QString PhoneVerificationScreen::getCode() const
{
    return m_codeBoxes->code();
}

// Checks the input, requests a code and moves on to the code step. It serves the main button,
// Enter in the field and resendCode. Callers from buttons drop the returned task; the coroutine
// runs on regardless.
QCoro::Task<> PhoneVerificationScreen::sendVerificationCode()
{
    // Enter in the phone field reaches here past the disabled button: one code at a time.
    if (m_isLoading)
        co_return;
    QPointer<PhoneVerificationScreen> self = this;
    // Checked here too, since Enter in the field gets past the disabled button.
    if (!PhoneNumberParser::available()) {
        setErrorText(kPhoneNumbersMissing);
        co_return;
    }
    if (m_phoneInput->field()->text().trimmed().isEmpty()) {
        m_isLoading = false;
        setErrorText(QStringLiteral("Please enter your phone number"));
        co_return;
    }
    // There is text in the field, but the input has reported no usable number for it.
    if (m_parsedNumber.phoneNumber.isEmpty()) {
        m_isLoading = false;
        setErrorText(QStringLiteral("Please enter a valid phone number"));
        co_return;
    }
    // Set directly, because setErrorText below refreshes the screen with the flag, the number and
    // the cleared error together.
    m_isLoading = true;
    // Kept as a member for the code step: the subtitle shows it, and verifyCode sends it along
    // with the code.
    m_sentNumber = m_parsedNumber.phoneNumber;
    setErrorText(std::nullopt);
    // Copies in the coroutine stay valid if the screen is destroyed during the request.
    const QString number = *m_sentNumber;
    const QString token = sessionToken;
    const QString user = userId;
    try {
        const SendCodeResult result = co_await PhoneVerificationService::sendVerificationCode(token, number, user);
        if (!self)
            co_return;
        // The service may verify the number without a code; the code step is then skipped.
        if (result.success && result.autoVerified) {
            phoneVerificationScreenTrack(QStringLiteral("phone_verification_auto_verified"),
                { { QStringLiteral("country_code"), countryCode() } });
            verified(number);
            co_return;
        }
        if (result.success) {
            phoneVerificationScreenTrack(
                QStringLiteral("phone_verification_code_sent"), { { QStringLiteral("country_code"), countryCode() } });
            // Neither this nor the new step shows until startResendCountdown refreshes the screen.
            m_isLoading = false;
            m_step = PhoneVerificationStep::enterCode;
            startResendCountdown();
            // Focus moves in a later turn of the event loop. The step is checked again, as the
            // user may have gone back by then.
            ClockTimer::singleShot(0, this, [self] {
                if (self && self->m_step == PhoneVerificationStep::enterCode)
                    self->m_codeBoxes->focusBox(0);
            });
            co_return;
        }
        m_isLoading = false;
        setErrorText(result.error.value_or(QStringLiteral("Failed to send code")));
    } catch (...) {
        phoneVerificationScreenLog("Sending failed: " + exceptionText(std::current_exception()));
        // The log line above needs no member, so a failure is logged even when the screen is gone.
        if (!self)
            co_return;
        m_isLoading = false;
        setErrorText(kExceptionText);
    }
}

// Checks the entered code against the number it was sent to. It is reached from the Verify button
// and from the boxes when a code is complete.
QCoro::Task<> PhoneVerificationScreen::verifyCode()
{
    QPointer<PhoneVerificationScreen> self = this;
    // The button is disabled while a request runs; the boxes too, but a code may complete from
    // both at once.
    if (m_isLoading)
        co_return;
    const QString code = getCode();
    // Verify can be pressed with boxes still empty; that ends here without a request.
    if (code.size() != CodeBoxRow::kBoxCount) {
        setErrorText(QStringLiteral("Please enter the 6-digit code"));
        co_return;
    }
    m_isLoading = true;
    setErrorText(std::nullopt);
    // Guards the dereference below: without a requested number there is nothing to check the code
    // against.
    if (!m_sentNumber) {
        m_isLoading = false;
        setErrorText(QStringLiteral("Authentication error. Please try again."));
        co_return;
    }
    const QString number = *m_sentNumber;
    const QString token = sessionToken;
    const QString user = userId;
    try {
        const VerifyCodeResult result = co_await PhoneVerificationService::verifyCode(token, code, number, user);
        if (!self)
            co_return;
        if (result.success) {
            phoneVerificationScreenTrack(
                QStringLiteral("phone_verification_success"), { { QStringLiteral("country_code"), countryCode() } });
            verified(number);
            co_return;
        }
        const QString error = result.error.value_or(QStringLiteral("Invalid code"));
        // The event carries the service's own error, empty if it gave none, whereas the user then
        // reads "Invalid code".
        phoneVerificationScreenTrack(QStringLiteral("phone_verification_failed"),
            { { QStringLiteral("error"), result.error.value_or(QString()) } });
        m_isLoading = false;
        m_codeBoxes->clear();
        setErrorText(error);
        // Must follow setErrorText: its refresh enables the boxes again, and a disabled widget
        // does not accept focus.
        m_codeBoxes->focusBox(0);
    } catch (...) {
        phoneVerificationScreenLog("Verifying failed: " + exceptionText(std::current_exception()));
        if (!self)
            co_return;
        // The code stays in the boxes here, unlike after a refusal, so the same one can be
        // submitted again with Verify.
        m_isLoading = false;
        setErrorText(kExceptionText);
    }
}

// Repeats the whole send, including its checks and its error texts, once the countdown allows it.
QCoro::Task<> PhoneVerificationScreen::resendCode()
{
    if (!canResend())
        co_return;
    QPointer<PhoneVerificationScreen> self = this;
    setErrorText(std::nullopt);
    QCoro::Task<> sending = sendVerificationCode();
    // sendVerificationCode handles a failed request itself, so the lines below run after success
    // and failure alike.
    co_await sending;
    // The screen may be gone by now, for instance when the number was verified at once and the
    // opener replaced it. Otherwise the wait starts again, whether or not the code went out.
    if (self)
        startResendCountdown();
}

void PhoneVerificationScreen::startResendCountdown()
{
    // refresh follows the start, so the link shows the new countdown at once.
    m_countdown->start();
    refresh();
}

// Returns to the phone step for another number. The countdown is left alone, as it restricts only
// the resend link and starts afresh with the next code.
void PhoneVerificationScreen::goBackToPhoneEntry()
{
    m_step = PhoneVerificationStep::enterPhone;
    // Reset directly rather than through setErrorText, so that the single refresh below shows the
    // step and the error together.
    m_errorText.reset();
    m_codeBoxes->clear();
    refresh();
    // After refresh, so that the field's page is the current one when it takes the focus.
    m_phoneInput->field()->setFocus(Qt::OtherFocusReason);
}

// The common end of both ways to succeed. The loading flag stays set, so the veil remains until
// the screen goes away.
void PhoneVerificationScreen::verified(const QString& phoneNumber)
{
    // A failure to store is only logged: the number is verified by then, so the toast and
    // onVerified must still follow.
    try {
        Preferences& preferences = Preferences::instance();
        preferences.setBool(QStringLiteral("phone_verified"), true);
        preferences.setString(QStringLiteral("verified_phone_number"), phoneNumber);
    } catch (...) {
        phoneVerificationScreenLog("Storing the verified number failed: " + exceptionText(std::current_exception()));
    }
    // The callback comes last because it may lead to the screen's removal; both callers return
    // right after this method.
    CommonFunction::showToast(kVerifiedToast);
    // Busy until the opener replaces the screen.
    if (onVerified)
        onVerified();
}

void PhoneVerificationScreen::goBack()
{
    // The opener's own handler replaces the default; returning here keeps the navigator from
    // popping a route as well.
    if (onBack) {
        onBack();
        return;
    }
    // The last route stays: the navigator is never left empty.
    if (Navigator* navigator = Navigator::of(this))
        navigator->pop();
}
