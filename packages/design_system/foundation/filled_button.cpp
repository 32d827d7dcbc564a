#include "packages/design_system/foundation/filled_button.h"

#include "packages/core/haptics/haptic_feedback.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"
#include "packages/design_system/foundation/ink_response.h"
#include "packages/design_system/foundation/text_painter.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

FilledButton::FilledButton(const QString& label, std::function<void()> onPressed, const Style& style, QWidget* parent)
    : QAbstractButton(parent)
    , m_onPressed(std::move(onPressed))
    , m_style(style)
{
    setText(label);
    setFocusPolicy(Qt::StrongFocus);
    m_ink = new InkResponse(this);
    m_loader = new CircularProgressIndicator(style.loaderColor, style.loaderStroke, style.loaderSize, this);
    m_loader->hide();
    connect(this, &QAbstractButton::clicked, this, [this] {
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

QSize FilledButton::sizeHint() const
{
    TextPainter label(text(), m_style.label);
    label.layout();
    const double content = m_loading ? m_style.loaderSize : label.size().width();
    return QSize(static_cast<int>(std::ceil(content + 2 * m_style.horizontalPadding)),
        static_cast<int>(std::ceil(m_style.height)));
}

QSize FilledButton::minimumSizeHint() const
{
    return m_style.fullWidth ? QSize(0, static_cast<int>(std::ceil(m_style.height))) : sizeHint();
}

void FilledButton::refresh()
{
    setEnabled(m_onPressed && !m_loading && !m_disabled);
    setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setSizePolicy(m_style.fullWidth ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_ink->setColor(m_style.foreground);
    m_loader->setVisible(m_loading);
    m_loader->move((width() - m_loader->width()) / 2, (height() - m_loader->height()) / 2);
    updateGeometry();
    update();
}

void FilledButton::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    m_loader->move((width() - m_loader->width()) / 2, (height() - m_loader->height()) / 2);
}

void FilledButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_style.radius, m_style.radius);
    painter.fillPath(shape, currentFill());
    m_ink->paint(painter, shape);
    if (m_loading)
        return;
    TextPainter label(text(), m_style.label.withColor(currentForeground()), 1);
    label.layout();
    const QSizeF size = label.size();
    label.paint(painter, QPointF((width() - size.width()) / 2.0, (height() - size.height()) / 2.0));
}
