/*
 * Lays out a wrapping message and a flat action button on a painted panel, placed along the bottom
 * of the area it is given. A click on the button runs the callback handed to the constructor; a
 * mouse release that reaches the bar itself asks the parent messenger to hide the current snack
 * bar.
 */
#include "app/features/social/dm_action_snack_bar.h"

#include "app/core/design/typography.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/foundation/plain_label.h"
#include "packages/design_system/foundation/text_style.h"
#include "packages/design_system/tokens/app_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr int kActionSnackSide = 16;
constexpr int kActionSnackBottom = 16;
constexpr double kActionSnackRadius = 8;

TextStyle dmActionSnackText(int weight)
{
    return TextStyle {
        .fontFamily = FontFamilies::poppins, .fontSize = 14, .fontWeight = weight, .color = argb(AppColors::white)
    };
}

} // namespace

DmActionSnackBar::DmActionSnackBar(const QString& message, const QColor& background, const QString& actionLabel,
    std::function<void()> onAction, QWidget* parent)
    : SnackBarView(parent)
    , m_background(background)
{
    setObjectName(QStringLiteral("snackBar"));
    m_message = plainLabel(message, this);
    m_message->setObjectName(QStringLiteral("message"));
    m_message->setWordWrap(true);
    m_message->setFont(dmActionSnackText(400).font());
    m_message->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(cssColor(argb(AppColors::white))));
    // The label lets mouse events through, so a tap on the text ends in the bar's own
    // mouseReleaseEvent.
    m_message->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_action = new QPushButton(actionLabel, this);
    m_action->setCursor(Qt::PointingHandCursor);
    m_action->setFlat(true);
    m_action->setFont(dmActionSnackText(600).font());
    m_action->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 6px 8px; }")
            .arg(cssColor(argb(AppColors::white))));
    // The click runs the callback and leaves hiding the bar to it. The check is needed because
    // calling an empty std::function throws.
    connect(m_action, &QPushButton::clicked, this, [onAction = std::move(onAction)] {
        if (onAction)
            onAction();
    });
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 8, 10);
    row->setSpacing(8);
    // The stretch of 1 gives the message the spare width; the button keeps its own size.
    row->addWidget(m_message, 1);
    row->addWidget(m_action, 0, Qt::AlignVCenter);
}

QString DmActionSnackBar::message() const
{
    return m_message->text();
}

void DmActionSnackBar::place(const QSize& area)
{
    placeAlongBottom(area, kActionSnackSide, kActionSnackBottom);
}

void DmActionSnackBar::paintEvent(QPaintEvent*)
{
    paintPanel(m_background, kActionSnackRadius);
}

// The cast gives null when the parent is no ScaffoldMessenger, and the tap then does nothing.
void DmActionSnackBar::mouseReleaseEvent(QMouseEvent*)
{
    // A tap beside the action closes the snack bar.
    if (auto* messenger = qobject_cast<ScaffoldMessenger*>(parentWidget()))
        messenger->hideCurrentSnackBar();
}
