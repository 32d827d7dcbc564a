#include "app/core/design/components/c_snack_bar.h"

#include "app/core/design/components/c_colors.h"
#include "app/core/design/components/c_snack_bar_view.h"
#include "app/core/navigation/scaffold_messenger.h"
#include "packages/core/clock/clock_timer.h"
#include "packages/design_system/foundation/overlay_layer.h"

namespace {

void show(QWidget* context, const QString& message, QRgb background, MaterialIcon icon,
    qint64 durationMs = CSnackBar::kDurationMs)
{
    if (!context)
        return;
    // The screen messenger shows one snack bar at a time, the app's plain ones included: the one
    // on screen goes, and this one takes its turn.
    if (ScaffoldMessenger* messenger = ScaffoldMessenger::maybeOf(context)) {
        messenger->hideCurrentSnackBar();
        ScaffoldMessenger::SnackBar snackBar;
        snackBar.message = message;
        snackBar.durationMs = durationMs;
        snackBar.view = [message, background, icon] { return new CSnackBarView(message, argb(background), icon); };
        messenger->showSnackBar(snackBar);
        return;
    }
    // A page shown without the app around it floats its snack bar on its window.
    OverlayLayer* overlay = OverlayLayer::of(context);
    for (CSnackBarView* shown : overlay->entries<CSnackBarView>())
        OverlayLayer::remove(shown);
    auto* view = new CSnackBarView(message, argb(background), icon);
    overlay->insert(view);
    view->place(overlay->size());
    QObject::connect(overlay, &OverlayLayer::resized, view, &CSnackBarView::place);
    ClockTimer::singleShot(durationMs, view, [view] { OverlayLayer::remove(view); });
}

} // namespace

void CSnackBar::success(QWidget* context, const QString& message)
{
    show(context, message, CColors::snackSuccess, MaterialIcon::check_circle_outline);
}

void CSnackBar::error(QWidget* context, const QString& message)
{
    show(context, message, CColors::snackError, MaterialIcon::error_outline);
}

void CSnackBar::warning(QWidget* context, const QString& message)
{
    show(context, message, CColors::snackWarning, MaterialIcon::warning_amber_outlined);
}

void CSnackBar::errorLasting(QWidget* context, const QString& message, qint64 durationMs)
{
    show(context, message, CColors::snackError, MaterialIcon::error_outline, durationMs);
}
