#include "app/widgets/modals/base_dialog.h"

#include "app/core/navigation/app_navigator.h"
#include "app/core/navigation/navigator.h"
#include "app/widgets/modals/dialog_style.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/foundation/plain_label.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kWidth = 340;

// A label in its own colour and size, on the app's font.
void setLook(QLabel* label, const QColor& colour, int pixelSize, QFont::Weight weight = QFont::Normal)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
}

QPushButton* actionButton(const DialogAction& action, QWidget* parent)
{
    const DialogStyle& style = DialogStyle::standard();
    auto* button = new QPushButton(action.label, parent);
    button->setCursor(Qt::PointingHandCursor);
    // Haptic pulses have no desktop counterpart.
    QObject::connect(button, &QPushButton::clicked, button, [onPressed = action.onPressed] {
        if (onPressed)
            onPressed();
    });
    if (action.isTextLink()) {
        button->setObjectName(QStringLiteral("dialogTextAction"));
        button->setFlat(true);
        button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; color: %1; "
                                             "font-size: %2px; padding: 8px; }")
                                  .arg(cssColor(style.message))
                                  .arg(style.textActionFontSize));
        return button;
    }
    QColor fill = style.secondary;
    if (action.isPrimary && action.fill.isValid())
        fill = action.fill;
    else if (action.isPrimary)
        fill = action.isDestructive ? style.destructive : style.accent;
    const QColor text = action.isPrimary ? style.onAccent : style.title;
    button->setObjectName(
        action.isPrimary ? QStringLiteral("dialogPrimaryAction") : QStringLiteral("dialogSecondaryAction"));
    button->setProperty("fillColor", fill);
    button->setMinimumHeight(50);
    button->setIcon(action.icon);
    button->setIconSize(QSize(20, 20));
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: %3px; background: %1; color: %2; "
                                         "font-size: %4px; font-weight: 600; padding: 0 16px; }")
                              .arg(cssColor(fill), cssColor(text))
                              .arg(style.actionRadius)
                              .arg(style.actionFontSize));
    return button;
}

} // namespace

BaseDialog::BaseDialog(QWidget* icon, const QString& title, const QString& message, const QList<DialogAction>& actions,
    QWidget* content, QWidget* parent)
    : QWidget(parent)
{
    const DialogStyle& style = DialogStyle::standard();
    setObjectName(QStringLiteral("baseDialog"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#baseDialog { background: %1; border-radius: %2px; }")
                      .arg(cssColor(style.card))
                      .arg(style.cardRadius));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 28, 24, 20);
    layout->setSpacing(0);
    if (icon) {
        icon->setParent(this);
        layout->addWidget(icon, 0, Qt::AlignHCenter);
        layout->addSpacing(16);
    }
    auto* titleLabel = plainLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("dialogTitle"));
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLabel->setWordWrap(true);
    setLook(titleLabel, style.title, style.titleFontSize, QFont::Bold);
    layout->addWidget(titleLabel);
    layout->addSpacing(8);
    auto* messageLabel = plainLabel(message, this);
    messageLabel->setObjectName(QStringLiteral("dialogMessage"));
    messageLabel->setAlignment(Qt::AlignCenter);
    messageLabel->setWordWrap(true);
    setLook(messageLabel, style.message, style.messageFontSize);
    layout->addWidget(messageLabel);
    if (content) {
        layout->addSpacing(16);
        content->setParent(this);
        layout->addWidget(content);
    }
    layout->addSpacing(20);
    for (qsizetype i = 0; i < actions.size(); ++i) {
        if (i > 0)
            layout->addSpacing(actions[i].isTextLink() ? 4 : 10);
        layout->addWidget(actionButton(actions[i], this));
    }
}

QSize BaseDialog::sizeHint() const
{
    return QSize(kWidth, heightForWidth(kWidth));
}

QCoro::Task<QVariant> BaseDialog::show(
    QWidget* context, QString title, QString message, QWidget* icon, QList<DialogAction> actions, QWidget* content)
{
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        navigator = AppNavigator::state();
    auto* dialog = new BaseDialog(icon, title, message, actions, content);
    if (!navigator) {
        qWarning() << "[BaseDialog] no navigator to show" << title;
        delete dialog;
        co_return QVariant();
    }
    PopupRouteOptions options;
    options.barrierColor = DialogStyle::standard().barrier;
    options.barrierDismissible = false;
    const QVariant result = co_await navigator->pushPopup(dialog, options);
    co_return result;
}
