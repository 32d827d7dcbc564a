#include "tests/gallery/gallery_registry.h"

#include "tests/gallery/gallery_helpers.h"

#include "app/core/design/talvio_theme.h"
#include "app/features/call/desktop_room/desktop_room_views.h"
#include "app/features/connect/peep/peep_views.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"

#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The user's own peep as the waiting views show it: the amber frame and its line on the page.
class PeepSelfieOnPage : public QWidget {
public:
    PeepSelfieOnPage()
    {
        auto* indicator = new PeepSelfieIndicator(this);
        indicator->setVideo(new GalleryCameraPicture);
        auto* layout = new QVBoxLayout(this);
        layout->addStretch();
        layout->addWidget(indicator);
        layout->addStretch();
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), TalvioTheme::scaffoldBg()); }
};

} // namespace

// The desktop room's own views (dark at any hour): joining, and a join that timed out.
GALLERY_SCREEN("desktop-room-connecting", QSize(900, 600), [] { return new DesktopRoomConnectingView; });
GALLERY_SCREEN("desktop-room-error", QSize(900, 600), [] {
    auto* view = new DesktopRoomErrorView([] {});
    view->setMessage(QStringLiteral("Connection timed out. The video service did not respond.\n"
                                    "Please go back and try again."));
    return view;
});
// The peep's selfie indicator while the user peeps.
GALLERY_SCREEN("peep-selfie-indicator", QSize(420, 300), [] { return new PeepSelfieOnPage; });
