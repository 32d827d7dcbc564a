/*
 * Keeps one row widget per entry in a column that ends in a stretch, and swaps the whole set on
 * setItems.
 */
#include "app/features/navigation/widgets/navigation_menu_list.h"

#include "app/features/navigation/widgets/navigation_menu_item_widget.h"

#include <QVBoxLayout>

NavigationMenuList::NavigationMenuList(QWidget* parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("navigationMenuList"));
    m_layout->setContentsMargins(0, 8, 0, 24);
    m_layout->setSpacing(4);
    m_layout->addStretch(1);
}

void NavigationMenuList::setItems(const QList<NavigationMenuItem>& items)
{
    for (NavigationMenuItemWidget* row : std::as_const(m_rows)) {
        // The old row must leave the layout now: its deletion comes later, and the new rows count
        // their positions from 0.
        m_layout->removeWidget(row);
        // A row may be running its own tap: it goes once control is back in the event loop.
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    for (const NavigationMenuItem& item : items) {
        auto* row = new NavigationMenuItemWidget(item, this);
        // The row count so far is the next position: five rows take 0 to 4, and the stretch ends
        // up at 5.
        m_layout->insertWidget(static_cast<int>(m_rows.size()), row);
        m_rows.append(row);
    }
}

QStringList NavigationMenuList::titles() const
{
    QStringList titles;
    for (const NavigationMenuItemWidget* row : m_rows)
        titles << row->title();
    return titles;
}
