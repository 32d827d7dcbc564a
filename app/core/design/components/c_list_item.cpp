#include "app/core/design/components/c_list_item.h"

#include "app/core/design/components/c_colors.h"
#include "packages/core/haptics/haptic_feedback.h"
#include "packages/design_system/foundation/decorated_box.h"
#include "packages/design_system/foundation/ink_response.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

CListItem::CListItem(
    MaterialIcon icon, const QString& title, const QString& subtitle, std::function<void()> onTap, QWidget* parent)
    : CListRow(icon, title, subtitle, parent)
    , m_onTap(std::move(onTap))
    , m_ink(new InkResponse(this))
{
    auto* chevron = new MaterialIconView(MaterialIcon::chevron_right, 20, argb(CColors::lightGrey), this);
    chevron->setObjectName(QStringLiteral("chevron"));
    setTrailing(chevron);
    setCursor(Qt::PointingHandCursor);
}

void CListItem::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_ink->paint(painter, BorderRadius::all(16).path(QRectF(rect())));
}

void CListItem::mousePressEvent(QMouseEvent* event)
{
    m_tap.press(event);
}

void CListItem::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_tap.release(event, this))
        return;
    HapticFeedback::lightImpact();
    if (m_onTap)
        m_onTap();
}
