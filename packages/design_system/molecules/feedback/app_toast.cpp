#include "packages/design_system/molecules/feedback/app_toast.h"

#include "packages/core/clock/clock_timer.h"
#include "packages/design_system/foundation/overlay_layer.h"
#include "packages/design_system/molecules/feedback/toast_widget.h"

void AppToast::show(QWidget* context, const QString& message, ToastType type)
{
    if (!context)
        return;
    OverlayLayer* overlay = OverlayLayer::of(context);
    auto* toast = new ToastWidget(message, type, ToastPosition::bottom);
    overlay->insert(toast);
    toast->place(overlay->size());
    QObject::connect(overlay, &OverlayLayer::resized, toast, &ToastWidget::place);
    // Gone with its overlay, the toast takes its timer with it.
    ClockTimer::singleShot(kDurationMs, toast, [toast] { OverlayLayer::remove(toast); });
}

void AppToast::success(QWidget* context, const QString& message)
{
    show(context, message, ToastType::success);
}

void AppToast::error(QWidget* context, const QString& message)
{
    show(context, message, ToastType::error);
}

void AppToast::warning(QWidget* context, const QString& message)
{
    show(context, message, ToastType::warning);
}

void AppToast::info(QWidget* context, const QString& message)
{
    show(context, message, ToastType::info);
}
