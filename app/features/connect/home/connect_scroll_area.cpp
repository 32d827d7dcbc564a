#include "app/features/connect/home/connect_scroll_area.h"

#include "app/features/connect/home/connect_home_style.h"

#include <QScrollArea>

QScrollArea* makeConnectScrollArea(QWidget* parent)
{
    const ConnectHomeStyle& s = ConnectHomeStyle::standard();
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
                       "QScrollBar:vertical { background: transparent; width: 4px; margin: 0; border: none; }"
                       "QScrollBar::handle:vertical { background: %1; border-radius: 2px; min-height: 24px; }"
                       "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
                       "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }")
            .arg(s.chipBorder.name(QColor::HexArgb)));
    return scroll;
}
