/*
 * Builds the rows of a conversation's popup menu and runs that menu as a child widget stretched
 * over its host. The constructor covers the host and watches it for resizes, so clicks beside the
 * panel reach the menu and can close it. Painting and hit testing take their positions from the
 * same row heights, starting at panelRect(), so what is drawn and what can be tapped agree. A
 * press marks a row in m_pressed for the highlight, and the release picks the row and calls back.
 * The menu deletes itself on each way of closing, so callers must not keep the returned pointer
 * past that.
 */
#include "app/features/social/dm_conversation_menu.h"

#include "app/core/design/talvio_theme.h"
#include "app/core/design/typography.h"
#include "packages/design_system/foundation/box_shadow.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

QList<DmMenuEntry> dmConversationMenuEntries(bool isGroup)
{
    using Tone = DmMenuEntry::Tone;
    QList<DmMenuEntry> entries {
        { QStringLiteral("view_profile"), MaterialIcon::person_outline, QStringLiteral("View Profile"), Tone::primary },
        { QStringLiteral("search"), DmGlyph::search, QStringLiteral("Search in Conversation"), Tone::primary },
        { QStringLiteral("mute"), MaterialIcon::notifications_off, QStringLiteral("Mute Conversation"), Tone::primary },
    };
    if (isGroup)
        return entries;
    // The empty value is what makes this row a divider. Its icon keeps the default glyph, which is
    // never drawn because painting skips dividers before reaching the icon.
    entries << DmMenuEntry { .value = {}, .label = {} }
            << DmMenuEntry { QStringLiteral("remove_friend"), DmGlyph::personRemove, QStringLiteral("Remove Friend"),
                   Tone::warning }
            << DmMenuEntry { QStringLiteral("report"), DmGlyph::flag, QStringLiteral("Report"), Tone::danger }
            << DmMenuEntry { QStringLiteral("block"), DmGlyph::blockSign, QStringLiteral("Block"), Tone::danger };
    return entries;
}

// m_style takes this once, when a menu is constructed, so a menu that is already open keeps its
// colours if the theme changes under it.
DmMenuStyle DmMenuStyle::current()
{
    return {
        .barrier = Qt::transparent,
        .panel = TalvioTheme::modalBg(),
        .shadow = argb(AppColors::black26),
        .divider = TalvioTheme::divider(),
        .pressed = TalvioTheme::faintFill(),
        .primary = TalvioTheme::textPrimary(),
        .warning = argb(AppColors::signalOrange),
        .danger = argb(AppColors::red),
        .label = TextStyle { .fontFamily = FontFamilies::poppins, .fontSize = 14, .fontWeight = 500 },
        .width = 244,
        .radius = 12,
        .rowHeight = 48,
        .padH = 16,
        .iconSize = 20,
        .iconGap = 12,
        .dividerHeight = 9,
        .top = 56,
        .right = 12,
    };
}

DmConversationMenu* DmConversationMenu::show(QWidget* over, bool isGroup, std::function<void(const QString&)> chosen)
{
    // Without an anchor panelRect() places the panel by the style's top and right margins.
    auto* menu = new DmConversationMenu(over, dmConversationMenuEntries(isGroup), std::nullopt, std::move(chosen));
    // The qualified name is needed: the static show() overloads hide the inherited one, and
    // neither takes zero arguments.
    menu->QWidget::show();
    menu->raise();
    // Escape reaches keyPressEvent() only while the menu has the focus.
    menu->setFocus();
    return menu;
}

DmConversationMenu* DmConversationMenu::show(
    QWidget* over, QList<DmMenuEntry> entries, QPoint anchor, std::function<void(const QString&)> chosen)
{
    auto* menu = new DmConversationMenu(over, std::move(entries), anchor, std::move(chosen));
    menu->QWidget::show();
    menu->raise();
    menu->setFocus();
    return menu;
}

DmConversationMenu::DmConversationMenu(
    QWidget* over, QList<DmMenuEntry> entries, std::optional<QPoint> anchor, std::function<void(const QString&)> chosen)
    : QWidget(over)
    , m_entries(std::move(entries))
    , m_anchor(anchor)
    , m_chosen(std::move(chosen))
{
    setObjectName(QStringLiteral("DmConversationMenu"));
    setFocusPolicy(Qt::StrongFocus);
    // over must not be null. It becomes the parent, so it also destroys a menu still open when it
    // goes away itself.
    setGeometry(over->rect());
    over->installEventFilter(this);
}

int DmConversationMenu::rowHeight(const DmMenuEntry& entry) const
{
    return entry.isDivider() ? m_style.dividerHeight : m_style.rowHeight;
}

