#include "app/widgets/drop_down_support.h"

#include "app/widgets/drop_down_style.h"
#include "packages/design_system/foundation/brand_colors.h"

#include <QPushButton>
#include <QVBoxLayout>

DropDownSupport::DropDownSupport(QStringList items, std::function<void(const QString&)> onSelected, QWidget* parent)
    : QWidget(parent)
    , m_items(std::move(items))
{
    setObjectName(QStringLiteral("dropDownSupport"));
    setAttribute(Qt::WA_StyledBackground);
    const DropDownStyle& style = DropDownStyle::standard();
    setStyleSheet(
        QStringLiteral("#dropDownSupport { background: %1; border: 1px solid %2; border-radius: %5px; }"
                       "QPushButton { border: none; background: transparent; color: %3; "
                       "font-size: %6px; text-align: left; padding: 12px 16px; }"
                       "QPushButton:hover { background: %4; }")
            .arg(cssColor(style.panel), cssColor(style.border), cssColor(style.itemText), cssColor(style.itemHover))
            .arg(style.radius)
            .arg(style.itemFontSize));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 6, 1, 6);
    layout->setSpacing(0);
    for (const QString& item : m_items) {
        auto* row = new QPushButton(item, this);
        row->setObjectName(QStringLiteral("dropDownItem"));
        row->setCursor(Qt::PointingHandCursor);
        connect(row, &QPushButton::clicked, this, [item, onSelected] {
            if (onSelected)
                onSelected(item);
        });
        layout->addWidget(row);
    }
}
