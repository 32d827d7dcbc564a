/*
 * Paints the bar from values pushed in through the setters and turns left-button releases into
 * signals. The geometry is not stored: the rectangle functions work it out from the widget's size
 * and the current ShellStyle. Painting, the cursor and the tap test share those functions, so a
 * change to one of them moves the drawing and its touch area together. The header does not change
 * its own page on a tap; it waits for the shell to call the setters.
 */
#include "app/features/shell/shell_header.h"

#include "app/core/design/talvio_theme.h"
#include "app/features/shell/chat_home_wrapper_state.h"
#include "app/features/shell/shell_glyphs.h"
#include "app/features/shell/shell_style.h"
#include "app/features/social/dm_glyphs.h"
#include "app/widgets/network_image_loader.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>

namespace {

constexpr double kHeaderPadding = 8.0;
constexpr double kTrackInset = 4.0;

void paintTabIcon(QPainter& painter, const QRectF& rect, int tab, const QColor& color)
{
    // Any tab other than the three named here gets the chat bubble, so a new tab needs its own
    // case.
    switch (tab) {
    case ChatHomeWrapperState::chatPage:
        paintShellGlyph(painter, rect, ShellGlyph::sparkle, color);
        break;
    case ChatHomeWrapperState::reelsPage:
        paintDmGlyph(painter, rect, DmGlyph::playCircle, color);
        break;
    case ChatHomeWrapperState::connectPage:
        paintDmGlyph(painter, rect, DmGlyph::videocam, color);
        break;
    default:
        paintDmGlyph(painter, rect, DmGlyph::chatBubble, color);
        break;
    }
}

} // namespace

ShellHeader::ShellHeader(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("shellHeader"));
    // Without tracking, Qt sends move events only while a button is held, and the hover cursor
    // would not change.
    setMouseTracking(true);
    setFixedHeight(ShellStyle::current().headerHeight);
}

QSize ShellHeader::sizeHint() const
{
    return { 420, ShellStyle::current().headerHeight };
}

// The page decides whether the menu button exists and also feeds the pill's shrink; the pill's
// place comes from the tab value alone.
void ShellHeader::setCurrentPage(int page)
{
    m_page = page;
    update();
}

void ShellHeader::setTabValue(double v)
{
    // Keeps the pill within the track: with four tabs the highest value is 3.
    m_tabValue = std::clamp(v, 0.0, ChatHomeWrapperState::kTabCount - 1.0);
    update();
}

void ShellHeader::setShrink(double shrink)
{
    m_shrink = shrink;
    update();
}

void ShellHeader::setGlow(double glow)
{
    m_glow = glow;
    update();
}

void ShellHeader::setInitials(const QString& initials)
{
    m_initials = initials;
    update();
}

void ShellHeader::setAvatarUrl(const QString& address)
{
    // Setting the same address again starts no new load, even if the earlier one gave no image.
    if (address == m_avatarUrl)
        return;
    m_avatarUrl = address;
    // Dropping the old photo at once shows the initials during the load, not the picture of the
    // previous address.
    m_photo = QImage();
    update();
    if (address.isEmpty())
        return;
    NetworkImageLoader::instance().load(address, this, [this, address](const QImage& image) {
        // A later address wins over a slower earlier one.
        if (address != m_avatarUrl)
            return;
        m_photo = image;
        update();
    });
}

bool ShellHeader::hasMenu() const
{
    return m_page == ChatHomeWrapperState::chatPage;
}

// The slot keeps its place on pages without the menu, so callers must check hasMenu() before they
// draw it or accept a tap in it.
QRectF ShellHeader::menuRect() const
{
    const ShellStyle style = ShellStyle::current();
    return { kHeaderPadding, (height() - style.sideSlot) / 2.0, double(style.sideSlot), double(style.sideSlot) };
}

QRectF ShellHeader::avatarRect() const
{
    const ShellStyle style = ShellStyle::current();
    // The avatar is centred in a slot as wide as the menu's, which keeps the space on both sides
    // of the track equal.
    const double slotLeft = width() - kHeaderPadding - style.sideSlot;
    const double d = style.avatarDiameter;
    return { slotLeft + (style.sideSlot - d) / 2.0, (height() - d) / 2.0, d, d };
}

QRectF ShellHeader::trackRect() const
{
    const ShellStyle style = ShellStyle::current();
    const double left = kHeaderPadding + style.sideSlot + style.gap;
    const double right = width() - kHeaderPadding - style.sideSlot - style.gap;
    // The track takes the room between the side slots up to its maximum, and is centred in what is
    // left. With left = 60, right = 360 and a maximum of 200 it starts at 110. The inner limit
    // stops a very narrow header from giving a negative width.
    const double w = std::min(double(style.tabBarMaxWidth), std::max(0.0, right - left));
    const double h = style.cellHeight + 2 * kTrackInset;
    return { left + (right - left - w) / 2.0, (height() - h) / 2.0, w, h };
}

QRectF ShellHeader::cellRect(int tab) const
{
    const ShellStyle style = ShellStyle::current();
    const QRectF inner = trackRect().adjusted(kTrackInset, kTrackInset, -kTrackInset, -kTrackInset);
    // Cells split the inside of the track evenly and touch each other, so there is no dead space
    // between neighbouring tabs.
    const double w = inner.width() / ChatHomeWrapperState::kTabCount;
    return { inner.left() + tab * w, inner.top(), w, style.cellHeight };
}

QPointF ShellHeader::messagesTabCentre() const
{
    return cellRect(ChatHomeWrapperState::messagesPage).center();
}

QPointF ShellHeader::avatarCentre() const
{
    return avatarRect().center();
}

