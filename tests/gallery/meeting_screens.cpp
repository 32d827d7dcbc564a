#include "tests/gallery/gallery_registry.h"

#include "app/core/design/talvio_theme.h"
#include "app/features/call/desktop_room/desktop_room_views.h"
#include "app/features/connect/peep/peep_views.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"

#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Stands in for a camera picture in the peep frame: a dim room with a head and shoulders.
class GalleryCameraPicture : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient room(0, 0, 0, height());
        room.setColorAt(0, argb(AppColors::slate));
        room.setColorAt(1, argb(AppColors::charcoal));
        painter.fillRect(rect(), room);
        painter.setPen(Qt::NoPen);
        painter.setBrush(argb(AppColors::silver));
        const double w = width();
        const double h = height();
        painter.drawEllipse(QPointF(w / 2, h * 0.42), w * 0.2, w * 0.24);
        painter.drawRoundedRect(QRectF(w * 0.18, h * 0.7, w * 0.64, h * 0.4), w * 0.2, w * 0.2);
    }
};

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
