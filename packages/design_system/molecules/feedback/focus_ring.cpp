#include "packages/design_system/molecules/feedback/focus_ring.h"

#include "packages/design_system/foundation/keyboard_focus.h"
#include "packages/design_system/foundation/overlay_layer.h"
#include "packages/design_system/tokens/app_colors.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

class FocusRing::Tracker final : public QObject {
public:
    static Tracker& instance()
    {
        static auto* tracker = new Tracker;
        return *tracker;
    }

    bool keyboardInUse() const { return m_keyboardInUse; }

    void focusChanged(QWidget* old, QWidget* now)
    {
        if (old && (!now || old->window() != now->window())) {
            if (FocusRing* ring = FocusRing::of(old))
                ring->setTarget(nullptr);
        }
        if (now)
            follow(now);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
            setKeyboardInUse(true);
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
            setKeyboardInUse(false);
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    Tracker()
        : QObject(QCoreApplication::instance())
    {
        qApp->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, &Tracker::focusChanged);
    }

    void setKeyboardInUse(bool inUse)
    {
        if (m_keyboardInUse == inUse)
            return;
        m_keyboardInUse = inUse;
        if (QWidget* focus = QApplication::focusWidget())
            follow(focus);
    }

    // The ring of focus's window takes focus as its target; the first key press in a window makes
    // the ring. Menus and other popup windows draw their own current item.
    void follow(QWidget* focus)
    {
        FocusRing* ring = FocusRing::of(focus);
        if (!ring) {
            const Qt::WindowType kind = focus->window()->windowType();
            if (!m_keyboardInUse || kind == Qt::Popup || kind == Qt::ToolTip)
                return;
            OverlayLayer* layer = OverlayLayer::of(focus);
            ring = new FocusRing(layer);
            layer->insert(ring);
        }
        ring->setTarget(focus);
        ring->refresh();
    }

    bool m_keyboardInUse = false;
};

void FocusRing::install()
{
    Tracker& tracker = Tracker::instance();
    if (QWidget* focus = QApplication::focusWidget())
        tracker.focusChanged(nullptr, focus);
}

FocusRing* FocusRing::of(QWidget* context)
{
    QWidget* window = context->window();
    while (window->parentWidget())
        window = window->parentWidget()->window();
    auto* layer = window->findChild<OverlayLayer*>(QString(), Qt::FindDirectChildrenOnly);
    return layer ? layer->findChild<FocusRing*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

FocusRing::FocusRing(QWidget* layer)
    : QWidget(layer)
{
    setObjectName(QStringLiteral("focusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(layer->rect());
    connect(static_cast<OverlayLayer*>(layer), &OverlayLayer::resized, this, [this](const QSize& size) {
        setGeometry(QRect(QPoint(0, 0), size));
        refresh();
    });
}

namespace {
constexpr char kRingless[] = "talvioRingless";
}

void FocusRing::setRingless(QWidget* widget)
{
    widget->setProperty(kRingless, true);
}

bool FocusRing::isShown() const
{
    if (!m_target || !Tracker::instance().keyboardInUse() || !m_target->isVisible())
        return false;
    // A scroll area takes the focus for its arrow keys; ringed, it would frame the whole view.
    if (m_target->property(kRingless).toBool() || qobject_cast<QAbstractScrollArea*>(m_target))
        return false;
    if (!(m_target->focusPolicy() & Qt::TabFocus) || KeyboardFocus::takesText(m_target))
        return false;
    return m_target->window() == parentWidget()->window();
}

QRectF FocusRing::ringRect() const
{
    if (!m_target)
        return {};
    const QPoint origin = m_target->mapTo(parentWidget()->window(), QPoint(0, 0));
    const double out = kGap + kLineWidth * 2;
    return QRectF(QRect(origin, m_target->size())).adjusted(-out, -out, out, out);
}

QRect FocusRing::clipRect() const
{
    QWidget* window = parentWidget()->window();
    QRect clip = ringRect().toAlignedRect();
    const int out = int(std::ceil(kGap + kLineWidth * 2));
    for (QWidget* w = m_target ? m_target->parentWidget() : nullptr; w && w != window; w = w->parentWidget()) {
        const QRect seen(w->mapTo(window, QPoint(0, 0)), w->size());
        clip &= seen.adjusted(-out, -out, out, out);
    }
    return clip;
}

void FocusRing::setTarget(QWidget* target)
{
    if (m_target == target)
        return;
    follow(false);
    m_target = target;
    follow(true);
    refresh();
}

void FocusRing::follow(bool on)
{
    if (!on) {
        for (const QPointer<QWidget>& w : std::as_const(m_followed)) {
            if (w)
                w->removeEventFilter(this);
        }
        m_followed.clear();
        return;
    }
    for (QWidget* w = m_target; w; w = w->parentWidget()) {
        w->installEventFilter(this);
        m_followed.append(w);
        if (w->isWindow())
            break;
    }
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        refresh();
        break;
    case QEvent::ParentChange:
        // Its ancestors are others now.
        follow(false);
        follow(true);
        refresh();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void FocusRing::refresh()
{
    const QRect now = isShown() ? clipRect() : QRect();
    if (now == m_painted)
        return;
    update(m_painted);
    update(now);
    m_painted = now;
}

void FocusRing::paintEvent(QPaintEvent*)
{
    if (m_painted.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(m_painted);
    const QRectF target = ringRect().adjusted(
        kGap + kLineWidth * 2, kGap + kLineWidth * 2, -(kGap + kLineWidth * 2), -(kGap + kLineWidth * 2));
    const double radius = std::min(std::min(target.width(), target.height()) / 2.0, kMaxRadius);
    // The dark line next to the control, the light one around it.
    const struct {
        QRgb colour;
        double offset;
    } lines[] = { { AppColors::focusRingDark, kGap + kLineWidth / 2 },
        { AppColors::focusRingLight, kGap + kLineWidth * 1.5 } };
    for (const auto& line : lines) {
        painter.setPen(QPen(argb(line.colour), kLineWidth));
        painter.setBrush(Qt::NoBrush);
        const QRectF rect = target.adjusted(-line.offset, -line.offset, line.offset, line.offset);
        painter.drawRoundedRect(rect, radius + line.offset, radius + line.offset);
    }
}
