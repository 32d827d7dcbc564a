#include "app/features/account/banned_user_screen.h"

#include "app/config/env_config.h"
#include "app/core/design/styled_text.h"
#include "app/core/navigation/navigator.h"
#include "app/features/account/ban_sign.h"
#include "app/features/account/banned_user_style.h"
#include "app/widgets/modals/base_dialog.h"
#include "packages/design_system/foundation/filled_button.h"
#include "packages/design_system/foundation/material_icons.h"
#include "packages/design_system/foundation/plain_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace {

const BannedUserStyle& bannedStyle()
{
    return BannedUserStyle::standard();
}

StyledText* bannedCentredText(const QString& text, const TextStyle& style, QWidget* parent)
{
    auto* label = new StyledText(text, style, parent);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return label;
}

// A rounded panel filled (and optionally bordered) behind its layout.
class BannedPanel : public QWidget {
public:
    BannedPanel(QColor fill, QColor border, int radius, QWidget* parent)
        : QWidget(parent)
        , m_fill(fill)
        , m_border(border)
        , m_radius(radius)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(m_border.alpha() ? QPen(m_border, 1) : Qt::NoPen);
        painter.setBrush(m_fill);
        painter.drawRoundedRect(box, m_radius, m_radius);
    }

private:
    QColor m_fill;
    QColor m_border;
    int m_radius;
};

// A full-width button drawn as an outline on the dark background.
class BannedOutlineButton : public FilledButton {
public:
    BannedOutlineButton(const QString& label, std::function<void()> onPressed, const Style& style, QColor outline)
        : FilledButton(label, std::move(onPressed), style)
        , m_outline(outline)
    {
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        FilledButton::paintEvent(event);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(m_outline, 1.5));
        const double r = buttonStyle().radius;
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), r, r);
    }

private:
    QColor m_outline;
};

FilledButton::Style bannedButtonStyle(QColor fill, const TextStyle& label)
{
    const BannedUserStyle& s = bannedStyle();
    FilledButton::Style style;
    style.fill = fill;
    style.disabledFill = fill;
    style.foreground = label.color;
    style.disabledForeground = label.color;
    style.height = s.buttonHeight;
    style.radius = s.buttonRadius;
    style.label = label;
    style.fullWidth = true;
    return style;
}

} // namespace

BannedUserScreen::BannedUserScreen(
    BanStatus banStatus, std::function<void()> onCheckAgain, std::function<void()> onSignOut, QWidget* parent)
    : QWidget(parent)
    , m_banStatus(std::move(banStatus))
    , m_onCheckAgain(std::move(onCheckAgain))
    , m_onSignOut(std::move(onSignOut))
{
    const BannedUserStyle& s = bannedStyle();
    setObjectName(QStringLiteral("BannedUserScreen"));

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 28);
    auto* column = new QWidget(this);
    column->setMaximumWidth(s.maxContentWidth);
    outer->addWidget(column, 0, Qt::AlignHCenter);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    layout->addStretch(1);
    auto* sign = new BanSign(s.accent, s.accentDisc, s.iconSize, column);
    sign->setFixedSize(s.discSize, s.discSize);
    layout->addWidget(sign, 0, Qt::AlignHCenter);
    layout->addSpacing(28);

    auto* title = bannedCentredText(titleFor(m_banStatus), s.title, column);
    title->setObjectName(QStringLiteral("banTitle"));
    layout->addWidget(title);

    if (m_banStatus.isBanned) {
        layout->addSpacing(12);
        auto* message = bannedCentredText(
            m_banStatus.banMessage.value_or(QStringLiteral("Your account has been suspended.")), s.message, column);
        message->setObjectName(QStringLiteral("banMessage"));
        layout->addWidget(message);
    }

    if (m_banStatus.isTemporary() && m_banStatus.remainingDuration()) {
        layout->addSpacing(20);
        auto* notice = new BannedPanel(s.noticeFill, Qt::transparent, 12, column);
        notice->setObjectName(QStringLiteral("timeNotice"));
        auto* row = new QHBoxLayout(notice);
        row->setContentsMargins(16, 10, 16, 10);
        row->setSpacing(8);
        row->addWidget(new MaterialIconView(MaterialIcon::timer, 18, s.notice, notice));
        auto* text = new StyledText(
            QStringLiteral("Time remaining: ") + m_banStatus.remainingTimeFormatted(), s.noticeText, notice);
        text->setWordWrap(false);
        row->addWidget(text);
        layout->addWidget(notice, 0, Qt::AlignHCenter);
    }

    layout->addSpacing(28);
    auto* card = new BannedPanel(s.cardFill, s.cardBorder, s.cardRadius, column);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(18, 16, 18, 18);
    cardLayout->setSpacing(8);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(8);
    heading->addWidget(new MaterialIconView(MaterialIcon::info_rounded, 20, s.info, card));
    auto* headingText = new StyledText(QStringLiteral("Why was I suspended?"), s.cardHeading, card);
    heading->addWidget(headingText, 1);
    cardLayout->addLayout(heading);
    cardLayout->addWidget(new StyledText(QStringLiteral("Your account was suspended for violating our community "
                                                        "guidelines. This may include inappropriate content, "
                                                        "harassment, or other prohibited behavior."),
        s.cardText, card));
    layout->addWidget(card);

    layout->addStretch(2);
    layout->addSpacing(24);
    layout->addWidget(buildButtons());
}

