/*
 * Builds the address step of the e-mail sign-in: a text field, a row of domain chips, and a
 * fingerprint button under an "or" divider. The constructor creates the widgets once, and
 * submitting, chip clicks and the fingerprint button are passed straight to the
 * EmailAuthController. State comes back through refresh(), which reads visibility and loading from
 * the controller and the button height from the window. Nothing here listens to controller
 * signals, so the owner has to call refresh() after the controller or the window width changes.
 * The controller is used without a null check and has to outlive the view.
 */
#include "app/features/auth/email_step_view.h"

#include "app/core/design/wrap_layout.h"
#include "app/features/auth/auth_style.h"
#include "app/features/auth/auth_text_styles.h"
#include "app/features/auth/auth_view_kit.h"
#include "app/features/auth/email_auth_controller.h"
#include "packages/design_system/atoms/inputs/app_text_field.h"
#include "packages/design_system/foundation/material_icons.h"
#include "packages/design_system/foundation/plain_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

// The icon is drawn this large and scaled down, so it stays sharp.
constexpr int kIconImageSize = 48;

QPixmap iconImage(MaterialIcon icon, QRgb colour)
{
    // A new QPixmap has undefined contents, so it is cleared first; otherwise stray pixels could
    // show around the icon.
    QPixmap pixmap(kIconImageSize, kIconImageSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    MaterialIcons::paint(painter, QRectF(0, 0, kIconImageSize, kIconImageSize), icon, argb(colour));
    // The painter is still in scope at the return, so it is ended by hand; the pixmap must not be
    // handed on with a painter active on it.
    painter.end();
    return pixmap;
}

} // namespace

