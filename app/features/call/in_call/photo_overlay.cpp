/*
 * Paints the photo feature's state over the call and keeps no copy of it: each paint asks the
 * feature about countdown, capture and result and draws whatever holds at that moment. refresh()
 * therefore only asks for a repaint. The three parts are tested separately and painted in the
 * order veil, flash, pill, so a later part lies over an earlier one.
 */
#include "app/features/call/in_call/photo_overlay.h"

#include "app/features/call/in_call/in_call_style.h"
#include "app/features/call/in_call/photo_feature.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kPillAboveBottom = 120;

} // namespace

// Only a reference is kept, so the feature must outlive the overlay.
PhotoOverlay::PhotoOverlay(const PhotoFeature& feature, QWidget* parent)
    : QWidget(parent)
    , m_feature(feature)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
}

void PhotoOverlay::refresh()
{
    update();
}

void PhotoOverlay::paintEvent(QPaintEvent*)
{
    const InCallStyle& style = InCallStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (m_feature.isCountingDown()) {
        painter.fillRect(rect(), style.veil);
        const int value = m_feature.countdownValue();
        // At zero or below the veil stays, without a number.
        if (value > 0) {
            const QString number = QString::number(value);
            painter.setFont(style.countdown.font());
            // A soft shadow: the number drawn a few times, faint and spread, under the white one.
            QColor shadow = style.countdownShadow;
            // The six copies overlap, so each gets a sixth of the alpha: 0.6 becomes 0.1 each, and
            // all six together reach about 0.47.
            shadow.setAlphaF(shadow.alphaF() / 6);
            painter.setPen(shadow);
            for (const QPoint& offset :
                { QPoint(0, 4), QPoint(3, 3), QPoint(-3, 3), QPoint(0, 8), QPoint(4, 6), QPoint(-4, 6) })
                painter.drawText(QRectF(rect()).translated(offset), Qt::AlignCenter, number);
            painter.setPen(style.countdown.color);
            painter.drawText(QRectF(rect()), Qt::AlignCenter, number);
        }
    }
    if (m_feature.isCapturing())
        painter.fillRect(rect(), style.flash);
    if (m_feature.showPhotoSaved()) {
        const QString text = m_feature.photoResultText();
        QFont font = style.noticeText.font();
        font.setWeight(QFont::DemiBold);
        const QFontMetricsF metrics(font);
        // Leaves 20 pixels beside the text and 10 above and below it: a text 100 wide gives a pill
        // 140 wide, which starts at 130 in a 400 wide overlay.
        const QSizeF pill(metrics.horizontalAdvance(text) + 40, metrics.height() + 20);
        const QRectF box(
            (width() - pill.width()) / 2.0, height() - kPillAboveBottom - pill.height(), pill.width(), pill.height());
        QColor fill = m_feature.lastPhotoSaved() ? style.approve : style.failure;
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(box, pill.height() / 2, pill.height() / 2);
        painter.setFont(font);
        painter.setPen(style.white);
        painter.drawText(box, Qt::AlignCenter, text);
    }
}
