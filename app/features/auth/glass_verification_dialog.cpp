#include "app/features/auth/glass_verification_dialog.h"

#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/core/design/styled_text.h"
#include "app/features/auth/auth_text_styles.h"
#include "app/features/auth/resend_countdown.h"
#include "app/widgets/code_box_row.h"
#include "app/widgets/icon_badge.h"
#include "packages/design_system/atoms/buttons/app_button.h"
#include "packages/design_system/atoms/buttons/app_text_button.h"

#include <QVBoxLayout>

namespace {

const QColor kGlassVerificationDialogDisabledFill = QColor::fromRgba(0x1FFFFFFF);
const QColor kGlassVerificationDialogDisabledText = QColor::fromRgba(0x66FFFFFF);
constexpr QRgb kGlassVerificationDialogBadgeColor = 0xFF2BC5FF;

QVariantMap withEmail(const QString& email, QVariantMap properties)
{
    properties.insert(QStringLiteral("email"), email);
    properties.insert(QStringLiteral("auth_method"), QStringLiteral("six_digit_code"));
    return properties;
}

} // namespace

GlassVerificationDialog::GlassVerificationDialog(QString email, std::function<void(const QString&)> onVerify,
    std::function<void()> onClose, std::function<void()> onResend, QWidget* parent)
    : GlassDialogCard(parent)
    , m_email(std::move(email))
    , m_onVerify(std::move(onVerify))
    , m_onClose(std::move(onClose))
    , m_onResend(std::move(onResend))
    , m_countdown(new ResendCountdown(this))
    , m_badge(new IconBadge(MaterialIcon::mail_outline, 72, QColor::fromRgba(kGlassVerificationDialogBadgeColor)))
    , m_title(new StyledText(QStringLiteral("Verify your email"), AuthTextStyles::title(24)))
    , m_sentTo(new StyledText(QStringLiteral("We've sent a verification code to:"), AuthTextStyles::subtitle(14)))
    , m_emailText(new StyledText(m_email, AuthTextStyles::caption(15, 700)))
    , m_boxes(new CodeBoxRow(CodeBoxRow::InputRule::spill))
    , m_verifySlot(new QVBoxLayout)
    , m_resend(new AppTextButton(
          QString(), [this] { handleResend(); }, true, ButtonSize::small))
{
    setObjectName(QStringLiteral("glassVerificationDialog"));
    m_title->setObjectName(QStringLiteral("verificationTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    m_sentTo->setAlignment(Qt::AlignCenter);
    m_emailText->setObjectName(QStringLiteral("verificationEmail"));
    m_emailText->setAlignment(Qt::AlignCenter);
    m_emailText->setMaxLines(1);
    m_resend->setObjectName(QStringLiteral("resendButton"));

    QVBoxLayout* layout = body();
    const auto addWithGap = [&](QWidget* widget, Qt::Alignment alignment = {}) {
        layout->addWidget(widget, 0, alignment);
        m_gaps << new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
        layout->addSpacerItem(m_gaps.last());
    };
    addWithGap(m_badge, Qt::AlignHCenter);
    addWithGap(m_title);
    addWithGap(m_sentTo);
    addWithGap(m_emailText);
    addWithGap(m_boxes);
    m_verifySlot->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_verifySlot);
    m_gaps << new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    layout->addSpacerItem(m_gaps.last());
    layout->addWidget(m_resend, 0, Qt::AlignHCenter);
    // Room the card has beyond its content stays below it.
    layout->addStretch(1);

    connect(m_boxes, &CodeBoxRow::codeChanged, this, &GlassVerificationDialog::refresh);
    connect(m_boxes, &CodeBoxRow::codeEntered, this, &GlassVerificationDialog::handleVerify);
    connect(m_countdown, &ResendCountdown::changed, this, &GlassVerificationDialog::refresh);

    m_countdown->start();
    mixpanelAnalytics().track(QStringLiteral("auth_six_digit_dialog_shown"),
        withEmail(m_email, { { QStringLiteral("auth_step"), QStringLiteral("verification_dialog_opened") } }));
    layoutChanged(false);
}

GlassVerificationDialog::~GlassVerificationDialog() = default;

QString GlassVerificationDialog::code() const
{
    return m_boxes->code();
}

bool GlassVerificationDialog::canResend() const
{
    return m_countdown->canResend();
}

int GlassVerificationDialog::resendCountdown() const
{
    return m_countdown->seconds();
}

void GlassVerificationDialog::buildVerifyButton(bool compact)
{
    delete m_verify;
    m_verify = new AppButton(
        QStringLiteral("Verify"), [this] { handleVerify(); }, m_isVerifying, false,
        compact ? ButtonSize::medium : ButtonSize::large, true, kGlassVerificationDialogDisabledFill,
        kGlassVerificationDialogDisabledText);
    m_verify->setObjectName(QStringLiteral("verifyButton"));
    m_verifySlot->addWidget(m_verify);
    refresh();
}

void GlassVerificationDialog::layoutChanged(bool compact)
{
    m_badge->setDiameter(compact ? 56 : 72);
    m_title->setStyle(AuthTextStyles::title(compact ? 20 : 24));
    const int gap = compact ? 12 : 20;
    // After the badge, the title, "sent to", the address, the boxes and Verify.
    const int gaps[] = { gap, 8, 4, gap + 4, gap, 8 };
    for (qsizetype i = 0; i < m_gaps.size(); ++i)
        m_gaps[i]->changeSize(0, gaps[i], QSizePolicy::Minimum, QSizePolicy::Fixed);
    body()->invalidate();
    if (!m_verify || m_verify->buttonSize() != (compact ? ButtonSize::medium : ButtonSize::large))
        buildVerifyButton(compact);
    fitToParent();
}

void GlassVerificationDialog::showEvent(QShowEvent* event)
{
    GlassDialogCard::showEvent(event);
    if (!m_focusedOnce) {
        m_focusedOnce = true;
        m_boxes->focusBox(0);
    }
}

void GlassVerificationDialog::closePressed()
{
    if (m_onClose)
        m_onClose();
}

void GlassVerificationDialog::refresh()
{
    m_boxes->setBoxesEnabled(!m_codeSubmitted);
    if (m_verify) {
        m_verify->setLoading(m_isVerifying);
        m_verify->setIsDisabled(!m_boxes->isComplete());
    }
    if (m_countdown->canResend()) {
        m_resend->setText(QStringLiteral("Resend verification code"));
        m_resend->setDisabledFlag(false);
    } else {
        m_resend->setText(QStringLiteral("Resend in %1s").arg(m_countdown->seconds()));
        m_resend->setDisabledFlag(true);
    }
    m_resend->updateGeometry();
}

void GlassVerificationDialog::handleVerify()
{
    const QString entered = code();
    if (entered.size() != CodeBoxRow::kBoxCount)
        return;
    m_isVerifying = true;
    m_codeSubmitted = true;
    refresh();
    mixpanelAnalytics().track(QStringLiteral("auth_attempt"),
        withEmail(m_email,
            { { QStringLiteral("auth_step"), QStringLiteral("code_submission") },
                { QStringLiteral("code_length"), 6 } }));
    if (m_onVerify)
        m_onVerify(entered);
}

void GlassVerificationDialog::handleResend()
{
    if (!m_countdown->canResend())
        return;
    mixpanelAnalytics().track(QStringLiteral("auth_action"),
        withEmail(m_email,
            { { QStringLiteral("auth_step"), QStringLiteral("code_resend") },
                { QStringLiteral("action"), QStringLiteral("resend_requested") } }));
    if (m_onResend)
        m_onResend();
    m_countdown->start();
}

void GlassVerificationDialog::allowRetry()
{
    m_isVerifying = false;
    m_codeSubmitted = false;
    m_boxes->clear();
    refresh();
    m_boxes->focusBox(0);
}
