/*
 * Builds the dialog shown when the partner has left and draws the unhappy face for its badge. One
 * handle links the two buttons to the dialog, so it is made before them and passed on to
 * CallModal::open() at the end.
 */
#include "app/features/call/native_room/partner_left_modal.h"

#include "app/features/call/native_room/call_modal.h"
#include "app/features/call/native_room/call_modal_badge.h"
#include "app/features/call/native_room/call_modal_style.h"
#include "app/widgets/modals/base_dialog.h"
#include "packages/core/haptics/haptic_feedback.h"

#include <QPainter>

namespace {

// An unhappy face: a ring, two eyes and a downturned mouth.
void paintPartnerLeftFace(QPainter& painter, const QRectF& rect, const QColor& colour)
{
    // The face is drawn on a grid 24 units wide and scaled to the rectangle's width; the height is
    // not consulted. In a rectangle 48 wide a unit is 2 pixels, so the 2-unit pen draws 4 pixels
    // thick.
    const double unit = rect.width() / 24.0;
    painter.save();
    painter.translate(rect.topLeft());
    painter.scale(unit, unit);
    QPen pen(colour, 2.0);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(2, 2, 20, 20));
    // The eyes are filled without an outline: the 2-unit pen would otherwise add 1 unit to their
    // radius, making 2.5 out of 1.5.
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QPointF(8.5, 9.5), 1.5, 1.5);
    painter.drawEllipse(QPointF(15.5, 9.5), 1.5, 1.5);
    // The mouth is a stroke again, so the round-capped pen returns and the fill goes. Qt counts
    // arc angles in sixteenths of a degree, anticlockwise from three o'clock: the arc starts at 20
    // degrees and spans 140, ending at 160.
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The upper half of an ellipse below the eyes: a frown.
    painter.drawArc(QRectF(7, 14, 10, 6), 20 * 16, 140 * 16);
    painter.restore();
}

} // namespace

QCoro::Task<> PartnerLeftModal::show(QWidget* context, std::function<void()> onFindNewMatch,
    std::function<void()> onGoHome, std::optional<QString> partnerName)
{
    const CallModalStyle& style = CallModalStyle::standard();
    HapticFeedback::mediumImpact();
    const CallModal::Handle handle = CallModal::handle();
    const auto light = [] { HapticFeedback::lightImpact(); };
    const QList<DialogAction> actions {
        CallModal::closing(handle, DialogAction(QStringLiteral("Find someone new"), light, true), {}, onFindNewMatch),
        CallModal::closing(handle, DialogAction(QStringLiteral("Go home"), light), {}, onGoHome),
    };
    auto* badge = new CallModalBadge(style.greyBadge, [colour = style.greyIcon](QPainter& painter, const QRectF& rect) {
        paintPartnerLeftFace(painter, rect, colour);
    });
    // A missing name and an empty one are treated alike, so the title cannot start with a blank.
    const QString name = partnerName && !partnerName->isEmpty() ? *partnerName : QStringLiteral("Partner");
    auto* dialog = new BaseDialog(badge, name + QStringLiteral(" left the call"),
        QStringLiteral("Don't worry, there are more people to meet!"), actions);
    co_await CallModal::open(context, dialog, handle);
}
