/*
 * Builds a two-button question card and turns its outcome into one bool. ask() pushes the card as
 * a popup and waits; a button calls answer(), which pops the route with true or false, and that
 * value comes back to ask() as a QVariant. Whether the party is disbanded or just left is fixed at
 * construction and picks the title, message and button text.
 */
#include "app/features/connect/party_leave_dialog.h"

#include "app/core/navigation/app_navigator.h"
#include "app/core/navigation/navigator.h"
#include "app/core/navigation/navigator_route.h"
#include "app/features/connect/party_sheet_button.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

PartyLeaveDialog::PartyLeaveDialog(bool disband, QWidget* parent)
    : QWidget(parent)
    , m_disband(disband)
    , m_style(PartyLobbyStyle::current())
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(10);
    layout->addWidget(partyLabel(title(), m_style.sheetTitle, this));
    layout->addWidget(partyLabel(message(), m_style.noteText.withSize(14), this));
    layout->addSpacing(8);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_cancel = new PartySheetButton(QStringLiteral("Cancel"),
        { .label = m_style.rowText, .border = m_style.cardBorder, .height = 46, .radius = 12 }, this);
    m_confirm = new PartySheetButton(disband ? QStringLiteral("Disband") : QStringLiteral("Leave"),
        { .label = m_style.rowText.withColor(m_style.onAccent), .fill = m_style.danger, .height = 46, .radius = 12 },
        this);
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { answer(false); });
    connect(m_confirm, &QAbstractButton::clicked, this, [this] { answer(true); });
    buttons->addWidget(m_cancel, 1);
    buttons->addWidget(m_confirm, 1);
    layout->addLayout(buttons);
}

QCoro::Task<bool> PartyLeaveDialog::ask(QWidget* context, bool disband)
{
    // The navigator of context is tried first, then the app's own. With neither there is nowhere
    // to ask, and the answer is false.
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        navigator = AppNavigator::state();
    if (!navigator)
        co_return false;
    PopupRouteOptions options;
    options.barrierColor = argb(AppColors::black);
    options.barrierColor.setAlphaF(0.5f);
    options.backdropBlurSigma = PartyLobbyStyle::current().dialogBlurSigma;
    const QVariant answer = co_await navigator->pushPopup(new PartyLeaveDialog(disband), options);
    // Any result that is not a bool, such as an empty QVariant, counts as a no; toBool() alone
    // would also convert other types.
    co_return answer.typeId() == QMetaType::Bool&& answer.toBool();
}

QString PartyLeaveDialog::title() const
{
    return m_disband ? QStringLiteral("Disband Party?") : QStringLiteral("Leave Party?");
}

QString PartyLeaveDialog::message() const
{
    return m_disband ? QStringLiteral("As the leader, leaving will disband the party for everyone.")
                     : QStringLiteral("Are you sure you want to leave this party?");
}

QSize PartyLeaveDialog::sizeHint() const
{
    return { 360, QWidget::sizeHint().height() };
}

void PartyLeaveDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_style.cardBorder, 1));
    painter.setBrush(m_style.sheetFill);
    // Half a pixel in on each side keeps the 1 px border inside the widget: at a width of 360 its
    // centre runs from 0.5 to 359.5 and the stroke covers 0 to 360.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
}

void PartyLeaveDialog::answer(bool confirmed)
{
    // A click that arrives when this card is not the top route is ignored, since pop() would then
    // close another route.
    if (Navigator* navigator = Navigator::of(this);
        navigator && navigator->topRoute() && navigator->topRoute()->widget() == this)
        navigator->pop(confirmed);
}
