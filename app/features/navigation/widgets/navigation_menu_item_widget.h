#pragma once

#include "app/core/design/tap_tracker.h"
#include "app/features/navigation/widgets/navigation_menu_item.h"

#include <QWidget>

class InkResponse;
class StyledText;

// One row of the side menu: the entry's icon, its title and a chevron, in white on the menu's
// magenta; the whole row splashes and a tap runs the entry's action.
class NavigationMenuItemWidget : public QWidget {
    Q_OBJECT
public:
    explicit NavigationMenuItemWidget(NavigationMenuItem item, QWidget* parent = nullptr);

    QString title() const { return m_item.title; }
    MaterialIcon icon() const { return m_item.icon; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    NavigationMenuItem m_item;
    InkResponse* m_ink;
    TapTracker m_tap;
};
