/*
 * Asks for the six-digit code in a glass card and passes what the user does to three callbacks;
 * the code itself is not checked here. The button and the boxes both lead to handleVerify(), which
 * makes the panel busy and calls the verify callback. The panel stays busy until allowRetry() is
 * called, so the owner has to call that after a failed attempt or take the dialog down. Opening,
 * attempts and resends are also reported to analytics.
 */
#include "app/features/auth/glass_verification_dialog.h"

#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/features/auth/auth_style.h"
#include "app/features/auth/code_entry_panel.h"
#include "app/widgets/code_box_row.h"

#include <QVBoxLayout>

namespace {

// The map is taken by value and returned with the two shared entries added; an entry already
// stored under either key would be replaced.
QVariantMap withEmail(const QString& email, QVariantMap properties)
{
    properties.insert(QStringLiteral("email"), email);
    properties.insert(QStringLiteral("auth_method"), QStringLiteral("six_digit_code"));
    return properties;
}

} // namespace

// The panel is built from m_email because email has been moved from, so m_email has to be declared
// before m_panel in the class.
GlassVerificationDialog::GlassVerificationDialog(QString email, std::function<void(const QString&)> onVerify,
    std::function<void()> onClose, std::function<void()> onResend, QWidget* parent)
    : GlassDialogCard(parent)
    , m_email(std::move(email))
    , m_onVerify(std::move(onVerify))
    , m_onClose(std::move(onClose))
    , m_onResend(std::move(onResend))
    , m_panel(new CodeEntryPanel(m_email,
          { .badgeIcon = MaterialIcon::mail_outline,
              .badgeColor = AuthStyle::verificationBadge,
              .title = QStringLiteral("Verify your email"),
              .titleName = QStringLiteral("verificationTitle"),
              .emailName = QStringLiteral("verificationEmail"),
              .inputRule = CodeBoxRow::InputRule::spill,
              .buttonText = QStringLiteral("Verify"),
              .buttonName = QStringLiteral("verifyButton"),
              .lockBoxesWhileBusy = true,
              .extraGapAfterEmail = 4 }))
{
    setObjectName(QStringLiteral("glassVerificationDialog"));
    body()->addWidget(m_panel);
    // Room the card has beyond its content stays below it.
    body()->addStretch(1);

    connect(m_panel, &CodeEntryPanel::buttonPressed, this, &GlassVerificationDialog::handleVerify);
    connect(m_panel->codeBoxes(), &CodeBoxRow::codeEntered, this, &GlassVerificationDialog::handleVerify);
    connect(m_panel, &CodeEntryPanel::resendPressed, this, &GlassVerificationDialog::handleResend);

    // The countdown starts as soon as the dialog is created, with no signal that a code has gone
    // out.
    m_panel->startCountdown();
    mixpanelAnalytics().track(QStringLiteral("auth_six_digit_dialog_shown"),
        withEmail(m_email, { { QStringLiteral("auth_step"), QStringLiteral("verification_dialog_opened") } }));
    layoutChanged(false);
}

GlassVerificationDialog::~GlassVerificationDialog() = default;

QString GlassVerificationDialog::code() const
{
    return m_panel->code();
}

bool GlassVerificationDialog::isVerifying() const
{
    return m_panel->isBusy();
}

bool GlassVerificationDialog::canResend() const
{
    return m_panel->canResend();
}

int GlassVerificationDialog::resendCountdown() const
{
    return m_panel->resendCountdown();
}

CodeBoxRow* GlassVerificationDialog::codeBoxes() const
{
    return m_panel->codeBoxes();
}

AppButton* GlassVerificationDialog::verifyButton() const
{
    return m_panel->button();
}

AppTextButton* GlassVerificationDialog::resendButton() const
{
    return m_panel->resendButton();
}

void GlassVerificationDialog::layoutChanged(bool compact)
{
    m_panel->setCompact(compact);
    body()->invalidate();
    fitToParent();
}

void GlassVerificationDialog::showEvent(QShowEvent* event)
{
    GlassDialogCard::showEvent(event);
    // Only the first show moves the focus, so showing the dialog again leaves it alone.
    if (!m_focusedOnce) {
        m_focusedOnce = true;
        m_panel->codeBoxes()->focusBox(0);
    }
}

// Replaces the base class's closing: the route stays until the owner's callback removes it, and
// with an empty callback the close button does nothing.
void GlassVerificationDialog::closePressed()
{
    if (m_onClose)
        m_onClose();
}

// Reached from the button as well as from the boxes, so the length is checked here: five digits in
// six boxes return without a callback, a busy state or an analytics event.
void GlassVerificationDialog::handleVerify()
{
    const QString entered = code();
    if (entered.size() != CodeBoxRow::kBoxCount)
        return;
    // Busy is set before the callback, which may fail at once and call allowRetry(); setting it
    // afterwards would leave the panel stuck.
    m_panel->setBusy(true);
    // The reported code length is a literal, so it has to be changed by hand together with
    // kBoxCount.
    mixpanelAnalytics().track(QStringLiteral("auth_attempt"),
        withEmail(m_email,
            { { QStringLiteral("auth_step"), QStringLiteral("code_submission") },
                { QStringLiteral("code_length"), 6 } }));
    if (m_onVerify)
        m_onVerify(entered);
}

// The countdown restarts after the callback whatever its outcome, even when no callback is set.
void GlassVerificationDialog::handleResend()
{
    mixpanelAnalytics().track(QStringLiteral("auth_action"),
        withEmail(m_email,
            { { QStringLiteral("auth_step"), QStringLiteral("code_resend") },
                { QStringLiteral("action"), QStringLiteral("resend_requested") } }));
    if (m_onResend)
        m_onResend();
    m_panel->startCountdown();
}

// Readies the dialog for another attempt. The busy state ends before the focus moves because this
// panel is set to lock its boxes while busy.
void GlassVerificationDialog::allowRetry()
{
    m_panel->codeBoxes()->clear();
    m_panel->setBusy(false);
    m_panel->codeBoxes()->focusBox(0);
}
