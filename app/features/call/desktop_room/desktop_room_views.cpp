/*
 * Draws the four views of the desktop room: connecting, waiting for the partner, error and
 * moderation warning. Each builds its children once, in its constructor, from
 * DesktopRoomStyle::standard(); the setters afterwards change only texts, gaps or colours. Three
 * of them paint their own ground in paintEvent, while the waiting view paints just an icon, so
 * that the call stays visible behind it. Their labels all come from desktopRoomLabel.
 */
#include "app/features/call/desktop_room/desktop_room_views.h"

#include "app/core/navigation/navigator.h"

#include "app/features/call/desktop_room/desktop_room_style.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"
#include "packages/design_system/foundation/filled_button.h"
#include "packages/design_system/foundation/material_icons.h"
#include "packages/design_system/foundation/plain_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Font and colour are set apart because the colour goes through the style sheet; its transparent
// background lets the ground painted by the view show through. The label belongs to parent, and a
// caller that wants no centring sets the alignment again.
QLabel* desktopRoomLabel(const QString& text, const TextStyle& style, QWidget* parent)
{
    auto* label = plainLabel(text, parent);
    label->setFont(style.font());
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(cssColor(style.color)));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

DesktopRoomConnectingView::DesktopRoomConnectingView(QWidget* parent)
    : QWidget(parent)
{
    const DesktopRoomStyle& style = DesktopRoomStyle::standard();
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    // This stretch and the one at the end share the spare height, which keeps the group in the
    // middle.
    layout->addStretch();
    layout->addWidget(new CircularProgressIndicator(style.accent, style.spinnerStroke, style.spinnerDiameter, this), 0,
        Qt::AlignHCenter);
    layout->addSpacing(style.spinnerToTitle);
    layout->addWidget(desktopRoomLabel(title(), style.connectingTitle, this));
    layout->addSpacing(style.titleToHint);
    layout->addWidget(desktopRoomLabel(hint(), style.connectingHint, this));
    layout->addStretch();
}

QString DesktopRoomConnectingView::title()
{
    return QStringLiteral("Connecting to video room...");
}

QString DesktopRoomConnectingView::hint()
{
    return QStringLiteral("Please allow camera and microphone access");
}

void DesktopRoomConnectingView::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), DesktopRoomStyle::standard().callBackground);
}

// m_glyph is an empty widget that only reserves the icon's square in the layout; paintEvent draws
// the icon at the place the layout gave it.
DesktopRoomPartnerWaitingView::DesktopRoomPartnerWaitingView(QWidget* parent)
    : QWidget(parent)
    , m_glyph(new QWidget(this))
    , m_name(desktopRoomLabel(QString(), DesktopRoomStyle::standard().connectingTitle, this))
{
    const DesktopRoomStyle& style = DesktopRoomStyle::standard();
    // Lets clicks on this view and its children reach what lies beneath, so the call stays usable
    // while waiting.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_glyph->setFixedSize(style.waitingIconSize, style.waitingIconSize);
    m_name->setObjectName(QStringLiteral("waitingPartnerName"));
    // A name with markup characters in it is shown letter for letter and not read as rich text.
    m_name->setTextFormat(Qt::PlainText);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->addStretch();
    layout->addWidget(m_glyph, 0, Qt::AlignHCenter);
    layout->addSpacing(style.waitingIconToText);
    layout->addWidget(m_name);
    layout->addSpacing(style.titleToHint);
    layout->addWidget(desktopRoomLabel(waitingText(), style.connectingHint, this));
    layout->addStretch();
    // Starts without a name line, so that no empty row stands between icon and text.
    setPartnerName(std::nullopt);
}

void DesktopRoomPartnerWaitingView::setPartnerName(const std::optional<QString>& name)
{
    m_name->setText(name.value_or(QString()));
    // No name and an empty name both hide the line, and a hidden label takes no height in the
    // layout.
    m_name->setVisible(name && !name->isEmpty());
}

QString DesktopRoomPartnerWaitingView::waitingText()
{
    return QStringLiteral("Waiting for partner...");
}

void DesktopRoomPartnerWaitingView::paintEvent(QPaintEvent*)
{
    const DesktopRoomStyle& style = DesktopRoomStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    MaterialIcons::paint(
        painter, QRectF(m_glyph->geometry()), MaterialIcon::person_outline, style.connectingHint.color);
}

DesktopRoomErrorView* DesktopRoomErrorView::leavingRoute(QWidget* screen)
{
    // The button's callback may run when screen is already gone; the guard then reads null and
    // nothing is removed.
    QPointer<QWidget> guard(screen);
    return new DesktopRoomErrorView(
        [guard] {
            if (!guard)
                return;
            if (Navigator* navigator = Navigator::of(guard))
                navigator->removeRoute(guard);
        },
        screen);
}

