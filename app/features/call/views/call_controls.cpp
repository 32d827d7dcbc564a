/*
 * Builds the button cluster once and afterwards only animates its tray. The constructor stacks the
 * tray and the chevron in a glass container kept at the bottom right. setExpanded starts two
 * controllers, and each step of either runs applyTray, which turns their values into the tray's
 * height and opacity. A chevron tap only calls the owner's callback; the tray moves when
 * setExpanded is called.
 */
#include "app/features/call/views/call_controls.h"

#include "app/features/call/views/call_control_button.h"
#include "app/features/call/views/call_views_style.h"
#include "app/features/call/views/glass_circle.h"
#include "app/features/call/views/glass_container.h"
#include "packages/core/haptics/haptic_feedback.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/curves.h"

#include <QGraphicsOpacityEffect>
#include <QVBoxLayout>

#include <cmath>

CallControls::CallControls(Inputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
{
    const CallViewsStyle& style = CallViewsStyle::standard();
    setAttribute(Qt::WA_TranslucentBackground);

    m_tray = new QWidget;
    auto* tray = new QVBoxLayout(m_tray);
    tray->setContentsMargins(0, 0, 0, style.clusterGap);
    tray->setSpacing(style.clusterGap);
    tray->setAlignment(Qt::AlignBottom | Qt::AlignHCenter);
    m_mic = new CallControlButton(
        m_inputs.isMicEnabled ? CallIcon::mic : CallIcon::mic_off, m_inputs.isMicEnabled, m_inputs.onToggleAudio);
    m_camera = new CallControlButton(m_inputs.isVideoEnabled ? CallIcon::videocam : CallIcon::videocam_off,
        m_inputs.isVideoEnabled, m_inputs.onToggleVideo);
    tray->addWidget(m_mic);
    tray->addWidget(m_camera);
    if (m_inputs.showCameraSwitch) {
        // Without the camera switch m_switch stays null, and so does what switchButton returns.
        m_switch = new CallControlButton(CallIcon::cameraswitch, true, m_inputs.onSwitchCamera);
        tray->addWidget(m_switch);
    }
    // Read after the last button is added and before applyTray fixes the tray's height. Three
    // buttons of 56 give 168 plus three gaps: two between them and one as the bottom margin.
    m_fullTray = tray->sizeHint().height();
    m_trayFade = new QGraphicsOpacityEffect(m_tray);
    m_tray->setGraphicsEffect(m_trayFade);

    m_column = new QWidget;
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_tray);
    buildChevron();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addStretch(1);
    outer->addWidget(new GlassContainer(m_column,
                         { .borderRadius = double(style.clusterRadius),
                             .margin = QMargins(style.clusterPadding, style.clusterPadding, style.clusterPadding,
                                 style.clusterPadding) }),
        0, Qt::AlignRight | Qt::AlignBottom);

    m_grow = new AnimationController(style.trayGrowMs, this);
    m_fade = new AnimationController(style.trayFadeMs, this);
    const double start = m_inputs.isExpanded ? 1.0 : 0.0;
    // Both start values are set before the connections, so the tray takes its first state in one
    // direct call, without a run.
    m_grow->setValue(start);
    m_fade->setValue(start);
    connect(m_grow, &AnimationController::valueChanged, this, &CallControls::applyTray);
    connect(m_fade, &AnimationController::valueChanged, this, &CallControls::applyTray);
    applyTray();
}

void CallControls::buildChevron()
{
    const CallViewsStyle& style = CallViewsStyle::standard();
    m_chevron = new GlassCircle({ .diameter = double(style.buttonSize),
                                    .borderColor = style.chevronBorder,
                                    .borderWidth = style.chevronBorderWidth,
                                    .icon = m_inputs.isExpanded ? CallIcon::expand_more : CallIcon::expand_less,
                                    .iconSize = double(style.buttonIconSize),
                                    .iconColor = style.onColour },
        [onToggle = m_inputs.onToggleExpanded] {
            HapticFeedback::lightImpact();
            if (onToggle)
                onToggle();
        });
    // The cast is unchecked: m_column must already have its QVBoxLayout, and the tray in it, for
    // the chevron to land below.
    static_cast<QVBoxLayout*>(m_column->layout())->addWidget(m_chevron, 0, Qt::AlignHCenter);
}

void CallControls::setExpanded(bool isExpanded)
{
    // Repeating the current state leaves a running animation alone.
    if (isExpanded == m_inputs.isExpanded)
        return;
    m_inputs.isExpanded = isExpanded;
    m_chevron->setIcon(isExpanded ? CallIcon::expand_more : CallIcon::expand_less);
    if (isExpanded) {
        m_grow->forward();
        m_fade->forward();
    } else {
        m_grow->reverse();
        m_fade->reverse();
    }
}

int CallControls::trayHeight() const
{
    // setFixedHeight also sets the maximum, so this is the height last applied, even before the
    // layout has resized the tray.
    return m_tray->maximumHeight();
}

void CallControls::applyTray()
{
    const double grow = Curves::easeInOutCubic.transform(m_grow->value());
    // An eased value of 0.5 on a full height of 200 gives 100.
    m_tray->setFixedHeight(int(std::lround(m_fullTray * grow)));
    m_trayFade->setOpacity(Curves::easeInOut.transform(m_fade->value()));
    // Hidden once the height rounds to 0, and shown again by the first step that reaches a pixel.
    m_tray->setVisible(m_tray->maximumHeight() > 0);
}
