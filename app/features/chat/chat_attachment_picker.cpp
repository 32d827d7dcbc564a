/*
 * Builds the photo sheet and its option cards around callbacks given by the caller. show() picks
 * the camera action for the platform and opens the sheet, the constructor makes a card for each
 * source on offer, and a tap on a card gives a haptic tick and then runs its callback. Getting the
 * photo itself is the callback's work.
 */
#include "app/features/chat/chat_attachment_picker.h"

#include "app/utils/platform_checker.h"
#include "packages/core/haptics/haptic_feedback.h"
#include "packages/design_system/foundation/material_icons.h"
#include "packages/design_system/foundation/plain_label.h"
#include "packages/design_system/foundation/round_icon_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int kOptionHeight = 112;
constexpr double kOptionRadius = 18;
constexpr double kOptionIconDisc = 52;

} // namespace

OptionCard::OptionCard(
    ChatIcon icon, const QString& label, std::function<void()> onTap, const ChatHomeStyle& style, QWidget* parent)
    : QAbstractButton(parent)
    , m_style(style)
    , m_icon(icon)
{
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The action is moved into the lambda and lives as long as the connection; an empty one still
    // gives the haptic tick.
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
        HapticFeedback::lightImpact();
        if (onTap)
            onTap();
    });
}

QSize OptionCard::sizeHint() const
{
    // The vertical policy is Fixed, so this height holds, while the width of 140 is only a
    // starting point for the layout.
    return { 140, kOptionHeight };
}

void OptionCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    QColor fill = m_style.optionCardFill;
    // A pressed or hovered card gets a stronger tint: an alpha of 0.3 becomes 0.48, and from 0.625
    // upwards the result is capped at 1.0, the most setAlphaF accepts.
    if (isDown() || underMouse())
        fill.setAlphaF(std::min(1.0, fill.alphaF() * 1.6));
    painter.setBrush(fill);
    painter.drawRoundedRect(card, kOptionRadius, kOptionRadius);
    // The fixed offsets are matched to the card height of 112: the disc spans 16 to 68 and the
    // label 76 to 100. Change one and the others must follow. The icon, 13 in from each side of
    // the disc, is 26 wide.
    const QRectF disc(card.center().x() - kOptionIconDisc / 2, 16, kOptionIconDisc, kOptionIconDisc);
    painter.setBrush(m_style.accent);
    painter.drawEllipse(disc);
    ChatIcons::paint(painter, disc.adjusted(13, 13, -13, -13), m_icon, m_style.onAccent);
    painter.setFont(m_style.optionLabel.font());
    painter.setPen(m_style.optionLabel.color);
    painter.drawText(QRectF(card.left(), disc.bottom() + 8, card.width(), 24), Qt::AlignCenter, text());
}

ChatAttachmentPicker::ChatAttachmentPicker(
    std::function<void()> onLibrary, std::function<void()> onCamera, QWidget* parent)
    : ChatSheetFrame(ChatHomeStyle::whiteSheet(), parent)
{
    const ChatHomeStyle& s = style();
    auto* title = plainLabel(QStringLiteral("Add Photo"), this);
    title->setFont(s.sheetTitle.font());
    title->setStyleSheet(QStringLiteral("color: %1;").arg(s.sheetTitle.color.name(QColor::HexArgb)));
    auto* close = new RoundIconButton(
        MaterialIcon::close, 18, 32, s.sheetIcon,
        [this] {
            HapticFeedback::lightImpact();
            // The qualified name is needed: inside this lambda a bare close would mean the button
            // pointer being declared.
            ChatSheetFrame::close(this);
        },
        this);
    close->setToolTip(QStringLiteral("Close"));
    close->setCursor(Qt::PointingHandCursor);
    auto* header = new QHBoxLayout;
    header->addWidget(title, 1);
    header->addWidget(close);
    column()->addLayout(header);
    column()->addSpacing(18);

    auto* cards = new QHBoxLayout;
    cards->setSpacing(12);
    const QString library = PlatformChecker::isMacOS() ? QStringLiteral("Choose File") : QStringLiteral("Library");
    m_options.append(new OptionCard(ChatIcon::photoLibrary, library, std::move(onLibrary), s, this));
    // An empty callback means that there is no camera to offer; the library card then has the
    // whole row, as the cards share it by equal stretch.
    if (onCamera)
        m_options.append(new OptionCard(ChatIcon::cameraAlt, QStringLiteral("Camera"), std::move(onCamera), s, this));
    for (OptionCard* card : m_options)
        cards->addWidget(card, 1);
    column()->addLayout(cards);
    column()->addSpacing(16);
}

QCoro::Task<> ChatAttachmentPicker::show(QWidget* context, std::function<void()> onMacCamera,
    std::function<void()> onCamera, std::function<void()> onLibrary)
{
    // Only the platform's own camera action goes on. If that one is empty the sheet has no camera
    // card, even when the other was given.
    std::function<void()> camera = PlatformChecker::isMacOS() ? std::move(onMacCamera) : std::move(onCamera);
    // As a local of the coroutine the name lives in its frame, so it stays valid while the
    // co_await below is suspended.
    const QString name = routeName();
    co_await ChatSheetFrame::show(context, new ChatAttachmentPicker(std::move(onLibrary), std::move(camera)), name);
}
