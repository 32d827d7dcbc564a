#include "app/main/notice_snack_bar.h"

#include "packages/design_system/foundation/material_icons.h"
#include "packages/design_system/foundation/plain_label.h"
#include "packages/design_system/tokens/app_colors.h"
#include "packages/design_system/tokens/color_scheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// As the messenger's plain snack bar: 15 from the edges, corners of 4, text of 14.
constexpr int kNoticeSnackMargin = 15;
constexpr double kNoticeSnackRadius = 4;
constexpr int kNoticeSnackIconSize = 20;
constexpr int kNoticeSnackTextPx = 14;

QColor panelOf(AppNotices::SnackBar::Panel panel)
{
    switch (panel) {
    case AppNotices::SnackBar::Panel::error:
        return argb(AppColors::error);
    case AppNotices::SnackBar::Panel::warning:
        return argb(AppColors::warning);
    case AppNotices::SnackBar::Panel::standard:
        break;
    }
    return argb(AppColors::snackBarBackground);
}

} // namespace

NoticeSnackBar::NoticeSnackBar(const QString& message, const AppNotices::SnackBar& look, QWidget* parent)
    : SnackBarView(parent)
    , m_panel(panelOf(look.panel))
{
    using Look = AppNotices::SnackBar;
    setObjectName(QStringLiteral("snackBar"));
    const bool standard = look.panel == Look::Panel::standard;
    const QColor text = standard ? argb(AppColors::snackBarText) : argb(AppColors::white);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, look.dismissAction ? 6 : 14, look.dismissAction ? 8 : 16, look.dismissAction ? 6 : 14);
    row->setSpacing(12);

    if (look.icon != Look::Icon::none) {
        MaterialIcon icon = MaterialIcon::check;
        if (look.icon == Look::Icon::error)
            icon = MaterialIcon::error_outline;
        else if (look.icon == Look::Icon::noNetwork)
            icon = MaterialIcon::wifi_off;
        // The check mark of a done action is in the theme's primary colour; the others are white.
        m_iconColour = look.icon == Look::Icon::checkMark ? ColorScheme::brand().primary : argb(AppColors::white);
        auto* iconView = new MaterialIconView(icon, kNoticeSnackIconSize, m_iconColour, this);
        iconView->setObjectName(QStringLiteral("icon"));
        row->addWidget(iconView, 0, Qt::AlignVCenter);
    }

    m_message = plainLabel(message, this);
    m_message->setObjectName(QStringLiteral("snackBarMessage"));
    m_message->setWordWrap(true);
    QFont font = m_message->font();
    font.setPixelSize(kNoticeSnackTextPx);
    m_message->setFont(font);
    m_message->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(cssColor(text)));
    row->addWidget(m_message, 1);

    if (look.dismissAction) {
        m_dismiss = new QPushButton(QStringLiteral("Dismiss"), this);
        m_dismiss->setObjectName(QStringLiteral("dismiss"));
        m_dismiss->setCursor(Qt::PointingHandCursor);
        m_dismiss->setFlat(true);
        QFont actionFont = font;
        actionFont.setWeight(QFont::DemiBold);
        m_dismiss->setFont(actionFont);
        m_dismiss->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 8px; }")
                .arg(cssColor(argb(AppColors::white))));
        // Hides the snack bar on screen, which is this one.
        connect(m_dismiss, &QPushButton::clicked, this, [this] {
            if (ScaffoldMessenger* messenger = ScaffoldMessenger::maybeOf(this))
                messenger->hideCurrentSnackBar();
        });
        row->addWidget(m_dismiss, 0, Qt::AlignVCenter);
    }
}

QString NoticeSnackBar::message() const
{
    return m_message->text();
}

void NoticeSnackBar::place(const QSize& area)
{
    placeAlongBottom(area, kNoticeSnackMargin, kNoticeSnackMargin);
}

void NoticeSnackBar::paintEvent(QPaintEvent*)
{
    paintPanel(m_panel, kNoticeSnackRadius);
}
