#include "app/widgets/centered_title_bar.h"

#include "app/core/design/styled_text.h"
#include "app/core/navigation/navigator.h"
#include "packages/design_system/foundation/material_icons.h"
#include "packages/design_system/foundation/round_icon_button.h"

#include <QHBoxLayout>

CenteredTitleBar::CenteredTitleBar(
    const QString& title, const TextStyle& titleStyle, const QColor& iconColor, QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(56);
    auto* back = new RoundIconButton(
        MaterialIcon::arrow_back_ios_new, 20, 44, iconColor,
        [this] {
            if (Navigator* navigator = Navigator::of(this))
                navigator->pop();
        },
        this);
    back->setObjectName(QStringLiteral("backButton"));
    back->move(8, 6);
    auto* text = new StyledText(title, titleStyle, this);
    text->setAlignment(Qt::AlignCenter);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(60, 0, 60, 0);
    row->addWidget(text);
    back->raise();
}
