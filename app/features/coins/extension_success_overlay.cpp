/*
 * Paints a dimmed layer with a centred card over its parent and animates the entrance. A room
 * calls follow() with its pointer and state, and the overlay is made, updated or removed to match.
 * The constructor starts three animation controllers; opacity(), cardScale() and discScale() ease
 * their raw values, and paintEvent() reads the results on every repaint. cardRect() and
 * paintEvent() add up the same paddings, gaps and text heights separately, so a layout change has
 * to be made in both.
 */
#include "app/features/coins/extension_success_overlay.h"

#include "app/features/coins/extension_style.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/curves.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr double kOverlayPadding = 28;
constexpr double kOverlayGap = 14;
constexpr double kOverlayHintIcon = 18;
constexpr double kOverlayShadowBlur = 20;
constexpr double kOverlayShadowOffset = 4;

// Measures text wrapped to width; the 1000 is just a tall box to lay it out in. Sizing the card
// and drawing its lines both go through here, so the two agree on where lines break.
QRectF overlayTextRect(const TextStyle& style, const QString& text, double width)
{
    return QFontMetricsF(style.font())
        .boundingRect(QRectF(0, 0, width, 1000), Qt::AlignHCenter | Qt::TextWordWrap, text);
}

} // namespace

ExtensionSuccessOverlay::ExtensionSuccessOverlay(QString message, bool isUnlimited, QWidget* parent)
    : QWidget(parent)
    , m_message(std::move(message))
    , m_isUnlimited(isUnlimited)
{
    setObjectName(QStringLiteral("extensionSuccessOverlay"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    const ExtensionStyle& style = ExtensionStyle::current();
    m_fade = new AnimationController(style.overlayFadeMs, this);
    m_card = new AnimationController(style.overlayCardMs, this);
    m_disc = new AnimationController(style.overlayDiscMs, this);
    // All three start from 0 at the same moment and run for their own durations.
    for (AnimationController* animation : { m_fade, m_card, m_disc }) {
        connect(animation, &AnimationController::valueChanged, this, [this] { update(); });
        animation->forward(0.0);
    }
    if (parent) {
        // Qt does not resize a child along with its parent, so the size is taken once here and
        // then kept up by eventFilter().
        setGeometry(parent->rect());
        parent->installEventFilter(this);
    }
}

// The room's pointer is written here. As a QPointer it also turns null when the parent deletes the
// overlay, and the next call with shown set then makes a new one.
void ExtensionSuccessOverlay::follow(
    QPointer<ExtensionSuccessOverlay>& overlay, bool shown, const QString& message, bool isUnlimited, QWidget* parent)
{
    if (shown && !overlay) {
        overlay = new ExtensionSuccessOverlay(message, isUnlimited, parent);
        overlay->show();
    } else if (shown) {
        overlay->setMessage(message, isUnlimited);
    } else if (overlay) {
        // Hidden at once but deleted from the event loop, so a handler of the overlay that is
        // still running can finish. With the pointer cleared, the next extension gets a full
        // entrance.
        overlay->hide();
        overlay->deleteLater();
        overlay = nullptr;
    }
}

void ExtensionSuccessOverlay::setMessage(const QString& message, bool isUnlimited)
{
    if (message == m_message && isUnlimited == m_isUnlimited)
        return;
    m_message = message;
    m_isUnlimited = isUnlimited;
    update();
}

QString ExtensionSuccessOverlay::subtitle() const
{
    return m_isUnlimited ? QStringLiteral("Enjoy unlimited time together") : QStringLiteral("Session resuming...");
}

double ExtensionSuccessOverlay::opacity() const
{
    return Curves::easeOut.transform(m_fade->value());
}

// Goes from half size to full size. The elastic curve swings past 1 before settling: a curve value
// of 1.2 gives 0.5 + 0.5 * 1.2 = 1.1.
double ExtensionSuccessOverlay::cardScale() const
{
    return 0.5 + 0.5 * Curve::elasticOut(0.4).transform(m_card->value());
}

// Applied inside the card's scale, so the two multiply: card 0.75 and disc 0.5 draw the disc at
// 0.375 of its size.
double ExtensionSuccessOverlay::discScale() const
{
    return Curve::elasticOut(0.4).transform(m_disc->value());
}

bool ExtensionSuccessOverlay::eventFilter(QObject* watched, QEvent* event)
{
    // Stretches over its parent (the call's stack of layers) on every resize of it.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

QRectF ExtensionSuccessOverlay::cardRect() const
{
    const ExtensionStyle& style = ExtensionStyle::current();
    // An overlay 300 wide allows a card of at most 300 - 56 = 244, which leaves 188 for the text.
    const double width = std::min<double>(style.overlayCardWidth, this->width() - 2 * kOverlayPadding);
    const double inner = width - 2 * kOverlayPadding;
    const double height = kOverlayPadding + style.overlayDisc + kOverlayGap
        + overlayTextRect(style.overlayTitle, m_message, inner).height() + 6
        + overlayTextRect(style.overlaySubtitle, subtitle(), inner).height() + kOverlayGap + kOverlayHintIcon
        + kOverlayPadding;
    return QRectF((this->width() - width) / 2, (this->height() - height) / 2, width, height);
}

void ExtensionSuccessOverlay::paintEvent(QPaintEvent*)
{
    const ExtensionStyle& style = ExtensionStyle::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity());
    painter.fillRect(rect(), style.scrim);

    const QRectF card = cardRect();
    // Scales about the card's centre. The scrim is filled before this, so it covers the whole
    // widget while the card grows.
    painter.translate(card.center());
    painter.scale(cardScale(), cardScale());
    painter.translate(-card.center());
    // A soft shadow under the card, a few rings of falling alpha.
    for (int i = int(kOverlayShadowBlur / 2); i > 0; --i) {
        QColor shadow = style.overlayShadow;
        // Ten rings, each with a tenth of the alpha, overlap: the outermost edge gets one layer,
        // the area next to the card all ten.
        shadow.setAlphaF(shadow.alphaF() / (kOverlayShadowBlur / 2));
        painter.setPen(Qt::NoPen);
        painter.setBrush(shadow);
        painter.drawRoundedRect(card.translated(0, kOverlayShadowOffset).adjusted(-i, -i, i, i),
            style.overlayRadius + i, style.overlayRadius + i);
    }
    painter.setBrush(style.overlayCard);
    painter.drawRoundedRect(card, style.overlayRadius, style.overlayRadius);

    double y = card.top() + kOverlayPadding;
    const QPointF discCentre(card.center().x(), y + style.overlayDisc / 2.0);
    painter.save();
    painter.translate(discCentre);
    painter.scale(discScale(), discScale());
    const double r = style.overlayDisc / 2.0;
    painter.setBrush(m_isUnlimited ? style.accent : style.free);
    painter.drawEllipse(QPointF(0, 0), r, r);
    MaterialIcons::paint(painter, QRectF(-r / 2, -r / 2, r, r),
        m_isUnlimited ? MaterialIcon::favorite : MaterialIcon::timer, style.white);
    painter.restore();
    y += style.overlayDisc + kOverlayGap;

    const double inner = card.width() - 2 * kOverlayPadding;
    const auto text = [&](const TextStyle& textStyle, const QString& line) {
        const QRectF box = overlayTextRect(textStyle, line, inner);
        painter.setFont(textStyle.font());
        painter.setPen(textStyle.color);
        painter.drawText(
            QRectF(card.left() + kOverlayPadding, y, inner, box.height()), Qt::AlignHCenter | Qt::TextWordWrap, line);
        y += box.height();
    };
    text(style.overlayTitle, m_message);
    y += 6;
    text(style.overlaySubtitle, subtitle());
    y += kOverlayGap;

    const QString hint = QStringLiteral("Video resuming...");
    painter.setFont(style.overlayFootnote.font());
    const double hintWidth = QFontMetricsF(painter.font()).horizontalAdvance(hint);
    const double start = card.center().x() - (kOverlayHintIcon + 6 + hintWidth) / 2;
    MaterialIcons::paint(
        painter, QRectF(start, y, kOverlayHintIcon, kOverlayHintIcon), MaterialIcon::videocam, style.overlayHint);
    painter.setPen(style.overlayHint);
    // The 2 extra pixels keep rounding of the measured width from clipping the last letter.
    painter.drawText(QRectF(start + kOverlayHintIcon + 6, y, hintWidth + 2, kOverlayHintIcon), Qt::AlignVCenter, hint);
}
