/*
 * Paints a bottom sheet with two options and turns a click into the answer a coroutine waits for.
 * show() pushes a new sheet on the navigator and waits; a left-button release inside an option's
 * rectangle calls choose(), which removes the sheet's route with the choice as its result, and
 * show() returns it. optionRect() serves both painting and hit testing, so the drawn and the
 * clickable places move together.
 */
#include "app/features/social/dm_attachment_sheet.h"

#include "app/core/navigation/app_navigator.h"
#include "app/core/navigation/navigator.h"
#include "app/features/social/dm_glyphs.h"
#include "app/features/social/media/dm_media_glyphs.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kAttachmentSheetRadius = 20;
constexpr int kSheetHandleTop = 10;
constexpr int kSheetTitleTop = 30;
constexpr int kSheetTitleHeight = 26;
constexpr int kSheetOptionsTop = 76;
constexpr int kOptionWidth = 96;
constexpr int kOptionLabelGap = 8;
constexpr int kOptionLabelHeight = 20;
constexpr int kSheetBottomPad = 32;

QString attachmentLabel(DmAttachmentSheet::Choice choice)
{
    // This desktop follows the macOS wording: files, not a gallery.
    return choice == DmAttachmentSheet::Choice::gallery ? QStringLiteral("Choose File") : QStringLiteral("Camera");
}

} // namespace

DmAttachmentSheet::DmAttachmentSheet(QWidget* parent)
    : QWidget(parent)
    , m_style(DmMediaStyle::current())
{
    setCursor(Qt::PointingHandCursor);
}

QCoro::Task<std::optional<DmAttachmentSheet::Choice>> DmAttachmentSheet::show(QWidget* context)
{
    // The navigator around context comes first, then the application's; with neither, the answer
    // is the same as for a dismissed sheet.
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        navigator = AppNavigator::state();
    if (!navigator)
        co_return std::nullopt;
    PopupRouteOptions options;
    options.placement = PopupRouteOptions::Placement::bottomSheet;
    const QVariant result = co_await navigator->pushPopup(new DmAttachmentSheet, options);
    // Validity has to be asked before the number: gallery is 0, and an invalid QVariant also
    // converts to 0, so a dismissal would otherwise read as a chosen file.
    if (!result.isValid())
        co_return std::nullopt;
    co_return Choice(result.toInt());
}

int DmAttachmentSheet::heightForWidth(int) const
{
    // The parts from top to bottom: a circle of 56 would make 76 + 56 + 8 + 20 + 32 = 192,
    // whatever the width.
    return kSheetOptionsTop + m_style.optionCircle + kOptionLabelGap + kOptionLabelHeight + kSheetBottomPad;
}

QSize DmAttachmentSheet::sizeHint() const
{
    return { 420, heightForWidth(420) };
}

QRect DmAttachmentSheet::optionRect(Choice choice) const
{
    // Two options spread over the row.
    const int slot = width() / 2;
    // Each option is centred in its half: at a width of 420 the slot is 210 and the inset (210 -
    // 96) / 2 = 57, so the options start at 57 and 267.
    const int x = (choice == Choice::gallery ? 0 : slot) + (slot - kOptionWidth) / 2;
    return { x, kSheetOptionsTop, kOptionWidth, m_style.optionCircle + kOptionLabelGap + kOptionLabelHeight };
}

void DmAttachmentSheet::choose(Choice choice)
{
    if (Navigator* navigator = Navigator::of(this))
        navigator->removeRoute(this, int(choice));
}

void DmAttachmentSheet::paintEvent(QPaintEvent*)
{
    const DmMediaStyle& s = m_style;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath sheet;
    // The rounded rectangle reaches 20 past the bottom edge, so its lower corners are cut off and
    // the sheet ends square.
    sheet.addRoundedRect(
        QRectF(rect()).adjusted(0, 0, 0, kAttachmentSheetRadius), kAttachmentSheetRadius, kAttachmentSheetRadius);
    p.fillPath(sheet, s.sheetFill);
    p.setPen(Qt::NoPen);
    p.setBrush(s.sheetHandle);
    p.drawRoundedRect(QRectF(width() / 2.0 - 20, kSheetHandleTop, 40, 4), 2, 2);
    p.setFont(s.sheetTitle.font());
    p.setPen(s.sheetTitle.color);
    p.drawText(
        QRect(0, kSheetTitleTop, width(), kSheetTitleHeight), Qt::AlignCenter, QStringLiteral("Send Attachment"));
    for (const Choice choice : { Choice::gallery, Choice::camera }) {
        const QRect option = optionRect(choice);
        const int d = s.optionCircle;
        const QRectF circle(option.center().x() - d / 2.0, option.top(), d, d);
        const QColor colour = choice == Choice::gallery ? s.fileOption : s.cameraOption;
        p.setPen(Qt::NoPen);
        p.setBrush(choice == Choice::gallery ? s.fileOptionTint : s.cameraOptionTint);
        p.drawEllipse(circle);
        // An inset of 17 on each side would leave an icon of 22 in a circle of 56.
        const QRectF icon = circle.adjusted(17, 17, -17, -17);
        if (choice == Choice::gallery)
            paintDmMediaGlyph(p, icon, DmMediaGlyph::photoLibrary, colour);
        else
            paintDmGlyph(p, icon, DmGlyph::camera, colour);
        p.setFont(s.optionLabel.font());
        p.setPen(s.optionLabel.color);
        p.drawText(
            QRect(option.left() - 10, int(circle.bottom()) + kOptionLabelGap, option.width() + 20, kOptionLabelHeight),
            Qt::AlignCenter, attachmentLabel(choice));
    }
}

void DmAttachmentSheet::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    for (const Choice choice : { Choice::gallery, Choice::camera }) {
        if (optionRect(choice).contains(event->position().toPoint())) {
            choose(choice);
            return;
        }
    }
}
