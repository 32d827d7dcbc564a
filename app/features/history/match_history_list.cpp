/*
 * Paints one card per history item by hand instead of using child widgets, and turns a mouse
 * release on a card into rowTapped. Layout, painting and hit testing share the same row geometry,
 * so they have to change together. Block and friendship state is asked of the controller at paint
 * time and not stored with the items, while avatars arrive later and trigger a repaint. The
 * controller is not owned and has to outlive the list.
 */
#include "app/features/history/match_history_list.h"

#include "app/features/history/clip_glyphs.h"
#include "app/features/history/match_history_controller.h"
#include "app/widgets/network_image_loader.h"
#include "packages/core/clock/clock.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kListMargin = 16;

} // namespace

// The policy announces height for width so that a layout asks heightForWidth(). The widget is not
// marked opaque because the gaps and rounded corners let the background behind it show.
MatchHistoryList::MatchHistoryList(const MatchHistoryController* controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_style(HistoryStyle::standard())
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// The style is read again with each new set of items, which is how the rows pick up a changed
// palette. The height depends on the number of items, so the layout has to be told as well as the
// painter.
void MatchHistoryList::setItems(QList<MatchHistoryItem> items)
{
    m_style = HistoryStyle::standard();
    m_items = std::move(items);
    loadAvatars();
    updateGeometry();
    update();
}

void MatchHistoryList::loadAvatars()
{
    for (const MatchHistoryItem& item : m_items) {
        const QString url = item.partner.avatarUrl.value_or(QString());
        if (url.isEmpty() || m_avatars.contains(url))
            continue;
        // The null image marks the URL as requested, so two rows with the same picture, or a later
        // setItems, don't load it again. It goes in before the load starts; put in afterwards, it
        // could overwrite a picture delivered at once. Until the picture arrives, paintRow draws
        // the person icon for it.
        m_avatars.insert(url, QImage());
        NetworkImageLoader::instance().load(url, this, [this, url](const QImage& image) {
            m_avatars.insert(url, image);
            update();
        });
    }
}

QSize MatchHistoryList::sizeHint() const
{
    return QSize(360, heightForWidth(360));
}

// The width plays no part. Three rows of 88 with gaps of 12 give 32 + 3 * 100 = 332. The last row
// has a gap under it too, so 28 pixels remain below it.
int MatchHistoryList::heightForWidth(int) const
{
    return kListMargin * 2 + int(m_items.size()) * (m_style.rowHeight + m_style.gap);
}

// Row 2 starts at 16 + 2 * 100 = 216; in a widget 360 wide it is 328 wide. The index is not
// checked against the items.
QRect MatchHistoryList::rowRect(int index) const
{
    return QRect(kListMargin, kListMargin + index * (m_style.rowHeight + m_style.gap), width() - 2 * kListMargin,
        m_style.rowHeight);
}

// paintRow compares these texts to choose the pill's colour and check mark, so a changed wording
// has to be changed there too. An empty text means no pill.
QString MatchHistoryList::badgeText(int index) const
{
    switch (m_controller->badgeFor(m_items.at(index).partner.userId)) {
    case MatchHistoryController::Badge::friends:
        return QStringLiteral("Friends");
    case MatchHistoryController::Badge::pending:
        return QStringLiteral("Pending");
    case MatchHistoryController::Badge::addFriend:
        return QStringLiteral("Add Friend");
    case MatchHistoryController::Badge::none:
        break;
    }
    return {};
}

// The block test comes first so that a blocked partner's name is not shown. "Unknown" covers only
// a missing name; an empty one is returned as it is.
QString MatchHistoryList::nameText(int index) const
{
    const VideoParticipant& partner = m_items.at(index).partner;
    if (m_controller->isBlocked(partner.userId))
        return QStringLiteral("Blocked User");
    return partner.username.value_or(QStringLiteral("Unknown"));
}

// The age is counted from the start of the latest call, not its end, and is worked out at each
// paint, so it moves on only when the row is repainted.
QString MatchHistoryList::metaText(int index) const
{
    const MatchHistoryItem& item = m_items.at(index);
    return item.durationString() + QStringLiteral(" · ")
        + MatchHistoryController::formatLastActive(item.latestStartTime.toDateTime(), Clock::instance().now());
}

void MatchHistoryList::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < m_items.size(); ++i)
        paintRow(p, i, rowRect(i));
}

