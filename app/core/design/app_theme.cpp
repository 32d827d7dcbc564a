#include "app/core/design/app_theme.h"

#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/color_scheme.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>

namespace {

// Draws a standard icon of the style, loaded when it is first asked for. Every menu bar and tool
// bar makes an extension button whose icon is shown only when their items overflow; loading it
// reads an image, and Qt's image reader then loads every image format plugin.
class DeferredStandardIcon final : public QIconEngine {
public:
    DeferredStandardIcon(const QStyle* style, QStyle::StandardPixmap which)
        : m_style(style)
        , m_which(which)
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    bool isNull() override { return icon().isNull(); }
    QString key() const override { return QStringLiteral("DeferredStandardIcon"); }
    QIconEngine* clone() const override { return new DeferredStandardIcon(*this); }

private:
    const QIcon& icon()
    {
        if (!m_loaded) {
            m_loaded = true;
            // The style that made it may have been replaced since: then the application's.
            const QStyle* style = m_style ? m_style.data() : QApplication::style();
            m_icon = style->standardIcon(m_which);
        }
        return m_icon;
    }

    QPointer<const QStyle> m_style;
    QStyle::StandardPixmap m_which;
    QIcon m_icon;
    bool m_loaded = false;
};

class AppStyle final : public QProxyStyle {
public:
    AppStyle()
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    {
    }

    QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override
    {
        if (which == SP_ToolBarHorizontalExtensionButton || which == SP_ToolBarVerticalExtensionButton)
            return QIcon(new DeferredStandardIcon(baseStyle(), which));
        return QProxyStyle::standardIcon(which, option, widget);
    }

    // The app draws its own focus ring, and only while the keyboard is in use; Fusion's frame
    // stayed on a clicked button as a box inside its rounded shape.
    void drawPrimitive(
        PrimitiveElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const override
    {
        if (element == PE_FrameFocusRect)
            return;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};

} // namespace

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
    // The thumb is fully rounded.
    return QStringLiteral(
        "QScrollBar:vertical { background: %2; width: %3px; margin: 0; border: none; }"
        "QScrollBar:horizontal { background: %2; height: %3px; margin: 0; border: none; }"
        "QScrollBar::handle { background: %1; border-radius: %4px; }"
        "QScrollBar::handle:vertical { min-height: %5px; }"
        "QScrollBar::handle:horizontal { min-width: %5px; }"
        "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }"
        "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
        .arg(thumb, track)
        .arg(scrollbarThickness)
        .arg(scrollbarThickness / 2)
        .arg(scrollbarMinThumbLength);
}

void AppTheme::applyStyle()
{
    // Alive while it is the application's style (a later setStyle deletes it), under a style sheet
    // or not.
    static QPointer<AppStyle> installed;
    if (installed)
        return;
    installed = new AppStyle;
    QApplication::setStyle(installed);
}

void AppTheme::apply()
{
    applyStyle();
    QApplication::setPalette(palette());
    QApplication::setFont(font());
    qApp->setStyleSheet(styleSheet());
}
