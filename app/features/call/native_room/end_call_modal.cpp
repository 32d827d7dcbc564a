/*
 * Asks how to go on from a round and turns the button pressed into an EndCallResult. show() gives
 * each button its choice as an int, builds the dialog with a badge and a pill holding the duration
 * text, and waits on CallModal::open(). The int travels through the navigator as a QVariant and is
 * cast back at the end.
 */
#include "app/features/call/native_room/end_call_modal.h"

#include "app/features/call/native_room/call_modal.h"
#include "app/features/call/native_room/call_modal_badge.h"
#include "app/features/call/native_room/call_modal_style.h"
#include "app/widgets/modals/base_dialog.h"
#include "packages/core/haptics/haptic_feedback.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/foundation/material_icons.h"
#include "packages/design_system/foundation/plain_label.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// Material's skip-next on its 24-unit grid, for the "Next Match" button.
QIcon endCallSkipNextIcon(const QColor& colour)
{
    // Twice the 24-unit grid, matched by scale(2, 2) below, so the path can use grid coordinates.
    // Change both together.
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(2, 2);
    QPainterPath path;
    path.moveTo(6, 18);
    path.lineTo(14.5, 12);
    path.lineTo(6, 6);
    path.closeSubpath();
    // The bar to the right of the triangle: x 16 to 18, and like the triangle from y 6 to 18.
    path.addRect(16, 6, 2, 12);
    painter.fillPath(path, colour);
    return QIcon(pixmap);
}

// The grey pill with a clock and the time left in the round.
QWidget* endCallDurationPill(const QString& durationText)
{
    const CallModalStyle& style = CallModalStyle::standard();
    // The holder can be as wide as the dialog makes it; the stretches on both sides keep the pill
    // at its own width in the middle.
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    auto* pill = new QWidget(holder);
    pill->setObjectName(QStringLiteral("endCallDurationPill"));
    pill->setAttribute(Qt::WA_StyledBackground);
    pill->setFixedHeight(style.pillHeight);
    // The selector must match the object name set above. It keeps the background and radius off
    // the icon and label inside. Half the height, 36 / 2 = 18, makes the ends fully round.
    pill->setStyleSheet(QStringLiteral("#endCallDurationPill { background: %1; border-radius: %2px; }")
                            .arg(cssColor(style.pillFill))
                            .arg(style.pillHeight / 2));
    auto* inner = new QHBoxLayout(pill);
    inner->setContentsMargins(14, 0, 16, 0);
    inner->setSpacing(6);
    inner->addWidget(new MaterialIconView(MaterialIcon::schedule, style.pillIconSize, style.pillText, pill));
    auto* text = plainLabel(durationText, pill);
    text->setObjectName(QStringLiteral("endCallDuration"));
    QFont font = text->font();
    font.setPixelSize(style.pillFontSize);
    font.setWeight(QFont::DemiBold);
    text->setFont(font);
    text->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(style.pillText)));
    inner->addWidget(text);
    row->addStretch();
    row->addWidget(pill);
    row->addStretch();
    return holder;
}

} // namespace

// The strings are taken by value, so the coroutine holds its own copies while it is suspended.
QCoro::Task<std::optional<EndCallResult>> EndCallModal::show(
    QWidget* context, QString durationText, QString partnerName)
{
    const CallModalStyle& style = CallModalStyle::standard();
    HapticFeedback::mediumImpact();
    const CallModal::Handle handle = CallModal::handle();
    // Each closing() call stores its choice in the button, and all three share one handle, which
    // is still null here and is filled by open() before the dialog is shown.
    const QList<DialogAction> actions {
        CallModal::closing(handle,
            DialogAction(
                QStringLiteral("Next Match"), [] { HapticFeedback::mediumImpact(); }, true, true,
                endCallSkipNextIcon(Qt::white)),
            int(EndCallResult::nextMatch)),
        CallModal::closing(handle, DialogAction(QStringLiteral("Stay"), [] { HapticFeedback::lightImpact(); }),
            int(EndCallResult::stay)),
        CallModal::closing(handle,
            DialogAction::text(QStringLiteral("Exit to Home (2 left today)"), [] { HapticFeedback::lightImpact(); }),
            int(EndCallResult::exitHome)),
    };
    auto* badge = new CallModalBadge(style.accentBadge, [colour = style.accent](QPainter& painter, const QRectF& rect) {
        MaterialIcons::paint(painter, rect, MaterialIcon::call_end, colour);
    });
    auto* dialog = new BaseDialog(badge, QStringLiteral("End Round?"), QStringLiteral("Round with ") + partnerName,
        actions, endCallDurationPill(durationText));
    const QVariant result = co_await CallModal::open(context, dialog, handle);
    // Validity is tested and not the number, because nextMatch is 0 and a QVariant holding 0 is
    // still valid. An invalid result, such as open() gives without a navigator, means no choice.
    if (!result.isValid())
        co_return std::nullopt;
    // The cast relies on the buttons above passing nothing but EndCallResult values.
    co_return EndCallResult(result.toInt());
}
