#include "tests/gallery/gallery_registry.h"

#include "app/core/navigation/navigator.h"
#include "app/widgets/common_functions.h"
#include "app/widgets/drop_down_support.h"
#include "app/widgets/modals/base_dialog.h"
#include "app/widgets/placeholder_screen.h"
#include "packages/design_system/foundation/plain_label.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// A navigator with a plain page under whatever the entry shows on top.
Navigator* pageUnderneath()
{
    auto* navigator = new Navigator;
    navigator->push(new PlaceholderScreen(QStringLiteral("Chat")));
    return navigator;
}

QWidget* warningIcon()
{
    QLabel* icon = plainLabel(QStringLiteral("!"));
    icon->setFixedSize(56, 56);
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(QStringLiteral("background: #FDE8EF; color: #B8205B; border-radius: 28px; "
                                       "font-size: 28px; font-weight: 700;"));
    return icon;
}

QWidget* destructiveDialog()
{
    Navigator* navigator = pageUnderneath();
    const QList<DialogAction> actions = {
        DialogAction(
            QStringLiteral("Delete account"), [] {}, true, true),
        DialogAction(QStringLiteral("Keep my account"), [] {}),
        DialogAction::text(QStringLiteral("Not now"), [] {}),
    };
    BaseDialog::show(navigator, QStringLiteral("Delete Personal Data"),
        QStringLiteral("Permanently delete all your personal data. This action cannot be undone."), warningIcon(),
        actions);
    return navigator;
}

QWidget* primaryDialog()
{
    Navigator* navigator = pageUnderneath();
    const QList<DialogAction> actions = {
        DialogAction(
            QStringLiteral("Join party"), [] {}, true),
        DialogAction::text(QStringLiteral("Maybe Later"), [] {}),
    };
    BaseDialog::show(
        navigator, QStringLiteral("You're invited"), QStringLiteral("Ada invited you to a party."), nullptr, actions);
    return navigator;
}

QWidget* dropDownOverPage()
{
    auto* page = new PlaceholderScreen(QString());
    auto* dropDown = new DropDownSupport(
        { QStringLiteral("Feedback"), QStringLiteral("Account Issue"), QStringLiteral("Support Request"),
            QStringLiteral("Bug Report"), QStringLiteral("Other") },
        [](const QString&) {}, page);
    dropDown->setGeometry(20, 52, 380, dropDown->sizeHint().height());
    return page;
}

} // namespace

GALLERY_SCREEN("base-dialog", QSize(420, 760), destructiveDialog);
GALLERY_SCREEN("base-dialog-primary", QSize(420, 760), primaryDialog);
GALLERY_SCREEN("drop-down-support", QSize(420, 360), dropDownOverPage);

GALLERY_SCREEN("loading-dialog", QSize(420, 760), [] {
    Navigator* navigator = pageUnderneath();
    CommonFunction::showLoadingDialog(navigator);
    return navigator;
});