DesktopRoomErrorView::DesktopRoomErrorView(std::function<void()> onBack, QWidget* parent)
    : QWidget(parent)
{
    const DesktopRoomStyle& style = DesktopRoomStyle::standard();
    auto* column = m_column = new QWidget(this);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    columnLayout->addWidget(
        new MaterialIconView(MaterialIcon::error_outline, style.errorIconSize, style.errorIcon, column), 0,
        Qt::AlignHCenter);
    // The two spacers are kept as members so that setGaps can resize them later. The layout owns
    // them.
    m_iconGap = new QSpacerItem(0, style.iconToText, QSizePolicy::Minimum, QSizePolicy::Fixed);
    columnLayout->addSpacerItem(m_iconGap);
    m_message = desktopRoomLabel(QString(), style.errorText, column);
    columnLayout->addWidget(m_message);
    m_buttonGap = new QSpacerItem(0, style.textToButton, QSizePolicy::Minimum, QSizePolicy::Fixed);
    columnLayout->addSpacerItem(m_buttonGap);
    m_back = new FilledButton(QStringLiteral("Go Back"), std::move(onBack), style.backButton, column);
    columnLayout->addWidget(m_back, 0, Qt::AlignHCenter);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(style.errorPadding, style.errorPadding, style.errorPadding, style.errorPadding);
    layout->addStretch();
    layout->addWidget(column, 0, Qt::AlignHCenter);
    layout->addStretch();
}

void DesktopRoomErrorView::setMessage(const QString& message)
{
    m_message->setText(message);
}

void DesktopRoomErrorView::setGaps(int iconToText, int textToButton)
{
    // changeSize alone does not move anything: the layout keeps its cached sizes until it is
    // invalidated, hence the last step.
    m_iconGap->changeSize(0, iconToText, QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_buttonGap->changeSize(0, textToButton, QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_column->layout()->invalidate();
}

void DesktopRoomErrorView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const DesktopRoomStyle& style = DesktopRoomStyle::standard();
    // Keeps the column between zero and errorMaxWidth. With a padding of 32 and a limit of 480, a
    // view 600 wide gives min(480, 536) = 480, one 400 wide gives 336, and one 40 wide gives 0
    // instead of a negative width.
    m_column->setFixedWidth(std::min(style.errorMaxWidth, std::max(0, width() - 2 * style.errorPadding)));
}

// An invalid colour brings back the style's error background, because paintEvent uses m_background
// only while it is valid.
void DesktopRoomErrorView::setBackground(const QColor& background)
{
    m_background = background;
    update();
}

void DesktopRoomErrorView::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(
        rect(), m_background.isValid() ? m_background : DesktopRoomStyle::standard().errorBackground);
}

DesktopRoomStrikeBanner::DesktopRoomStrikeBanner(QWidget* parent)
    : QWidget(parent)
{
    const DesktopRoomStyle& style = DesktopRoomStyle::standard();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(style.bannerPadding, style.bannerPadding, style.bannerPadding, style.bannerPadding);
    row->setSpacing(style.bannerGap);
    row->addWidget(new MaterialIconView(MaterialIcon::warning_rounded, style.bannerIconSize, style.bannerText, this), 0,
        Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    m_message = desktopRoomLabel(QString(), style.bannerMessage, this);
    m_strikes = desktopRoomLabel(QString(), style.bannerStrikes, this);
    // Undoes the centring of desktopRoomLabel, so both lines begin beside the icon.
    m_message->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_strikes->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lines->addWidget(m_message);
    lines->addWidget(m_strikes);
    row->addLayout(lines, 1);
}

// With a count of 0 or less the strike line is emptied and hidden; a count of 2 of 3 reads "Strike
// 2/3". The new text can wrap differently, so updateGeometry asks the parent layout for a new
// height, and update repaints because fill() depends on the count.
void DesktopRoomStrikeBanner::setStrike(const QString& message, qint64 strikeCount, qint64 maxStrikes)
{
    m_strikeCount = strikeCount;
    m_message->setText(message);
    m_strikes->setText(strikeCount > 0 ? QStringLiteral("Strike %1/%2").arg(strikeCount).arg(maxStrikes) : QString());
    m_strikes->setVisible(strikeCount > 0);
    updateGeometry();
    update();
}

QString DesktopRoomStrikeBanner::message() const
{
    return m_message->text();
}

QString DesktopRoomStrikeBanner::strikeLine() const
{
    return m_strikes->text();
}

QColor DesktopRoomStrikeBanner::fill() const
{
    const DesktopRoomStyle& style = DesktopRoomStyle::standard();
    // Counts 0 and 1 give the warning colour, 2 and above the severe one.
    return m_strikeCount < 2 ? style.strikeWarning : style.strikeSevere;
}

int DesktopRoomStrikeBanner::heightForWidth(int width) const
{
    // Needed because the message wraps: a narrower banner has to be taller. The layout's total
    // includes the banner's padding.
    return layout()->totalHeightForWidth(width);
}

void DesktopRoomStrikeBanner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill());
    const double radius = DesktopRoomStyle::standard().bannerRadius;
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
}
