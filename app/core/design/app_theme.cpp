#include "app/core/design/app_theme.h"

#include "app/core/design/transient_scroll_bars.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/color_scheme.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

QPalette AppTheme::palette()
{
    const ColorScheme& scheme = ColorScheme::brand();
    QPalette p;
    p.setColor(QPalette::Window, scheme.surface);
    p.setColor(QPalette::WindowText, scheme.onSurface);
    p.setColor(QPalette::Base, scheme.surfaceContainerLowest);
    p.setColor(QPalette::AlternateBase, scheme.surfaceContainer);
    p.setColor(QPalette::Text, scheme.onSurface);
    p.setColor(QPalette::PlaceholderText, scheme.onSurfaceVariant);
    p.setColor(QPalette::Button, scheme.surfaceContainerLow);
    p.setColor(QPalette::ButtonText, scheme.primary);
    p.setColor(QPalette::BrightText, scheme.onError);
    p.setColor(QPalette::Highlight, scheme.primary);
    p.setColor(QPalette::HighlightedText, scheme.onPrimary);
    p.setColor(QPalette::Link, scheme.primary);
    p.setColor(QPalette::LinkVisited, scheme.primary);
    p.setColor(QPalette::ToolTipBase, scheme.inverseSurface);
    p.setColor(QPalette::ToolTipText, scheme.onInverseSurface);
    p.setColor(QPalette::Light, scheme.surfaceContainerLowest);
    p.setColor(QPalette::Midlight, scheme.surfaceContainer);
    p.setColor(QPalette::Mid, scheme.outlineVariant);
    p.setColor(QPalette::Dark, scheme.outline);
    p.setColor(QPalette::Shadow, Qt::black);
    // Disabled content is the text colour at 38 % opacity.
    QColor disabled = scheme.onSurface;
    disabled.setAlphaF(0.38f);
    for (const QPalette::ColorRole role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
        p.setColor(QPalette::Disabled, role, disabled);
    return p;
}

QFont AppTheme::font()
{
    return QFont(QStringLiteral("Poppins"));
}

QString AppTheme::styleSheet()
{
    const QString thumb = cssColor(argb(scrollbarThumbColor));
    const QString track = cssColor(argb(scrollbarTrackColor));
    // The thumb is fully rounded. A bar at rest is out of sight; it shows, in the theme's colours,
    // while its list moves and under the pointer.
    return QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: %3px; margin: 0; border: none; }"
        "QScrollBar:horizontal { background: transparent; height: %3px; margin: 0; border: none; }"
        "QScrollBar:hover { background: %2; }"
        "QScrollBar::handle { background: transparent; border-radius: %4px; }"
        "QScrollBar[scrolling=\"true\"]::handle { background: %1; }"
        "QScrollBar::handle:vertical { min-height: %5px; }"
        "QScrollBar::handle:horizontal { min-width: %5px; }"
        "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }"
        "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
        .arg(thumb, track)
        .arg(scrollbarThickness)
        .arg(scrollbarThickness / 2)
        .arg(scrollbarMinThumbLength);
}

void AppTheme::apply()
{
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    QApplication::setPalette(palette());
    QApplication::setFont(font());
    qApp->setStyleSheet(styleSheet());
    TransientScrollBars::install();
}
