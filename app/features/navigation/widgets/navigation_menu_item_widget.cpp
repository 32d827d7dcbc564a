/*
 * Lays out one menu row and turns a press and release on it into the entry's action. Mouse events
 * go through the tap tracker, and the action runs when the tracker reports a tap. The row paints
 * the ink itself, beneath its icon, title and chevron.
 */
#include "app/features/navigation/widgets/navigation_menu_item_widget.h"

#include "app/core/design/styled_text.h"
#include "app/features/navigation/widgets/side_menu_style.h"
#include "packages/design_system/foundation/decorated_box.h"
#include "packages/design_system/foundation/ink_response.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

NavigationMenuItemWidget::NavigationMenuItemWidget(NavigationMenuItem item, QWidget* parent)
    : QWidget(parent)
    , m_item(std::move(item))
    , m_ink(new InkResponse(this, SideMenuStyle::standard().foreground))
{
    const SideMenuStyle& style = SideMenuStyle::standard();
    setObjectName(QStringLiteral("navigationMenuItem"));
    setCursor(Qt::PointingHandCursor);
    auto* icon = new MaterialIconView(m_item.icon, style.itemIconSize, style.foreground, this);
    icon->setObjectName(QStringLiteral("icon"));
    auto* title = new StyledText(m_item.title, style.itemTitle, this);
    title->setObjectName(QStringLiteral("title"));
    title->setMaxLines(1);
    auto* chevron = new MaterialIconView(MaterialIcon::chevron_right, style.chevronSize, style.chevron, this);
    chevron->setObjectName(QStringLiteral("chevron"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(20, 16, 16, 16);
    layout->setSpacing(16);
    layout->addWidget(icon, 0, Qt::AlignVCenter);
    layout->addWidget(title, 1, Qt::AlignVCenter);
    layout->addWidget(chevron, 0, Qt::AlignVCenter);
}

void NavigationMenuItemWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const SideMenuStyle& style = SideMenuStyle::standard();
    // The ink stays inside the row less its inset: with margins of 8 and 2, a 300 by 56 row gives
    // a 284 by 52 box.
    m_ink->paint(painter, BorderRadius::all(style.itemRadius).path(QRectF(rect()) - style.itemInset));
}

void NavigationMenuItemWidget::mousePressEvent(QMouseEvent* event)
{
    m_tap.press(event);
}

void NavigationMenuItemWidget::mouseReleaseEvent(QMouseEvent* event)
{
    // release runs first so that the tracker is told of the release even when the entry has no
    // action. The second test is needed because calling an empty std::function throws.
    if (m_tap.release(event, this) && m_item.onTap)
        m_item.onTap();
}
