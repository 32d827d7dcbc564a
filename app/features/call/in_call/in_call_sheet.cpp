/*
 * Provides the panel that the call's sheets build on: subclasses fill a content column and add
 * tappable rows, while this base paints the background, places the close button and handles keys
 * and dragging. Height is either the content's own or a fraction of the parent's height; a drag
 * that starts in the top strip changes the fraction and moves the sheet at once. The sheet does
 * not hide itself: Escape and the close button emit closeRequested, and the owner acts on it.
 */
#include "app/features/call/in_call/in_call_sheet.h"

#include "app/features/call/in_call/in_call_parts.h"
#include "app/features/call/in_call/in_call_style.h"
#include "packages/core/haptics/haptic_feedback.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// Serves both as the top margin of the content and as the strip where a drag may start, so content
// stays clear of the handle, which is painted from 10 to 14 px down.
constexpr int kHandleZone = 24;

// A row of a sheet: icon and text, left-aligned, in one colour.
class InCallSheetRow final : public QAbstractButton {
public:
    InCallSheetRow(std::optional<InCallIcon> icon, const QString& text, QColor colour, bool bordered, QWidget* parent)
        : QAbstractButton(parent)
        , m_icon(icon)
        , m_colour(colour)
        , m_bordered(bordered)
    {
        setText(text);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(bordered ? 52 : 56);
        setFont(InCallStyle::standard().sheetBody.font());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const InCallStyle& style = InCallStyle::standard();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Insetting by half a pixel centres the 1 px outline on whole pixels and keeps it inside
        // the widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (m_bordered) {
            painter.setPen(QPen(style.rowBorder, 1));
            painter.setBrush(isDown() || underMouse() ? style.sheetField : style.sheet);
            painter.drawRoundedRect(box, 12, 12);
        } else if (isDown() || underMouse()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(style.sheetField);
            painter.drawRoundedRect(box, 12, 12);
        }
        // Text starts at 16 px without an icon and at 16 + 22 + 14 = 52 px with one; 16 px stay
        // free on the right either way.
        qreal x = 16;
        if (m_icon) {
            InCallIcons::paint(painter, QRectF(x, (height() - 22) / 2.0, 22, 22), *m_icon, m_colour);
            x += 22 + 14;
        }
        QFont font = this->font();
        font.setWeight(m_bordered ? QFont::Medium : QFont::DemiBold);
        painter.setFont(font);
        painter.setPen(m_colour);
        painter.drawText(QRectF(x, 0, width() - x - 16, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
    // The hover fill is read from underMouse() while painting, so entering and leaving must each
    // ask for a repaint.
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

private:
    std::optional<InCallIcon> m_icon;
    QColor m_colour;
    bool m_bordered;
};

} // namespace

// An empty sizing.initial leaves m_fraction empty, which turns off both the proportional height
// and the dragging.
InCallSheet::InCallSheet(bool withCloseButton, Sizing sizing, QWidget* parent)
    : QWidget(parent)
    , m_sizing(sizing)
    , m_fraction(sizing.initial)
{
    // Keeps mouse events on the sheet from passing on to the call view beneath it.
    setAttribute(Qt::WA_NoMousePropagation);
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, kHandleZone, 20, 24);
    layout->setSpacing(0);
    m_content = new QVBoxLayout;
    m_content->setSpacing(12);
    layout->addLayout(m_content, 1);
    if (withCloseButton) {
        const InCallStyle& style = InCallStyle::standard();
        // The button is a direct child outside the layout; resizeEvent places it over the content.
        m_close = InCallParts::roundButton(
            InCallIcon::close, style.sheetField, style.sheetMuted, 32, 18.0 / 32, QStringLiteral("Close"), this);
        connect(m_close, &QAbstractButton::clicked, this, [this] {
            HapticFeedback::lightImpact();
            emit closeRequested();
        });
    }
}

// The row belongs to the sheet, and the caller connects its clicked signal.
QAbstractButton* InCallSheet::addRow(
    std::optional<InCallIcon> icon, const QString& text, const QColor& colour, bool bordered)
{
    auto* row = new InCallSheetRow(icon, text, colour, bordered, this);
    m_content->addWidget(row);
    return row;
}

int InCallSheet::screenHeight() const
{
    // Without a parent there is no height to measure, so 800 stands in and keeps the fraction's
    // division away from zero in that case.
    return parentWidget() ? parentWidget()->height() : 800;
}

QSize InCallSheet::sizeHint() const
{
    const QSize natural = QWidget::sizeHint();
    // A content-sized sheet keeps the layout's hint; otherwise the height alone is replaced, so
    // with a fraction of 0.6 and an 800 px parent the hint is 480 px high.
    if (!m_fraction)
        return natural;
    return QSize(natural.width(), qRound(screenHeight() * *m_fraction));
}

void InCallSheet::paintEvent(QPaintEvent*)
{
    const InCallStyle& style = InCallStyle::standard();
    paintPanel(style.sheet, style.sheetHandle, style.sheetRadius);
}

void InCallSheet::paintPanel(const QColor& fill, const QColor& handle, qreal radius)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal r = radius;
    QPainterPath panel;
    panel.moveTo(0, height());
    panel.lineTo(0, r);
    // The control point sits in the corner itself, which rounds the two top corners; the bottom
    // ones stay square against the screen's edge.
    panel.quadTo(0, 0, r, 0);
    panel.lineTo(width() - r, 0);
    panel.quadTo(width(), 0, width(), r);
    panel.lineTo(width(), height());
    panel.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawPath(panel);
    painter.setBrush(handle);
    painter.drawRoundedRect(QRectF((width() - 40) / 2.0, 10, 40, 4), 2, 2);
}

void InCallSheet::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_close) {
        m_close->move(width() - m_close->width() - 16, 16);
        // Above the content the subclass added after it (a title runs under it).
        m_close->raise();
    }
}

void InCallSheet::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        emit closeRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

void InCallSheet::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Without focus the sheet would receive no key presses, and Escape would not reach
    // keyPressEvent.
    setFocus(Qt::PopupFocusReason);
}

void InCallSheet::mousePressEvent(QMouseEvent* event)
{
    // A drag begins just in the top strip of a sheet that has a fraction. Global coordinates are
    // used because the sheet moves under the pointer while it is dragged.
    if (m_fraction && event->position().y() <= kHandleZone)
        m_dragFrom = event->globalPosition().y();
    event->accept();
}

void InCallSheet::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragFrom || !m_fraction || !parentWidget())
        return;
    // Dragging the handle up makes the sheet taller, within its bounds.
    const double moved = *m_dragFrom - event->globalPosition().y();
    // Resetting the start makes each move an increment, so one pointer step is not counted twice.
    m_dragFrom = event->globalPosition().y();
    // Dragging up 40 px in an 800 px parent adds 0.05: 0.60 becomes 0.65, the height 520 px and
    // the top 280 px, which leaves the bottom edge on the parent's bottom.
    m_fraction = std::clamp(*m_fraction + moved / screenHeight(), m_sizing.minimum, m_sizing.maximum);
    const int height = qRound(screenHeight() * *m_fraction);
    setGeometry(x(), parentWidget()->height() - height, width(), height);
}

void InCallSheet::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragFrom.reset();
    event->accept();
}
