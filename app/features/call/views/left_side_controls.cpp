/*
 * Stacks four call buttons and a hide chevron in a column, then sets that column into a glass
 * panel. The microphone and camera icons follow the flags passed to the constructor, and there is
 * no setter here to change them later. Clicks go out through the callbacks in Inputs; this class
 * keeps no call state of its own.
 */
#include "app/features/call/views/left_side_controls.h"

#include "app/features/call/views/call_control_button.h"
#include "app/features/call/views/call_views_style.h"
#include "app/features/call/views/glass_circle.h"
#include "app/features/call/views/glass_container.h"
#include "packages/core/haptics/haptic_feedback.h"

#include <QVBoxLayout>

LeftSideControls::LeftSideControls(Inputs inputs, QWidget* parent)
    : QWidget(parent)
{
    const CallViewsStyle& style = CallViewsStyle::standard();
    setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QWidget;
    auto* buttons = new QVBoxLayout(column);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(style.clusterGap);
    buttons->addWidget(new CallControlButton(
        inputs.isMicEnabled ? CallIcon::mic : CallIcon::mic_off, inputs.isMicEnabled, inputs.onToggleAudio));
    buttons->addWidget(new CallControlButton(inputs.isVideoEnabled ? CallIcon::videocam : CallIcon::videocam_off,
        inputs.isVideoEnabled, inputs.onToggleVideo));
    // Camera switch and end call have no off state, so they are passed true regardless of the
    // inputs.
    buttons->addWidget(new CallControlButton(CallIcon::cameraswitch, true, inputs.onSwitchCamera));
    buttons->addWidget(new CallControlButton(CallIcon::call_end, true, inputs.onEndCall, style.endCallFill));
    buttons->addWidget(new GlassCircle({ .diameter = double(style.buttonSize),
                                           .borderColor = style.chevronBorder,
                                           .borderWidth = style.chevronBorderWidth,
                                           .icon = CallIcon::chevron_left,
                                           .iconSize = double(style.buttonIconSize),
                                           .iconColor = style.onColour },
        [onHide = inputs.onHide] {
            // The haptic tick comes first and does not depend on the callback; onHide may be
            // empty, and calling an empty std::function would throw.
            HapticFeedback::lightImpact();
            if (onHide)
                onHide();
        }));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The alignment keeps the panel at its preferred size, at the left and centred vertically;
    // without it the layout would stretch the glass over the whole widget.
    outer->addWidget(new GlassContainer(column,
                         { .borderRadius = double(style.clusterRadius),
                             .margin = QMargins(style.clusterPadding, style.clusterPadding, style.clusterPadding,
                                 style.clusterPadding) }),
        0, Qt::AlignLeft | Qt::AlignVCenter);
}