QString BannedUserScreen::titleFor(const BanStatus& status)
{
    return status.isPermanent() ? QStringLiteral("Account Permanently Suspended") : QStringLiteral("Account Suspended");
}

QWidget* BannedUserScreen::buildButtons()
{
    const BannedUserStyle& s = bannedStyle();
    auto* buttons = new QWidget(this);
    auto* layout = new QVBoxLayout(buttons);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    if (m_banStatus.canAppeal) {
        auto* appeal = new FilledButton(
            QStringLiteral("Appeal Suspension"), [this] { showAppealDialog(); },
            bannedButtonStyle(s.appealFill, s.buttonLabel), buttons);
        appeal->setObjectName(QStringLiteral("appealButton"));
        layout->addWidget(appeal);
    }
    if (m_banStatus.isTemporary()) {
        auto* checkAgain = new BannedOutlineButton(
            QStringLiteral("Check Again"),
            [this] {
                if (m_onCheckAgain)
                    m_onCheckAgain();
            },
            bannedButtonStyle(Qt::transparent, s.buttonLabel), s.outline);
        checkAgain->setParent(buttons);
        checkAgain->setObjectName(QStringLiteral("checkAgainButton"));
        layout->addWidget(checkAgain);
    }
    FilledButton::Style textStyle = bannedButtonStyle(Qt::transparent, s.signOutLabel);
    textStyle.height = 44;
    auto* signOut = new FilledButton(
        QStringLiteral("Sign Out"),
        [this] {
            if (m_onSignOut)
                m_onSignOut();
        },
        textStyle, buttons);
    signOut->setObjectName(QStringLiteral("signOutButton"));
    layout->addWidget(signOut);
    return buttons;
}

void BannedUserScreen::showAppealDialog()
{
    const BannedUserStyle& s = bannedStyle();
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    auto* box = new BannedPanel(s.emailFill, Qt::transparent, 12, content);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(10);
    row->addWidget(new MaterialIconView(MaterialIcon::mail_outline, 20, s.emailText.color, box));
    auto* email = plainLabel(EnvConfig::supportEmail(), box);
    email->setObjectName(QStringLiteral("supportEmail"));
    email->setFont(s.emailText.font());
    QPalette palette = email->palette();
    palette.setColor(QPalette::WindowText, s.emailText.color);
    email->setPalette(palette);
    email->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    row->addWidget(email, 1);
    layout->addWidget(box);
    layout->addWidget(new StyledText(QStringLiteral("Please include your account email and a brief explanation of "
                                                    "why you believe the suspension should be reviewed."),
        s.dialogText, content));

    QPointer<BannedUserScreen> self(this);
    const QList<DialogAction> actions = {
        DialogAction(
            QStringLiteral("Close"),
            [self] {
                if (self)
                    Navigator::of(self)->pop();
            },
            true),
    };
    BaseDialog::show(this, QStringLiteral("Appeal Suspension"),
        QStringLiteral("To appeal your suspension, please contact our support team:"), nullptr, actions, content);
}

void BannedUserScreen::paintEvent(QPaintEvent*)
{
    const BannedUserStyle& s = bannedStyle();
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, s.backgroundTop);
    gradient.setColorAt(1, s.backgroundBottom);
    painter.fillRect(rect(), gradient);
}
