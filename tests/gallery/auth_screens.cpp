/*
 * Builds the sign-in pages: the e-mail, password and sign-up forms, and two dialogs shown over an
 * empty sign-in page. The forms come from newFlow, get their text through the flow's controllers,
 * may be submitted, and are then wrapped in an AuthBackdrop. The dialogs are filled first and then
 * presented on the current screen of the navigator from signInPage. The password-reset page also
 * needs a fake auth client in the shared plugin registry for as long as the page lives.
 */
#include "tests/gallery/gallery_registry.h"

#include "app/core/navigation/navigator.h"
#include "app/features/auth/forgot_password_dialog.h"
#include "app/features/auth/glass_verification_dialog.h"
#include "app/features/auth/unified_auth_flow.h"
#include "app/platform/plugin_registry.h"
#include "app/widgets/code_box_row.h"
#include "app/widgets/cyberpunk_background.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/foundation/text_editing_controller.h"
#include "tests/support/fake_auth_client.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The sign-in screen's magenta backdrop with the e-mail flow filling it.
class AuthBackdrop : public QWidget {
public:
    // Takes content into its layout, which makes the backdrop its parent. The animated background
    // stays outside the layout, so resizeEvent has to size it. It lets mouse events through, and
    // content is raised above it, so the form stays visible and usable.
    explicit AuthBackdrop(QWidget* content)
    {
        auto* background = new CyberpunkBackground(argb(BrandColors::magenta), argb(BrandColors::pink), 0.12, this);
        background->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_background = background;
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
        content->raise();
    }

protected:
    // The temporary painter ends with the statement, so painting is finished before the child
    // widgets draw on top.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), argb(BrandColors::magenta)); }
    void resizeEvent(QResizeEvent*) override { m_background->setGeometry(rect()); }

private:
    QWidget* m_background;
};

UnifiedAuthFlow* newFlow(AuthMode mode, std::optional<QString> email)
{
    // Both callbacks are empty, so a mode change or an exit asked for by the form leads nowhere.
    return new UnifiedAuthFlow(
        mode, std::move(email), [](AuthMode, std::optional<QString>) {}, [] {});
}

// Presses the flow's main button, so that the form shows its messages.
void submit(UnifiedAuthFlow* flow)
{
    flow->findChild<QAbstractButton*>(QStringLiteral("primaryButton"))->click();
}

// A navigator on the magenta sign-in page, to show a dialog over it.
Navigator* signInPage()
{
    auto* navigator = new Navigator;
    navigator->push(new AuthBackdrop(new QWidget));
    return navigator;
}

} // namespace

GALLERY_SCREEN("unified-auth-flow-email", QSize(420, 860), [] {
    UnifiedAuthFlow* flow = newFlow(AuthMode::email, std::nullopt);
    // A name without a domain, left unsubmitted: the form as it looks part way through typing.
    flow->emailController()->setText(QStringLiteral("ada"));
    return new AuthBackdrop(flow);
});

GALLERY_SCREEN("unified-auth-flow-password", QSize(420, 860), [] {
    UnifiedAuthFlow* flow = newFlow(AuthMode::password, QStringLiteral("ada@example.com"));
    // The password is still empty when the button is pressed, so the form has to respond to a
    // missing value.
    submit(flow);
    return new AuthBackdrop(flow);
});

GALLERY_SCREEN("unified-auth-flow-signup", QSize(420, 860), [] {
    UnifiedAuthFlow* flow = newFlow(AuthMode::signup, QStringLiteral("ada@example.com"));
    flow->passwordController()->setText(QStringLiteral("Secret1"));
    flow->firstNameController()->setText(QStringLiteral("Ada"));
    submit(flow);
    return new AuthBackdrop(flow);
});

GALLERY_SCREEN("glass-verification-dialog", QSize(420, 860), [] {
    Navigator* navigator = signInPage();
    auto* dialog = new GlassVerificationDialog(QStringLiteral("ada.lovelace@example.com"), {}, {}, {});
    // The three digits go to the first box in a single insert, before the dialog is presented.
    dialog->codeBoxes()->box(0)->insert(QStringLiteral("123"));
    GlassDialogCard::present(navigator->currentScreen(), dialog);
    return navigator;
});

GALLERY_SCREEN("forgot-password-dialog", QSize(420, 860), [] {
    // Codes are "sent" by a stand-in of the user pool.
    PluginRegistry::instance().registerPlugin(std::make_unique<FakeAuthClient>());
    Navigator* navigator = signInPage();
    auto* dialog = new ForgotPasswordDialog(QStringLiteral("ada.lovelace@example.com"));
    dialog->newPasswordController()->setText(QStringLiteral("Secret12"));
    dialog->confirmPasswordController()->setText(QStringLiteral("Secret12"));
    GlassDialogCard::present(navigator->currentScreen(), dialog);
    // The registry is shared by the whole process, so the fake client is taken out again once this
    // page's navigator is destroyed. Otherwise it would stay registered for pages built later.
    QObject::connect(navigator, &QObject::destroyed,
        [] { PluginRegistry::instance().unregisterPlugin(QString::fromLatin1(AuthClientPlugin::kChannel)); });
    return navigator;
});
