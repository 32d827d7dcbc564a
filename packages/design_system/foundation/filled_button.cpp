/*
 * Paints its own button face and derives the enabled state from three things: the action, the
 * loading flag and the disabled flag. The setters store their value and call refresh, which brings
 * the cursor, ring, layout and picture into line. The ring is a child widget that draws itself,
 * while paintEvent draws the fill, ink, icon and label. leadWidth keeps a ring and its loading
 * label side by side, as placeLoader and paintEvent both reckon with it.
 */
#include "packages/design_system/foundation/filled_button.h"

#include "packages/core/haptics/haptic_feedback.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"
#include "packages/design_system/foundation/ink_response.h"
#include "packages/design_system/foundation/text_painter.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

FilledButton::FilledButton(const QString& label, std::function<void()> onPressed, const Style& style, QWidget* parent)
    : QAbstractButton(parent)
    , m_onPressed(std::move(onPressed))
    , m_style(style)
{
    setText(label);
    setFocusPolicy(Qt::StrongFocus);
    // refresh uses both the ink and the ring, so they must exist before it is called.
    m_ink = new InkResponse(this);
    m_loader = new CircularProgressIndicator(style.loaderColor, style.loaderStroke, style.loaderSize, this);
    m_loader->hide();
    connect(this, &QAbstractButton::clicked, this, [this] {
        // refresh disables a button without an action, but setEnabled is public and could enable
        // it again; an empty function must not be called.
        if (!m_onPressed || !isEnabled())
            return;
        if (m_style.haptic)
            HapticFeedback::lightImpact();
        m_onPressed();
    });
    refresh();
}

void FilledButton::setOnPressed(std::function<void()> onPressed)
{
    m_onPressed = std::move(onPressed);
    refresh();
}

void FilledButton::setLoading(bool loading)
{
    m_loading = loading;
    refresh();
}

void FilledButton::setDisabledFlag(bool disabled)
{
    m_disabled = disabled;
    refresh();
}

void FilledButton::setButtonStyle(const Style& style)
{
    m_style = style;
    // The ring takes its stroke and size only when built, so a new style needs a new ring.
    // Pointers obtained earlier from loader() are dead after this.
    delete m_loader;
    m_loader = new CircularProgressIndicator(style.loaderColor, style.loaderStroke, style.loaderSize, this);
    m_loader->hide();
    refresh();
}

QColor FilledButton::currentFill() const
{
    return isEnabled() ? m_style.fill : m_style.disabledFill;
}

QColor FilledButton::currentForeground() const
{
    return isEnabled() ? m_style.foreground : m_style.disabledForeground;
}

QString FilledButton::shownLabel() const
{
    return m_loading ? m_style.loadingLabel : text();
}

double FilledButton::leadWidth() const
{
    const bool labelled = !shownLabel().isEmpty();
    // With the default sizes a ring before a label takes 20 + 8 = 28 and an icon 18 + 8 = 26;
    // without a label the gap falls away.
    if (m_loading)
        return m_style.loaderSize + (labelled ? m_style.iconSpacing : 0.0);
    return m_style.icon.isEmpty() ? 0.0 : m_style.iconSize + (labelled ? m_style.iconSpacing : 0.0);
}

QSize FilledButton::sizeHint() const
{
    // Sized for the wider of its two faces, so that loading does not move its neighbours.
    const auto faceWidth = [this](bool loading) {
        const QString shown = loading ? m_style.loadingLabel : text();
        TextPainter label(shown, m_style.label);
        label.layout();
        const double labelWidth = shown.isEmpty() ? 0.0 : label.size().width();
        const double spacing = shown.isEmpty() ? 0.0 : m_style.iconSpacing;
        if (loading)
            return m_style.loaderSize + spacing + labelWidth;
        return (m_style.icon.isEmpty() ? 0.0 : m_style.iconSize + spacing) + labelWidth;
    };
    // With default sizes, an icon and a label 80 wide need 106, a ring and a loading label 60 wide
    // need 88; 106 wins and the padding makes it 138. Without a loading label the current face
    // alone decides.
    const double content
        = m_style.loadingLabel.isEmpty() ? faceWidth(m_loading) : std::max(faceWidth(false), faceWidth(true));
    return QSize(static_cast<int>(std::ceil(content + 2 * m_style.horizontalPadding)),
        static_cast<int>(std::ceil(m_style.height)));
}

QSize FilledButton::minimumSizeHint() const
{
    return m_style.fullWidth ? QSize(0, static_cast<int>(std::ceil(m_style.height))) : sizeHint();
}

void FilledButton::refresh()
{
    // Sets the enabled state afresh, so a setEnabled call from outside lasts only until the next
    // refresh.
    setEnabled(m_onPressed && !m_loading && !m_disabled);
    setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setSizePolicy(m_style.fullWidth ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_ink->setColor(m_style.foreground);
    m_loader->setVisible(m_loading);
    placeLoader();
    updateGeometry();
    update();
}

void FilledButton::placeLoader()
{
    double left = (width() - m_loader->width()) / 2.0;
    if (!m_style.loadingLabel.isEmpty()) {
        TextPainter label(m_style.loadingLabel, m_style.label);
        label.layout();
        // The same sum as in paintEvent: with default sizes, width 200 and a label 72 wide, the
        // ring goes to 50 and the label to 78.
        left = (width() - leadWidth() - label.size().width()) / 2.0;
    }
    m_loader->move(static_cast<int>(std::lround(left)), (height() - m_loader->height()) / 2);
}

void FilledButton::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    // The ring is not in a layout, so it must be placed again by hand.
    placeLoader();
}

void FilledButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_style.radius, m_style.radius);
    if (isEnabled() && m_style.fillEnd.isValid()) {
        QLinearGradient gradient(0, 0, width(), 0);
        gradient.setColorAt(0, m_style.fill);
        gradient.setColorAt(1, m_style.fillEnd);
        painter.fillPath(shape, gradient);
    } else {
        painter.fillPath(shape, currentFill());
    }
    m_ink->paint(painter, shape);
    const QString shown = shownLabel();
    // While loading, the icon gives way to the ring, so without a label nothing is left to paint
    // here.
    if (shown.isEmpty() && (m_loading || m_style.icon.isEmpty()))
        return;
    TextPainter label(shown, m_style.label.withColor(currentForeground()), 1);
    label.layout();
    const QSizeF size = shown.isEmpty() ? QSizeF() : label.size();
    const double lead = leadWidth();
    const double left = (width() - lead - size.width()) / 2.0;
    if (!m_loading && !m_style.icon.isEmpty()) {
        painter.save();
        painter.translate(left, (height() - m_style.iconSize) / 2.0);
        painter.scale(m_style.iconSize / 24.0, m_style.iconSize / 24.0);
        painter.fillPath(m_style.icon, currentForeground());
        painter.restore();
    }
    if (!shown.isEmpty())
        label.paint(painter, QPointF(left + lead, (height() - size.height()) / 2.0));
}