// Works from both edges inwards: avatar at the left, badge at the right, then the name and meta
// lines in what remains between them. The badge therefore has to be measured first.
void MatchHistoryList::paintRow(QPainter& p, int index, const QRect& row)
{
    const HistoryStyle& s = m_style;
    const MatchHistoryItem& item = m_items.at(index);
    const bool blocked = m_controller->isBlocked(item.partner.userId);
    p.setPen(QPen(s.cardBorder, 1.0));
    p.setBrush(s.cardBg);
    // The 1 pixel pen is centred on the outline, so half a pixel of inset keeps the border inside
    // the row.
    p.drawRoundedRect(QRectF(row).adjusted(0.5, 0.5, -0.5, -0.5), s.cardRadius, s.cardRadius);

    // Avatar.
    const QRectF avatar(row.left() + 16, row.center().y() - s.rowAvatar / 2.0, s.rowAvatar, s.rowAvatar);
    p.setPen(Qt::NoPen);
    p.setBrush(s.avatarFill);
    p.drawEllipse(avatar);
    const QImage picture = m_avatars.value(item.partner.avatarUrl.value_or(QString()));
    const QRectF iconBox = avatar.adjusted(14, 14, -14, -14);
    // Blocked is tested before the picture, so a loaded avatar of a blocked partner stays hidden.
    if (blocked) {
        paintClipGlyph(p, iconBox, ClipGlyph::blockSign, s.icon);
    } else if (!picture.isNull()) {
        QPainterPath circle;
        circle.addEllipse(avatar);
        p.save();
        p.setClipPath(circle);
        // The picture is scaled to cover the circle and centred, and the clip cuts the rest: 200
        // by 100 becomes 112 by 56, losing 28 pixels on each side. The save and restore around it
        // keep the clip off the badge and texts drawn later.
        const QImage fitted
            = picture.scaled(avatar.size().toSize(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        p.drawImage(avatar.center() - QPointF(fitted.width() / 2.0, fitted.height() / 2.0), fitted);
        p.restore();
    } else {
        MaterialIcons::paint(p, iconBox, MaterialIcon::person_outline, s.icon);
    }

    // Badge at the right.
    const QString badge = badgeText(index);
    double right = row.right() - 16;
    if (!badge.isEmpty()) {
        const QFontMetricsF metrics(s.badge.font());
        const bool friends = badge == QLatin1String("Friends");
        // The padding is 12 on each side, 24 in all. Friends needs 16 more for the 14 pixel check
        // mark and a gap of 2, the same 16 by which its text is moved right below.
        const double width = metrics.horizontalAdvance(badge) + (friends ? 40 : 24);
        const QRectF pill(right - width, row.center().y() - s.pillHeight / 2.0, width, s.pillHeight);
        if (badge == QLatin1String("Add Friend")) {
            QLinearGradient gradient(pill.topLeft(), pill.topRight());
            gradient.setColorAt(0, s.brand);
            gradient.setColorAt(1, s.brandEnd);
            p.setBrush(gradient);
        } else {
            p.setBrush(friends ? s.green : s.orange);
        }
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(pill, s.pillHeight / 2.0, s.pillHeight / 2.0);
        QRectF text = pill.adjusted(12, 0, -12, 0);
        if (friends) {
            MaterialIcons::paint(
                p, QRectF(text.left(), pill.center().y() - 7, 14, 14), MaterialIcon::check, s.onAccent);
            text.setLeft(text.left() + 16);
        }
        p.setFont(s.badge.font());
        p.setPen(s.badge.color);
        p.drawText(text, Qt::AlignCenter, badge);
        right = pill.left() - 10;
    }

    // Name and the line under it.
    const double left = avatar.right() + 14;
    const QRectF nameBox(left, row.top() + 18, right - left, 24);
    p.setFont(s.name.font());
    p.setPen(s.name.color);
    p.drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetricsF(s.name.font()).elidedText(nameText(index), Qt::ElideRight, nameBox.width()));
    const QRectF metaBox(left, nameBox.bottom() + 4, right - left, 22);
    MaterialIcons::paint(
        p, QRectF(metaBox.left(), metaBox.center().y() - 7, 14, 14), MaterialIcon::videocam, s.meta.color);
    const QFontMetricsF metaMetrics(s.meta.font());
    // Space for the count chip is taken off before the text is elided, measured on "99x" whatever
    // the real count is. A partner met once has no chip and gives up no space.
    const double chipWidth = item.matchCount > 1 ? metaMetrics.horizontalAdvance(QStringLiteral("99x")) + 14 : 0;
    const QRectF metaText(metaBox.left() + 18, metaBox.top(), metaBox.width() - 18 - chipWidth, metaBox.height());
    const QString meta = metaMetrics.elidedText(this->metaText(index), Qt::ElideRight, metaText.width());
    p.setFont(s.meta.font());
    p.setPen(s.meta.color);
    p.drawText(metaText, Qt::AlignLeft | Qt::AlignVCenter, meta);
    if (item.matchCount > 1) {
        const QString count = QString::number(item.matchCount) + QLatin1Char('x');
        // The chip follows the end of the elided text, not the card's edge, so it stays next to a
        // short line.
        const double x = metaText.left() + metaMetrics.horizontalAdvance(meta) + 8;
        const QRectF chip(x, metaBox.center().y() - 9, QFontMetricsF(s.chip.font()).horizontalAdvance(count) + 12, 18);
        p.setPen(Qt::NoPen);
        p.setBrush(s.strongFill);
        p.drawRoundedRect(chip, 9, 9);
        p.setFont(s.chip.font());
        p.setPen(s.chip.color);
        p.drawText(chip, Qt::AlignCenter, count);
    }
}

// Rows don't overlap, so the first hit ends the search; a release in a gap or margin does nothing.
// The signal passes a reference into m_items, which a slot must not keep, since a later setItems
// replaces the list.
void MatchHistoryList::mouseReleaseEvent(QMouseEvent* event)
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (!rowRect(i).contains(event->position().toPoint()))
            continue;
        if (!m_controller->isBlocked(m_items.at(i).partner.userId))
            emit rowTapped(m_items.at(i));
        return;
    }
}