EmailStepView::EmailStepView(EmailAuthController* controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    setObjectName(QStringLiteral("emailStep"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(AuthStyle::formSpacing);

    AppTextField::Options options;
    options.hint = QStringLiteral("Email address");
    options.keyboardType = TextInputType::emailAddress;
    options.textInputAction = TextInputAction::next;
    options.autofillHints = { QStringLiteral("email") };
    // The submitted text is ignored because the field is built on controller->emailText(), so the
    // controller already has it.
    options.onSubmitted = [controller](const QString&) { controller->submit(); };
    // Returns the message to show, or nullopt when the address is accepted. Empty input is tested
    // first so that it gets its own message instead of the format one. match() searches the whole
    // string, so text around an address is refused only as far as the pattern itself is anchored.
    options.validator = [](const QString& value) -> std::optional<QString> {
        if (value.isEmpty())
            return QStringLiteral("Please enter your email");
        if (!EmailAuthController::emailPattern().match(value).hasMatch())
            return QStringLiteral("Please enter a valid email address");
        return std::nullopt;
    };
    m_emailField = new AppTextField(controller->emailText(), options, this);
    m_emailField->setObjectName(QStringLiteral("emailField"));
    column->addWidget(m_emailField);
    column->addWidget(buildDomainChips());
    column->addWidget(buildBiometricBlock());
}

QWidget* EmailStepView::buildDomainChips()
{
    m_domainChips = new QWidget(this);
    m_domainChips->setObjectName(QStringLiteral("domainSuggestions"));
    auto* chips = new WrapLayout(m_domainChips, AuthStyle::chipSpacing, AuthStyle::chipSpacing);
    // The three-string arg() call fills %1 to %3 together, then each later call fills the lowest
    // number left: %4 gets the radius and %5 the font size. The calls have to stay in the order of
    // the numbers.
    const QString chipStyle = QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; "
                                             "border-radius: %4px; padding: 6px 12px; font-size: %5px; }")
                                  .arg(AuthStyle::css(AuthStyle::chipFill), AuthStyle::css(AuthStyle::onPage),
                                      AuthStyle::css(AuthStyle::chipBorder))
                                  .arg(AuthStyle::chipRadius)
                                  .arg(AuthStyle::chipFontSize);
    for (const QString& domain : EmailAuthController::kEmailDomains) {
        auto* chip = new QPushButton(domain, m_domainChips);
        chip->setObjectName(QStringLiteral("domainChip"));
        chip->setCursor(Qt::PointingHandCursor);
        // Without a focus policy a click on a chip leaves the keyboard focus in the address field,
        // so typing can go on, and Tab skips the chips.
        chip->setFocusPolicy(Qt::NoFocus);
        chip->setStyleSheet(chipStyle);
        // The domain is captured by value, so each chip keeps its own copy for as long as the
        // connection lasts.
        connect(chip, &QPushButton::clicked, this, [this, domain] {
            m_controller->completeEmail(domain);
            // The completed address arrives through the controller, so the caret is then put
            // behind its last character. An editor that is not a QLineEdit keeps its caret where
            // it is.
            if (auto* edit = qobject_cast<QLineEdit*>(m_emailField->editor()))
                edit->setCursorPosition(static_cast<int>(edit->text().size()));
        });
        chips->addWidget(chip);
    }
    return m_domainChips;
}

QWidget* EmailStepView::buildBiometricBlock()
{
    // The divider and the button share this parent so that refresh() can show or hide both with
    // one call.
    m_biometricBlock = new QWidget(this);
    m_biometricBlock->setObjectName(QStringLiteral("biometricBlock"));
    auto* column = new QVBoxLayout(m_biometricBlock);
    column->setContentsMargins(0, AuthStyle::biometricTopGap, 0, 0);
    column->setSpacing(AuthStyle::formSpacing);
    auto* divider = new QHBoxLayout;
    auto* orLabel = plainLabel(QStringLiteral("or"), m_biometricBlock);
    AuthViewKit::styleLabel(
        orLabel, AuthTextStyles::caption(AuthStyle::dividerTextSize, 400, AuthStyle::orTextOpacity));
    // Both lines have stretch 1 and the label has none, so the lines share the spare width equally
    // and "or" stays in the middle at its natural width.
    divider->addWidget(AuthViewKit::hairline(m_biometricBlock, AuthStyle::flowRule), 1, Qt::AlignVCenter);
    divider->addWidget(orLabel);
    divider->addWidget(AuthViewKit::hairline(m_biometricBlock, AuthStyle::flowRule), 1, Qt::AlignVCenter);
    column->addLayout(divider);

    m_biometricButton = new QPushButton(QStringLiteral("Sign in with Fingerprint"), m_biometricBlock);
    m_biometricButton->setObjectName(QStringLiteral("biometricButton"));
    m_biometricButton->setCursor(Qt::PointingHandCursor);
    m_biometricButton->setIconSize(QSize(AuthStyle::biometricIconSize, AuthStyle::biometricIconSize));
    QIcon fingerprint(iconImage(MaterialIcon::fingerprint, AuthStyle::onPage));
    // Without a pixmap for the disabled state, QIcon would derive one from the normal image; this
    // one matches the disabled text colour set in the style sheet below.
    fingerprint.addPixmap(iconImage(MaterialIcon::fingerprint, AuthStyle::outlineButtonDisabledText), QIcon::Disabled);
    m_biometricButton->setIcon(fingerprint);
    m_biometricButton->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; color: %1; border: 1.5px solid %2; "
                       "border-radius: %3px; font-size: %4px; font-weight: 600; } "
                       "QPushButton:disabled { color: %5; border-color: %6; }")
            .arg(AuthStyle::css(AuthStyle::onPage), AuthStyle::css(AuthStyle::outlineButtonBorder))
            .arg(AuthStyle::outlineButtonRadius)
            .arg(AuthStyle::outlineButtonFontSize)
            .arg(AuthStyle::css(AuthStyle::outlineButtonDisabledText),
                AuthStyle::css(AuthStyle::outlineButtonDisabledBorder)));
    connect(m_biometricButton, &QPushButton::clicked, this, [this] { m_controller->handleBiometricLogin(); });
    column->addWidget(m_biometricButton);
    return m_biometricBlock;
}

// Copies the controller's present state into the widgets and can be called any number of times.
// The constructor does not call it, so a first call is needed before the step shows the right
// parts.
void EmailStepView::refresh()
{
    m_domainChips->setVisible(m_controller->showsDomainSuggestions());
    m_biometricBlock->setVisible(m_controller->showsBiometricOption());
    m_biometricButton->setEnabled(!m_controller->isLoading());
    // The width is that of the top-level window, not of this view. The comparison is strict, so a
    // window exactly outlineButtonWideFrom wide still gets the compact height.
    m_biometricButton->setFixedHeight(window()->width() > AuthStyle::outlineButtonWideFrom
            ? AuthStyle::outlineButtonHeight
            : AuthStyle::outlineButtonCompactHeight);
}
