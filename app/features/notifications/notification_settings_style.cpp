/*
 * Fills in the sizes, fonts and colours of the notification settings page, looking the colours up
 * at the moment of the call.
 */
#include "app/features/notifications/notification_settings_style.h"

#include "app/core/design/components/c_colors.h"
#include "app/core/design/talvio_theme.h"
#include "packages/design_system/tokens/app_colors.h"

// Returns a new value each time, so widgets made earlier keep the colours they were given until
// they are built again.
NotificationSettingsStyle NotificationSettingsStyle::current()
{
    const QString poppins = QStringLiteral("Poppins");
    const QColor onCard = argb(CColors::darkText);
    // The names must follow the order in which the struct declares them; a TextStyle field left
    // out keeps its default.
    return {
        .pagePadding = 20,
        .sectionGap = 24,
        .headingGap = 12,
        .heading = { .fontFamily = poppins, .fontSize = 16, .fontWeight = 600, .color = TalvioTheme::textPrimary() },
        .reasonsPadding = 20,
        .reasonsGap = 8,
        .reasonsTitle = { .fontFamily = poppins, .fontSize = 16, .fontWeight = 600, .color = onCard },
        .bullet = { .fontFamily = poppins, .fontSize = 14, .height = 1.4, .color = onCard },
        .bulletMark = argb(CColors::magenta),
        .privacyNote = { .fontFamily = poppins, .fontSize = 12, .height = 1.4, .color = argb(CColors::greyIcon) },
        .tokenIntro = { .fontFamily = poppins, .fontSize = 14, .color = onCard },
        .token = { .fontFamily = QStringLiteral("monospace"), .fontSize = 12, .height = 1.4, .color = onCard },
        .tokenBox = argb(CColors::sectionFill),
        .tokenBoxRadius = 8,
        .tokenBoxPadding = 12,
        .mainIconSize = 22,
    };
}
