/*
 * Draws a frosted, rounded card, shows it as a navigator popup and sizes it to its content within
 * its parent. Showing the card or resizing its parent runs updateCompact(), which calls
 * layoutChanged() when the compact state is first learned or flips. sizeHint() uses that state to
 * limit the height, and fitToParent() turns the hint into a centred geometry. Subclasses fill
 * body() and have to call fitToParent() themselves when their content changes size.
 */
#include "app/features/auth/glass_dialog_card.h"

#include "app/core/navigation/app_navigator.h"
#include "app/core/navigation/navigator.h"
#include "app/features/auth/auth_style.h"
#include "app/widgets/clear_scroll_area.h"
#include "packages/design_system/atoms/buttons/app_icon_button.h"
#include "packages/design_system/foundation/backdrop_blur.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// Room the navigator's barrier keeps around a popup.
constexpr int kBarrierMargin = 24;

} // namespace

GlassDialogCard::GlassDialogCard(QWidget* parent)
    : QWidget(parent)
    , m_scroll(new QScrollArea(this))
    , m_content(new QWidget)
    , m_body(new QVBoxLayout(m_content))
    , m_close(new AppIconButton(
          MaterialIcon::close, [this] { closePressed(); }, ButtonSize::small, argb(AuthStyle::dialogClose), this))
    , m_backdrop(new BackdropBlur(this, AuthStyle::dialogBlurSigma))
{
    setObjectName(QStringLiteral("glassDialogCard"));
    // Stops mouse events that nothing in the card handles from travelling on to the parent widget
    // behind it.
    setAttribute(Qt::WA_NoMousePropagation);
    connect(m_backdrop, &BackdropBlur::changed, this, qOverload<>(&QWidget::update));

    m_content->setObjectName(QStringLiteral("glassDialogContent"));
    m_body->setContentsMargins(AuthStyle::dialogPadding);
    m_body->setSpacing(0);
    m_scroll->setObjectName(QStringLiteral("glassDialogScroll"));
    setClearScrollContent(m_scroll, m_content);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);

    m_close->setObjectName(QStringLiteral("dialogCloseButton"));
    // The button is in no layout and overlaps the scroll area, which fills the card, so it has to
    // be raised above it to be seen and clicked.
    m_close->raise();
    // Taps on the card itself, between the controls, reach mousePressEvent.
    m_content->installEventFilter(this);
}

GlassDialogCard::~GlassDialogCard() = default;

// Takes over the dialog: with neither a navigator above context nor an app-wide one, it is deleted
// and the result is an invalid QVariant, so callers must not keep using the pointer.
QCoro::Task<QVariant> GlassDialogCard::present(QWidget* context, GlassDialogCard* dialog)
{
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        navigator = AppNavigator::state();
    if (!navigator) {
        qWarning() << "[GlassDialogCard] no navigator to show the dialog on";
        delete dialog;
        co_return QVariant();
    }
    PopupRouteOptions options;
    options.barrierColor = argb(AuthStyle::dialogBarrier);
    options.barrierDismissible = false;
    const QVariant result = co_await navigator->pushPopup(dialog, options);
    co_return result;
}

bool GlassDialogCard::closeDialog()
{
    Navigator* navigator = Navigator::of(this);
    // pop() acts on the top route, so without this test a dialog lying above this one would be
    // closed in its place.
    if (!navigator || !navigator->topRoute() || navigator->topRoute()->widget() != this)
        return false;
    return navigator->pop();
}

void GlassDialogCard::closePressed()
{
    closeDialog();
}

bool GlassDialogCard::isCompactFor(const QSize& window)
{
    // Either side is enough and both limits are exclusive: 1000 by 699 and 399 by 900 are compact,
    // 400 by 700 is not.
    return window.height() < 700 || window.width() < 400;
}

QWidget* GlassDialogCard::closeButton() const
{
    return m_close;
}

// The parent's size counts as the window. Without a parent the card's own size stands in, or 480
// by 800 if that is empty.
QSize GlassDialogCard::windowSize() const
{
    if (const QWidget* host = parentWidget())
        return host->size();
    return size().isValid() && !size().isEmpty() ? size() : QSize(kMaxWidth, 800);
}

