#include "app/widgets/placeholder_screen.h"

#include "packages/design_system/foundation/plain_label.h"
#include "packages/design_system/tokens/app_colors.h"

#include <QLabel>
#include <QVBoxLayout>

PlaceholderScreen::PlaceholderScreen(const QString& title, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("placeholderScreen"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, argb(AppColors::pageBackground));
    pal.setColor(QPalette::WindowText, argb(AppColors::titleText));
    setPalette(pal);
    auto* label = plainLabel(title, this);
    label->setObjectName(QStringLiteral("placeholderTitle"));
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setPixelSize(20);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
}

PlaceholderScreen::PlaceholderScreen(const QString& title, const QString& description, QWidget* parent)
    : PlaceholderScreen(title, parent)
{
    auto* heading = findChild<QLabel*>(QStringLiteral("placeholderTitle"));
    heading->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    auto* text = plainLabel(description, this);
    text->setObjectName(QStringLiteral("placeholderDescription"));
    text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    text->setWordWrap(true);
    QPalette pal = text->palette();
    pal.setColor(QPalette::WindowText, argb(AppColors::mediumGrey));
    text->setPalette(pal);
    QFont font = text->font();
    font.setPixelSize(14);
    text->setFont(font);
    layout()->setContentsMargins(32, 0, 32, 0);
    layout()->addWidget(text);
}
