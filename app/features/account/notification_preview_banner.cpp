/*
 * Paints a sample notification card that slides down and fades in, driven by a single animation
 * value. The constructor starts the animation, each value change asks for a repaint, and
 * paintEvent() works out the whole card again from the current value, so no geometry is kept
 * between frames. The shadow, icon, texts and dot are placed relative to the moving card
 * rectangle, which makes them travel together.
 */
#include "app/features/account/notification_preview_banner.h"

#include "app/features/account/notification_permission_style.h"
#include "app/widgets/talvio_logo_painter.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/curves.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace {

constexpr double kBannerHeight = 84;
constexpr double kBannerDrop = 24;

} // namespace

NotificationPreviewBanner::NotificationPreviewBanner(QWidget* parent)
    : QWidget(parent)
    , m_entrance(new AnimationController(kEntranceMs, this))
{
    setObjectName(QStringLiteral("previewBanner"));
    // Clicks pass through to whatever lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_entrance, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    m_entrance->forward();
}

QString NotificationPreviewBanner::message()
{
    return QString::fromUtf8("🎉 You have a new match! Nora wants to connect with you.");
}

QSize NotificationPreviewBanner::sizeHint() const
{
    // Card, full drop and 12 for the shadow: 84 + 24 + 12 = 120. At rest the card ends at 108 and
    // its widest shadow ring at 115.
    return { 420, static_cast<int>(kBannerHeight + kBannerDrop + 12) };
}

void NotificationPreviewBanner::paintEvent(QPaintEvent*)
{
    const NotificationPermissionStyle& s = NotificationPermissionStyle::standard();
    // The slide follows the eased value and the fade the raw one, so the card is near its final
    // place while still partly transparent.
    const double t = Curves::easeOutCubic.transform(m_entrance->value());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_entrance->value());
    const QRectF card(8, kBannerDrop * t, width() - 16, kBannerHeight);

    // Rings go from widest to narrowest with the alpha divided by 5, 4, 3 and 2. They overlap, so
    // the shadow is densest next to the card; the + 3 shifts it downwards.
    for (int i = 4; i >= 1; --i) {
        QColor shadow = s.bannerShadow;
        shadow.setAlphaF(shadow.alphaF() / static_cast<float>(i + 1));
        painter.setPen(Qt::NoPen);
        painter.setBrush(shadow);
        painter.drawRoundedRect(card.adjusted(-i, -i + 3, i, i + 3), 18 + i, 18 + i);
    }
    painter.setBrush(s.bannerFill);
    painter.drawRoundedRect(card, 18, 18);

    // The app icon.
    const QRectF icon(card.left() + 14, card.top() + 14, 40, 40);
    QPainterPath iconClip;
    iconClip.addRoundedRect(icon, 10, 10);
    painter.save();
    // The clip and the shifted origin last only until restore(); the parts drawn afterwards use
    // widget coordinates again.
    painter.setClipPath(iconClip);
    painter.fillRect(icon, s.badgeFill);
    painter.translate(icon.topLeft() + QPointF(6, 6));
    TalvioLogoPainter(s.bannerFill, s.badgeFill, 0.5, 1, 1.0, 0.0, false).paint(painter, icon.size() - QSizeF(12, 12));
    painter.restore();

    // The right column: "now" over the dot.
    const double rightWidth = 36;
    const QRectF right(card.right() - 14 - rightWidth, card.top() + 14, rightWidth, 40);
    painter.setFont(s.bannerTime.font());
    painter.setPen(s.bannerTime.color);
    painter.drawText(right, Qt::AlignRight | Qt::AlignTop, QStringLiteral("now"));
    painter.setPen(Qt::NoPen);
    painter.setBrush(s.bannerDot);
    painter.drawEllipse(QPointF(right.right() - 4, right.top() + 26), 4, 4);

    // "Talvio" and the badge, then the message in at most two lines.
    const double textLeft = icon.right() + 12;
    // At the hinted width of 420 the text runs from 74 to 354, which leaves 280.
    const double textWidth = right.left() - 8 - textLeft;
    const QFont appFont = s.bannerApp.font();
    painter.setFont(appFont);
    painter.setPen(s.bannerApp.color);
    const QFontMetricsF appMetrics(appFont);
    const QString app = QStringLiteral("Talvio");
    painter.drawText(QPointF(textLeft, card.top() + 14 + appMetrics.ascent()), app);
    const QFont badgeFont = s.badgeText.font();
    const QFontMetricsF badgeMetrics(badgeFont);
    const QRectF badge(textLeft + appMetrics.horizontalAdvance(app) + 6, card.top() + 16,
        badgeMetrics.horizontalAdvance(QStringLiteral("NEW")) + 10, 15);
    painter.setPen(Qt::NoPen);
    painter.setBrush(s.badgeFill);
    painter.drawRoundedRect(badge, 4, 4);
    painter.setFont(badgeFont);
    painter.setPen(s.badgeText.color);
    painter.drawText(badge, Qt::AlignCenter, QStringLiteral("NEW"));

    const QFont messageFont = s.bannerMessage.font();
    painter.setFont(messageFont);
    painter.setPen(s.bannerMessage.color);
    const QFontMetricsF metrics(messageFont);
    QTextLayout layout(message(), messageFont);
    layout.beginLayout();
    double y = card.top() + 14 + appMetrics.height() + 4;
    int lines = 0;
    // The layout only finds the line breaks; the text is drawn by hand. The second line takes all
    // the remaining text rather than its own share, so elidedText() adds an ellipsis when the
    // message would need a third line.
    for (QTextLine line = layout.createLine(); line.isValid() && lines < 2; line = layout.createLine(), ++lines) {
        line.setLineWidth(textWidth);
        QString text = message().mid(line.textStart(), line.textLength());
        if (lines == 1)
            text = metrics.elidedText(message().mid(line.textStart()), Qt::ElideRight, textWidth);
        painter.drawText(QPointF(textLeft, y + metrics.ascent()), text.trimmed());
        y += metrics.height();
    }
    layout.endLayout();
}
