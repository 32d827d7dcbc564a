#include "app/widgets/common_styles.h"

#include "app/core/design/components/header_icon_button.h"
#include "app/core/design/styled_text.h"
#include "app/core/design/typography.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/foundation/round_icon_button.h"

#include <QGridLayout>

namespace {
constexpr int kBarHeight = 60;
constexpr int kHorizontalPadding = 8;
constexpr double kButtonDiameter = 44;
constexpr double kOptionImageSize = 20;
} // namespace

QWidget* myAppBarChatWithOption(
    std::function<void()> onOption, std::function<void()> onBack, const QString& title, QWidget* parent)
{
    auto* bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("appBarChatWithOption"));
    bar->setFixedHeight(kBarHeight);
    bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    bar->setAutoFillBackground(true);
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, argb(BrandColors::magenta));
    bar->setPalette(palette);

    auto* back = new HeaderIconButton(MaterialIcon::arrow_back_ios_new, std::move(onBack), bar);
    back->setObjectName(QStringLiteral("backButton"));
    auto* heading = new StyledText(title, AppTypography::pageTitle(), bar);
    heading->setObjectName(QStringLiteral("title"));
    heading->setWordWrap(false);
    // The options button gives no haptic tap.
    auto* options = new RoundIconButton(QPixmap(QStringLiteral(":/assets/img_option.png")), kOptionImageSize,
        kButtonDiameter, std::move(onOption), bar);
    options->setObjectName(QStringLiteral("optionButton"));

    // One cell holds all three, so the title stays centred on the bar whatever the buttons' widths.
    auto* layout = new QGridLayout(bar);
    layout->setContentsMargins(kHorizontalPadding, 0, kHorizontalPadding, 0);
    layout->addWidget(back, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(heading, 0, 0, Qt::AlignCenter);
    layout->addWidget(options, 0, 0, Qt::AlignRight | Qt::AlignVCenter);
    return bar;
}
