#include "tests/gallery/gallery_registry.h"

#include "app/features/call/reconnecting_overlay.h"
#include "app/features/call/video_connecting_transition.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"

#include <QPalette>
#include <QVBoxLayout>

namespace {

// The reconnecting cover as the room lays it over a call: here over a plain dark stand-in for
// the video.
QWidget* reconnectingOverCall(int seconds)
{
    auto* call = new QWidget;
    call->setAutoFillBackground(true);
    QPalette palette = call->palette();
    palette.setColor(QPalette::Window, argb(AppColors::dialogInk));
    call->setPalette(palette);
    auto* layout = new QVBoxLayout(call);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ReconnectingOverlay(seconds, [] {}));
    return call;
}

} // namespace

// The call's connection views: joining a video and an audio-only call, and the reconnecting cover
// early (no "End Call" yet) and late.
GALLERY_SCREEN("call-connecting-video", QSize(420, 860), [] { return new VideoConnectingTransition(false); });
GALLERY_SCREEN("call-connecting-audio", QSize(420, 860), [] { return new VideoConnectingTransition(true); });
GALLERY_SCREEN("call-reconnecting-3s", QSize(420, 860), [] { return reconnectingOverCall(3); });
GALLERY_SCREEN("call-reconnecting-25s", QSize(420, 860), [] { return reconnectingOverCall(25); });
