/*
 * Moves a single video view between three parents on the waiting screen: a hidden slot, the small
 * selfie frame and the full-size background. PeepViewMount::sync() derives the one place from the
 * state, lets the other holders forget the view, reparents it and then sets which holder is
 * visible. The view is never copied, so at most one holder has it at a time. The holders keep it
 * in a QPointer, which turns null if the view is destroyed elsewhere.
 */
#include "app/features/connect/peep/peep_views.h"

#include "app/features/connect/peep/peep_view_style.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/foundation/plain_label.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QtMath>

namespace {

// Takes view into container's layout, wherever it was.
void adoptPeepVideo(QWidget* container, QWidget* view)
{
    // Skipped for a view already here, since setParent() hides a widget and would interrupt the
    // video on each sync. That hiding is also why show() follows.
    if (view->parentWidget() != container) {
        view->setParent(container);
        container->layout()->addWidget(view);
    }
    view->show();
}

} // namespace

PeepSelfieIndicator::PeepSelfieIndicator(QWidget* parent)
    : QWidget(parent)
    , m_frame(new QWidget(this))
    , m_caption(plainLabel(QStringLiteral("They can see you"), this))
{
    const PeepViewStyle& style = PeepViewStyle::standard();
    m_frame->setFixedSize(style.selfieFrame);
    auto* frameLayout = new QVBoxLayout(m_frame);
    // Layout margins are whole pixels, so a fractional border is rounded up and the video never
    // covers it.
    const int border = qCeil(style.selfieBorder);
    frameLayout->setContentsMargins(border, border, border, border);
    // The video keeps inside the frame's rounded corners.
    QPainterPath corners;
    corners.addRoundedRect(
        QRectF(QPointF(0, 0), style.selfieFrame).adjusted(border / 2.0, border / 2.0, -border / 2.0, -border / 2.0),
        style.selfieRadius, style.selfieRadius);
    // For the 72 × 96 frame with a border of 2 the path runs from (1, 1) to (71, 95). A mask clips
    // child widgets too, which is what cuts the video's corners.
    m_frame->setMask(QRegion(corners.toFillPolygon().toPolygon()));
    m_caption->setFont(style.selfieText.font());
    m_caption->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(cssColor(style.selfieText.color)));

    auto* row = new QHBoxLayout(this);
    const int reach = qCeil(style.glowReach);
    // Leaves room for the glow, which this widget paints outside the frame and which would be
    // clipped at its own edge.
    row->setContentsMargins(reach, reach, reach, reach);
    row->setSpacing(style.selfieToText);
    row->addStretch();
    row->addWidget(m_frame);
    row->addWidget(m_caption);
    row->addStretch();
}

void PeepSelfieIndicator::setVideo(QWidget* view)
{
    // A null view is only forgotten here, not reparented; sync() moves it to its next place.
    m_video = view;
    if (view)
        adoptPeepVideo(m_frame, view);
}

// The glow fades out from the frame's edge; the border is drawn around the video.
void PeepSelfieIndicator::paintEvent(QPaintEvent*)
{
    const PeepViewStyle& style = PeepViewStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(m_frame->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
    constexpr int kGlowSteps = 6;
    // Six discs of equal alpha, 0.45 / 6 = 0.075, reach from 10 px out down to about 1.7 px. Near
    // the frame all of them overlap, at the rim only one is left, and that makes the falloff.
    for (int step = kGlowSteps; step >= 1; --step) {
        const double spread = style.glowReach * step / kGlowSteps;
        QColor glow = style.amber;
        glow.setAlphaF(style.glowOpacity / kGlowSteps);
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        painter.drawRoundedRect(
            frame.adjusted(-spread, -spread, spread, spread), style.selfieRadius + spread, style.selfieRadius + spread);
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(style.amber, style.selfieBorder));
    painter.drawRoundedRect(frame, style.selfieRadius, style.selfieRadius);
}

PeepVideoBackground::PeepVideoBackground(QWidget* parent)
    : QWidget(parent)
    , m_fade(new AnimationController(PeepViewStyle::standard().partnerFadeMs, this))
    , m_effect(new QGraphicsOpacityEffect(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_effect->setEnabled(false);
    setGraphicsEffect(m_effect);
    connect(m_fade, &AnimationController::valueChanged, this, [this](double t) {
        m_effect->setOpacity(t);
        // Fully opaque once faded in: drawn as it is, with no effect in between.
        m_effect->setEnabled(t < 1.0);
    });
}

void PeepVideoBackground::setVideo(QWidget* view)
{
    // Worked out before m_video is overwritten. A repeated sync with the same view does not
    // restart the fade, but a view that was let go and comes back does, because m_video was null
    // in between.
    const bool arriving = view && view != m_video;
    m_video = view;
    if (!view)
        return;
    adoptPeepVideo(this, view);
    if (arriving) {
        // Made transparent before the fade starts, so the video cannot flash at full strength.
        m_effect->setOpacity(0.0);
        m_effect->setEnabled(true);
        m_fade->forward(0.0);
    }
}

double PeepVideoBackground::opacity() const
{
    // A disabled effect draws nothing differently, so the opacity it still stores does not count.
    return m_effect->isEnabled() ? m_effect->opacity() : 1.0;
}

PeepViewMount::PeepViewMount(QWidget* screen)
    : QObject(screen)
    , m_hiddenSlot(new QWidget(screen))
    , m_selfie(new PeepSelfieIndicator(screen))
    , m_background(new PeepVideoBackground(screen))
{
    m_hiddenSlot->setObjectName(QStringLiteral("peepHiddenSlot"));
    m_hiddenSlot->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_hiddenSlot->setGeometry(-1, -1, 1, 1);
    m_selfie->setObjectName(QStringLiteral("peepSelfieIndicator"));
    m_background->setObjectName(QStringLiteral("peepVideoBackground"));
    m_selfie->hide();
    m_background->hide();
    // Until a view takes it into its own layout, the partner's video fills the screen under it.
    screen->installEventFilter(this);
}

bool PeepViewMount::eventFilter(QObject* watched, QEvent* event)
{
    // Applies only while the background is a direct child of the screen; once a layout has taken
    // it into another parent, that layout sizes it.
    if (event->type() == QEvent::Resize && m_background->parent() == watched)
        m_background->setGeometry(static_cast<QWidget*>(watched)->rect());
    return QObject::eventFilter(watched, event);
}

void PeepViewMount::sync(const PeepViewState& state)
{
    QWidget* view = state.view;
    const bool running = view && state.running;
    const bool partnerShown = running && state.partnerPeep;
    // There is one view, so the partner wins when both flags are set. With running, ownPeep and
    // partnerPeep all true, only the background is shown.
    const bool ownShown = running && state.ownPeep && !partnerShown;

    m_background->setVideo(partnerShown ? view : nullptr);
    m_selfie->setVideo(ownShown ? view : nullptr);
    // Neither place wants the view: it is parked at 1 × 1 but still shown, so that the page keeps
    // running.
    if (view && !partnerShown && !ownShown) {
        if (view->parentWidget() != m_hiddenSlot)
            view->setParent(m_hiddenSlot);
        view->setGeometry(0, 0, 1, 1);
        view->show();
    }
    m_background->setVisible(partnerShown);
    m_selfie->setVisible(ownShown);
    // Fits the background at once instead of waiting for the screen's next resize, and puts it
    // behind its siblings so that it does not cover them.
    if (partnerShown && m_background->parentWidget() == parent()) {
        m_background->setGeometry(m_background->parentWidget()->rect());
        m_background->lower();
    }
}