void ShellHeader::paintEvent(QPaintEvent*)
{
    const ShellStyle style = ShellStyle::current();
    const bool dark = TalvioTheme::isDark();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), style.header);

    if (hasMenu()) {
        const QRectF menu = menuRect();
        const double s = style.menuIconSize;
        paintShellGlyph(painter, QRectF(menu.center().x() - s / 2, menu.center().y() - s / 2, s, s), ShellGlyph::menu,
            style.headerIcon);
    }

    // The track, the pill and the four icons.
    const QRectF track = trackRect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(style.tabTrack);
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const double s = ChatHomeWrapperState::pillShrink(m_page, m_shrink);
    const QRectF first = cellRect(0);
    // The tab value counts in cell widths: 1.5 puts the pill halfway between the second and third
    // tabs.
    const QRectF pill(first.left() + m_tabValue * first.width(), first.top(), first.width(), first.height());
    const double opacity = std::clamp(1.0 - s, 0.0, 1.0);
    if (opacity > 0) {
        painter.save();
        // Moving the origin to the pill's centre makes it narrow evenly from both sides. At s =
        // 0.5 it is 0.7 of its width and half opaque.
        painter.translate(pill.center());
        painter.scale(1.0 - 0.6 * s, 1.0);
        painter.translate(-pill.center());
        QColor shadow = style.pill;
        // The shadow is drawn before the painter's opacity is set, so it carries its own fade:
        // 0.15 at s = 0, falling to nothing at s = 1.
        shadow.setAlphaF(static_cast<float>(0.3 * (1.0 - s) * 0.5));
        painter.setBrush(shadow);
        painter.drawRoundedRect(pill.adjusted(-1, 1, 1, 3), style.pillRadius + 1, style.pillRadius + 1);
        painter.setOpacity(opacity);
        painter.setBrush(style.pill);
        painter.drawRoundedRect(pill, style.pillRadius, style.pillRadius);
        painter.restore();
    }
    // Icons come after the pill so that they stay visible on top of it.
    for (int tab = 0; tab < ChatHomeWrapperState::kTabCount; ++tab) {
        const QPointF c = cellRect(tab).center();
        const double size = style.tabIconSize;
        paintTabIcon(painter, QRectF(c.x() - size / 2, c.y() - size / 2, size, size), tab,
            ChatHomeWrapperState::tabColor(tab, m_tabValue, s, dark));
    }

    // The avatar: a glow, the disc with the initials and a ring that widens with the glow.
    const QRectF avatar = avatarRect();
    // The halo goes under the disc, so only the part outside the avatar shows, up to 10 pixels
    // beyond it at full glow.
    if (m_glow > 0) {
        QRadialGradient halo(avatar.center(), avatar.width() / 2 + 10 * m_glow);
        QColor glow = style.avatarRing;
        glow.setAlphaF(static_cast<float>(0.45 * m_glow));
        halo.setColorAt(0.6, glow);
        glow.setAlphaF(0.0f);
        halo.setColorAt(1.0, glow);
        painter.setBrush(halo);
        const double r = avatar.width() / 2 + 10 * m_glow;
        painter.drawEllipse(avatar.center(), r, r);
    }
    painter.setBrush(style.avatarDisc);
    painter.drawEllipse(avatar);
    if (!m_photo.isNull()) {
        // Cropped to fill the circle.
        painter.save();
        QPainterPath circle;
        circle.addEllipse(avatar);
        painter.setClipPath(circle);
        // The scaled photo covers the whole circle and the clip removes the excess: a 400 by 200
        // photo on a 40-pixel avatar becomes 80 by 40 and loses 20 on each side.
        const QSizeF fill = QSizeF(m_photo.size()).scaled(avatar.size(), Qt::KeepAspectRatioByExpanding);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(avatar.center() - QPointF(fill.width() / 2, fill.height() / 2), fill), m_photo);
        painter.restore();
    } else {
        painter.setFont(style.avatarInitials.font());
        painter.setPen(style.avatarInitials.color);
        painter.drawText(avatar, Qt::AlignCenter, m_initials);
    }
    QColor ring = style.avatarRing;
    ring.setAlphaF(static_cast<float>(0.5 + 0.5 * m_glow));
    const double ringWidth = 2.0 + 2.0 * m_glow;
    painter.setPen(QPen(ring, ringWidth));
    painter.setBrush(Qt::NoBrush);
    // A stroke is centred on its outline, so insetting by half its width keeps the ring inside the
    // avatar's edge as it grows from 2 to 4.
    painter.drawEllipse(avatar.adjusted(ringWidth / 2, ringWidth / 2, -ringWidth / 2, -ringWidth / 2));
}

void ShellHeader::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF p = event->position();
    bool onControl = avatarRect().contains(p) || (hasMenu() && menuRect().contains(p));
    // The loop stops at the first hit, so a match on the avatar or menu is not overwritten by a
    // later cell.
    for (int tab = 0; tab < ChatHomeWrapperState::kTabCount && !onControl; ++tab)
        onControl = cellRect(tab).contains(p);
    setCursor(onControl ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void ShellHeader::leaveEvent(QEvent*)
{
    unsetCursor();
}

void ShellHeader::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF p = event->position();
    // The hasMenu() test keeps the empty slot on other pages from reporting a menu tap.
    if (hasMenu() && menuRect().contains(p)) {
        emit menuTapped();
        return;
    }
    if (avatarRect().contains(p)) {
        emit avatarTapped();
        return;
    }
    for (int tab = 0; tab < ChatHomeWrapperState::kTabCount; ++tab) {
        if (cellRect(tab).contains(p)) {
            emit tabTapped(tab);
            return;
        }
    }
}
