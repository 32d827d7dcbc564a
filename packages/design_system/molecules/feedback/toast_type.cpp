#include "packages/design_system/molecules/feedback/toast_type.h"

#include "packages/design_system/tokens/app_colors.h"

ToastConfig ToastType::config() const
{
    switch (m_index) {
    case 0:
        return { MaterialIcon::check_circle_rounded, argb(AppColors::success) };
    case 1:
        return { MaterialIcon::error_rounded, argb(AppColors::error) };
    case 2:
        return { MaterialIcon::warning_rounded, argb(AppColors::warning) };
    default:
        return { MaterialIcon::info_rounded, argb(AppColors::primary) };
    }
}

QString ToastType::name() const
{
    static const char* const names[] = { "success", "error", "warning", "info" };
    return QString::fromLatin1(names[m_index]);
}