QRect DmConversationMenu::panelRect() const
{
    // The 8 is 4 pixels above the first row and 4 below the last; rowRect() and paintEvent() start
    // at panel.top() + 4 to match. A one-to-one menu has six rows and a divider: 8 + 6 * 48 + 9 =
    // 305. A group's three rows give 152.
    int height = 8;
    for (const DmMenuEntry& entry : m_entries)
        height += rowHeight(entry);
    if (!m_anchor)
        return { width() - m_style.right - m_style.width, m_style.top, m_style.width, height };
    // With a host 400 wide, an anchor at x 200 gives -44, raised to 0, and one at x 420 gives 176,
    // cut to 156. The inner max keeps the upper bound from dropping below 0 on a host smaller than
    // the panel, where std::clamp would be undefined.
    const int left = std::clamp(m_anchor->x() - m_style.width, 0, std::max(0, width() - m_style.width));
    const int top = std::clamp(m_anchor->y(), 0, std::max(0, this->height() - height));
    return { left, top, m_style.width, height };
}

QRect DmConversationMenu::rowRect(const QString& value) const
{
    const QRect panel = panelRect();
    int y = panel.top() + 4;
    for (const DmMenuEntry& entry : m_entries) {
        // The first match wins, so values have to be unique within a menu: a second row with the
        // same value would be given the first one's rectangle.
        if (!entry.isDivider() && entry.value == value)
            return { panel.left(), y, panel.width(), m_style.rowHeight };
        y += rowHeight(entry);
    }
    return {};
}

QColor DmConversationMenu::toneColor(DmMenuEntry::Tone tone) const
{
    switch (tone) {
    case DmMenuEntry::Tone::warning:
        return m_style.warning;
    case DmMenuEntry::Tone::danger:
        return m_style.danger;
    case DmMenuEntry::Tone::primary:
        break;
    }
    return m_style.primary;
}

void DmConversationMenu::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect panel = panelRect();
    BoxShadow::paint(
        p, panel, m_style.radius, { BoxShadow { .color = m_style.shadow, .offset = { 0, 4 }, .blurRadius = 16 } });
    QPainterPath shape;
    shape.addRoundedRect(panel, m_style.radius, m_style.radius);
    p.fillPath(shape, m_style.panel);
    // The first row starts 4 pixels down while the corners curve over 12, so without the clip a
    // pressed row's square corners would stick out of the panel.
    p.setClipPath(shape);
    int y = panel.top() + 4;
    for (const DmMenuEntry& entry : m_entries) {
        if (entry.isDivider()) {
            // For a height of 9 the line sits at y + 4, leaving 4 pixels free on either side.
            p.fillRect(QRectF(panel.left(), y + m_style.dividerHeight / 2.0 - 0.5, panel.width(), 1), m_style.divider);
            y += m_style.dividerHeight;
            continue;
        }
        const QRect row(panel.left(), y, panel.width(), m_style.rowHeight);
        // An empty m_pressed highlights nothing, since rows that get this far have a non-empty
        // value.
        if (entry.value == m_pressed)
            p.fillRect(row, m_style.pressed);
        const QColor colour = toneColor(entry.tone);
        const QRectF icon(row.left() + m_style.padH, row.center().y() - m_style.iconSize / 2.0 + 0.5, m_style.iconSize,
            m_style.iconSize);
        // The fallback expects a DmGlyph; an icon holding a third type would make std::get throw.
        if (const auto* material = std::get_if<MaterialIcon>(&entry.icon))
            MaterialIcons::paint(p, icon, *material, colour);
        else
            paintDmGlyph(p, icon, std::get<DmGlyph>(entry.icon), colour);
        TextStyle label = m_style.label;
        label.color = colour;
        p.setFont(label.font());
        p.setPen(colour);
        const int textLeft = int(icon.right()) + m_style.iconGap;
        p.drawText(QRect(textLeft, row.top(), row.right() - textLeft - m_style.padH, row.height()),
            Qt::AlignLeft | Qt::AlignVCenter, entry.label);
        y += m_style.rowHeight;
    }
}

void DmConversationMenu::mousePressEvent(QMouseEvent* event)
{
    // Clearing first lets a press outside the rows remove an earlier highlight.
    m_pressed.clear();
    for (const DmMenuEntry& entry : m_entries) {
        if (!entry.isDivider() && rowRect(entry.value).contains(event->position().toPoint()))
            m_pressed = entry.value;
    }
    update();
}

void DmConversationMenu::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (panelRect().contains(at)) {
        QString value;
        for (const DmMenuEntry& entry : m_entries) {
            if (!entry.isDivider() && rowRect(entry.value).contains(at))
                value = entry.value;
        }
        // The divider and the panel's edges do nothing.
        if (value.isEmpty())
            return;
        // The callback is copied to the stack and the menu hidden before the call, because chosen
        // may run an event loop or delete the host, and either can destroy this menu. No member
        // may be touched after the call.
        const auto chosen = m_chosen;
        deleteLater();
        hide();
        // Calling an empty std::function would throw, so a menu without a callback just closes.
        if (chosen)
            chosen(value);
        return;
    }
    // A release outside the panel closes the menu without calling back.
    deleteLater();
    hide();
}

void DmConversationMenu::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        deleteLater();
        hide();
        return;
    }
    // The base class ignores other keys, which lets them travel on to the parent.
    QWidget::keyPressEvent(event);
}

bool DmConversationMenu::eventFilter(QObject* watched, QEvent* event)
{
    // The host already has its new size when this event arrives. panelRect() is computed on
    // demand, so the panel follows, and the event still goes on to the host.
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}
