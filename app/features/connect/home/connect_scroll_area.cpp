#include "app/features/connect/home/connect_scroll_area.h"

#include <QScrollArea>

QScrollArea* makeConnectScrollArea(QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The page shows through the area and its content; the scroll bar (in a container of its own)
    // is the theme's.
    scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > #qt_scrollarea_viewport > QWidget { background: transparent; }"));
    return scroll;
}
