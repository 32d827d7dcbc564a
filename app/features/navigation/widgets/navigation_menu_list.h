#pragma once

#include "app/features/navigation/widgets/navigation_menu_item.h"

#include <QList>
#include <QWidget>

class NavigationMenuItemWidget;
class QVBoxLayout;

// The side menu's entries, one row each, top to bottom, with the free space below the last.
class NavigationMenuList : public QWidget {
    Q_OBJECT
public:
    explicit NavigationMenuList(QWidget* parent = nullptr);

    // Shows items in place of the rows shown so far.
    void setItems(const QList<NavigationMenuItem>& items);
    QList<NavigationMenuItemWidget*> rows() const { return m_rows; }
    QStringList titles() const;

private:
    QVBoxLayout* m_layout;
    QList<NavigationMenuItemWidget*> m_rows;
};
