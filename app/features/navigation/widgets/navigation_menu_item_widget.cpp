#include "app/features/navigation/widgets/navigation_menu_item_widget.h"

#include "app/core/design/styled_text.h"
#include "app/core/design/typography.h"
#include "packages/design_system/foundation/decorated_box.h"
#include "packages/design_system/foundation/ink_response.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

TextStyle titleStyle()
{
    return TextStyle { FontFamilies::poppins, 16, 500, 1.4, 0, Qt::white };
}

} // namespace

NavigationMenuItemWidget::NavigationMenuItemWidget(NavigationMenuItem item, QWidget* parent)
    : QWidget(parent)
    , m_item(std::move(item))
    , m_ink(new InkResponse(this, Qt::white))
{
    setObjectName(QStringLiteral("navigationMenuItem"));
    setCursor(Qt::PointingHandCursor);
    auto* icon = new MaterialIconView(m_item.icon, 24, Qt::white, this);
    icon->setObjectName(QStringLiteral("icon"));
    auto* title = new StyledText(m_item.title, titleStyle(), this);
    title->setObjectName(QStringLiteral("title"));
    title->setMaxLines(1);
    QColor chevronColor(Qt::white);
    chevronColor.setAlphaF(0.7);
    auto* chevron = new MaterialIconView(MaterialIcon::chevron_right, 22, chevronColor, this);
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
    m_ink->paint(painter, BorderRadius::all(12).path(QRectF(rect()).adjusted(8, 2, -8, -2)));
}

void NavigationMenuItemWidget::mousePressEvent(QMouseEvent* event)
{
    m_tap.press(event);
}

void NavigationMenuItemWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_tap.release(event, this) && m_item.onTap)
        m_item.onTap();
}
