/*
 * Paints a rounded banner with an icon and a message that wraps to at most three lines. Its height
 * depends on its width: heightForWidth() lays the text out to measure it, and paintEvent() repeats
 * the same layout to draw it. Both must use the same text width and line limit, or the text would
 * not fit the measured height.
 */
#include "app/features/call/views/network_warning_banner.h"

#include "app/features/call/views/call_icons.h"
#include "app/features/call/views/call_views_style.h"
#include "packages/design_system/foundation/text_painter.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kBannerTextLines = 3;

double bannerTextWidth(int width)
{
    const CallViewsStyle& style = CallViewsStyle::standard();
    // What is left beside the icon, never below 0. With a padding of 12, an icon of 20 and a gap
    // of 8, a banner 360 wide leaves 308 for the text.
    return std::max(0, width - 2 * style.bannerPadding - style.bannerIconSize - style.bannerGap);
}

} // namespace

NetworkWarningBanner::NetworkWarningBanner(bool isPoor, QWidget* parent)
    : QWidget(parent)
    , m_isPoor(isPoor)
{
    setAttribute(Qt::WA_TranslucentBackground);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Matches hasHeightForWidth(), while the fixed vertical policy keeps a layout from stretching
    // the banner beyond the height it asks for.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QString NetworkWarningBanner::textFor(bool isPoor)
{
    return isPoor ? QStringLiteral("Poor connection - video quality may be affected")
                  : QStringLiteral("Unstable connection - trying to stabilize...");
}

QSize NetworkWarningBanner::sizeHint() const
{
    return QSize(360, heightForWidth(360));
}

int NetworkWarningBanner::heightForWidth(int width) const
{
    const CallViewsStyle& style = CallViewsStyle::standard();
    TextPainter text(this->text(), style.bannerText, kBannerTextLines);
    text.layout(bannerTextWidth(width));
    // The taller of text and icon decides, rounded up so that no fraction of a line is cut off.
    // Text 37.2 high beside an icon of 20, with a padding of 12, gives 38 + 24 = 62.
    return int(std::ceil(std::max<double>(text.size().height(), style.bannerIconSize))) + 2 * style.bannerPadding;
}

void NetworkWarningBanner::paintEvent(QPaintEvent*)
{
    const CallViewsStyle& style = CallViewsStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_isPoor ? style.bannerPoor : style.bannerFair);
    painter.drawRoundedRect(rect(), style.bannerRadius, style.bannerRadius);
    const double icon = style.bannerIconSize;
    // Icon and text are each centred on the real height, so they stay level with each other when
    // the message takes one line or three.
    CallIcons::paint(painter, QRectF(style.bannerPadding, height() / 2.0 - icon / 2.0, icon, icon),
        m_isPoor ? CallIcon::wifi_off : CallIcon::wifi, style.bannerText.color);
    TextPainter text(this->text(), style.bannerText, kBannerTextLines);
    text.layout(bannerTextWidth(width()));
    text.paint(
        painter, QPointF(style.bannerPadding + icon + style.bannerGap, height() / 2.0 - text.size().height() / 2.0));
}
