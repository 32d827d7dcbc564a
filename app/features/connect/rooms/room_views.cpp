/*
 * Small building blocks for the room screens: a styled label, a snack bar call and a round icon
 * painted by a caller's function.
 */
#include "app/features/connect/rooms/room_views.h"

#include "app/core/navigation/scaffold_messenger.h"
#include "packages/design_system/foundation/plain_label.h"

#include <QDebug>
#include <QLabel>
#include <QPainter>

QLabel* roomLabel(const QString& text, const TextStyle& style, QWidget* parent, bool centred)
{
    auto* label = plainLabel(text, parent);
    label->setFont(style.font());
    // HexArgb keeps the alpha in the style sheet colour: white at alpha 128 becomes #80ffffff,
    // where the default name would drop it.
    label->setStyleSheet(
        QStringLiteral("QLabel { color: %1; background: transparent; }").arg(style.color.name(QColor::HexArgb)));
    // Wrapping goes with centring, so a label that is not centred does not wrap.
    label->setWordWrap(centred);
    if (centred)
        label->setAlignment(Qt::AlignCenter);
    return label;
}

void showRoomSnackBar(QWidget* context, const QString& message, const QColor& background, const QColor& text)
{
    // A late reply may arrive after the screen was hidden; its message is then dropped without
    // even a log line.
    if (!context || !context->isVisible())
        return;
    // Without a messenger around the widget the text still reaches the debug log.
    ScaffoldMessenger* messenger = ScaffoldMessenger::maybeOf(context);
    if (!messenger) {
        qDebug().noquote() << QStringLiteral("[Rooms] ") + message;
        return;
    }
    ScaffoldMessenger::SnackBar snackBar;
    snackBar.message = message;
    snackBar.backgroundColor = background;
    snackBar.textColor = text;
    messenger->showSnackBar(snackBar);
}

RoomIconCircle::RoomIconCircle(Glyph glyph, int diameter, double glyphSize, const QColor& fill, QWidget* parent)
    : QWidget(parent)
    , m_glyph(std::move(glyph))
    , m_glyphSize(glyphSize)
    , m_fill(fill)
{
    setFixedSize(diameter, diameter);
}

void RoomIconCircle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_fill);
    painter.drawEllipse(QRectF(rect()));
    const QPointF centre = QRectF(rect()).center();
    // Calling an empty std::function would throw, so without a glyph the plain disc remains.
    if (m_glyph)
        m_glyph(painter, QRectF(centre.x() - m_glyphSize / 2, centre.y() - m_glyphSize / 2, m_glyphSize, m_glyphSize));
}