// In a 1000 by 800 parent the width is min(480, 952) = 480, and content 900 high is cut to 680, 85
// % of 800; the rest scrolls. A parent narrower than 48 would give a negative width, so both sides
// end at zero or more.
QSize GlassDialogCard::sizeHint() const
{
    const QSize window = windowSize();
    const int width = std::min(kMaxWidth, window.width() - 2 * kBarrierMargin);
    // Wrapped text grows taller as it gets narrower, so the height is asked for at the final
    // width.
    const int contentHeight
        = m_content->hasHeightForWidth() ? m_content->heightForWidth(width) : m_content->sizeHint().height();
    const double maxShare = m_compact ? 0.9 : 0.85;
    const int height = std::min(contentHeight, static_cast<int>(window.height() * maxShare));
    return QSize(std::max(width, 0), std::max(height, 0));
}

void GlassDialogCard::layoutChanged(bool)
{
}

void GlassDialogCard::updateCompact()
{
    const bool compact = isCompactFor(windowSize());
    // m_compactKnown lets the first call through even when the answer equals the initial false, so
    // subclasses get at least one report.
    if (m_compactKnown && compact == m_compact)
        return;
    m_compact = compact;
    m_compactKnown = true;
    layoutChanged(compact);
}

void GlassDialogCard::fitToParent()
{
    QWidget* host = parentWidget();
    if (!host)
        return;
    // The layout is brought up to date now instead of at the next event; otherwise sizeHint()
    // could still measure the old content.
    m_content->updateGeometry();
    if (m_content->layout())
        m_content->layout()->activate();
    const QRect available
        = host->rect().marginsRemoved(QMargins(kBarrierMargin, kBarrierMargin, kBarrierMargin, kBarrierMargin));
    // The hint limits the height to a share of the parent, which can still eat into the margin: in
    // a 400 by 300 parent the compact limit is 270, but 252 is available, so 252 is used.
    QRect area(QPoint(0, 0), sizeHint().boundedTo(available.size()).expandedTo(QSize(0, 0)));
    area.moveCenter(host->rect().center());
    setGeometry(area);
}

// The parent may be set after construction, so its filter is installed here; Qt does not install
// the same filter twice. The compact state comes before the fitting because the height limit
// depends on it.
void GlassDialogCard::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (QWidget* host = parentWidget())
        host->installEventFilter(this);
    updateCompact();
    fitToParent();
}

void GlassDialogCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QSize button = m_close->sizeHint();
    m_close->setGeometry(width() - button.width() - 8, 8, button.width(), button.height());
    m_close->raise();
}

bool GlassDialogCard::eventFilter(QObject* watched, QEvent* event)
{
    // The parent's resize is just observed and passed on, while a press on the content is used up
    // here.
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        updateCompact();
    } else if (watched == m_content && event->type() == QEvent::MouseButtonPress) {
        mousePressEvent(static_cast<QMouseEvent*>(event));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void GlassDialogCard::mousePressEvent(QMouseEvent* event)
{
    // Focus is dropped only when it lies inside the card, so a field elsewhere in the application
    // keeps it.
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    event->accept();
}

// Paints back to front: the blurred backdrop clipped to the rounded shape and left out while there
// is no image, then the card colour, then the border. The half-pixel inset centres the 1 px pen
// inside the edge pixels, so the border is neither cut off nor smeared over two rows.
void GlassDialogCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(
        QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), AuthStyle::dialogRadius, AuthStyle::dialogRadius);
    if (!m_backdrop->image().isNull()) {
        painter.save();
        painter.setClipPath(shape);
        painter.drawImage(QPointF(0, 0), m_backdrop->image());
        painter.restore();
    }
    painter.fillPath(shape, argb(AuthStyle::dialogCard));
    painter.setPen(QPen(argb(AuthStyle::dialogCardBorder), 1.0));
    painter.drawPath(shape);
}
