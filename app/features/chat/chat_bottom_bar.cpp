/*
 * Shows one of two bars at the foot of the chat, a voice bar or a text bar, and cross-fades
 * between them. The owner pushes its whole state through setState, which hands the flags and the
 * picture down to the bars and, when the mode differs, takes a snapshot of each bar and hides
 * both. While the switch animation runs, paintEvent draws the snapshots; when it completes, the
 * real bar is shown again. Taps and Enter go out through the callbacks in ChatBottomBarActions,
 * and focus travels both ways between the field and the FocusNode.
 */
#include "app/features/chat/chat_bottom_bar.h"

#include "app/core/design/focus_node.h"
#include "app/features/chat/chat_bar_buttons.h"
#include "app/features/chat/chat_input_field.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/box_shadow.h"
#include "packages/design_system/foundation/curves.h"
#include "packages/design_system/foundation/material_icons.h"
#include "packages/design_system/foundation/plain_label.h"
#include "packages/design_system/foundation/round_icon_button.h"
#include "packages/design_system/foundation/text_editing_controller.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace {

constexpr int kVoiceRowHeight = 80;
constexpr int kVoiceGap = 40;
constexpr int kTextRowHeight = 60;
constexpr int kThumbnail = 44;
// Half of the 60 row height, so the card at its minimum height has fully round ends. With a
// picture row the card is taller and takes the smaller radius below.
constexpr double kInputCardRadius = 30;
constexpr double kInputCardRadiusWithImage = 20;
constexpr int kBarMarginSide = 8;
constexpr int kBarMarginBottom = 24;

// The picked picture cropped to fill a square with rounded corners.
QPixmap roundedThumbnail(const QString& path, int side, double radius, qreal ratio)
{
    QImageReader reader(path);
    // Applies the orientation stored in the file, so a photo taken sideways appears upright.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    // Sized in device pixels, then told its ratio, so the painting below works in logical units:
    // side 44 at ratio 2 gives 88 x 88 pixels, drawn on as 44 x 44.
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    // An unreadable file gives a transparent square of the same size.
    if (image.isNull())
        return pixmap;
    // Expanding fits the shorter side and lets the longer one overhang: at side 44 and ratio 1, a
    // 400 x 200 picture becomes 88 x 44.
    const QImage cover
        = image.scaled(QSize(side, side) * ratio, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, side, side), radius, radius);
    painter.setClipPath(clip);
    // Back in logical units the overhang is split evenly: 88 wide starts at x = (44 - 88) / 2 =
    // -22, and the clip cuts 22 off each side.
    const QSizeF shown = QSizeF(cover.size()) / ratio;
    painter.drawImage(
        QRectF((side - shown.width()) / 2, (side - shown.height()) / 2, shown.width(), shown.height()), cover);
    return pixmap;
}

} // namespace

ChatVoiceBar::ChatVoiceBar(const ChatBottomBarActions& actions, QWidget* parent)
    : QWidget(parent)
    , m_attach(new CircleButton(ChatIcon::add, actions.attach, this))
    , m_mic(new MicButton(false, false, actions.microphone, this))
    , m_keyboard(new CircleButton(ChatIcon::keyboard, actions.keyboard, this))
{
    m_attach->setToolTip(QStringLiteral("Add photo"));
    m_keyboard->setToolTip(QStringLiteral("Type a message"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch();
    row->addWidget(m_attach, 0, Qt::AlignVCenter);
    // The microphone's widget leaves room for its glow around the 80-wide circle.
    const int glowRoom = (m_mic->sizeHint().width() - kVoiceRowHeight) / 2;
    // Taking the glow's margin off the spacing keeps 40 between the visible circles. Were the
    // microphone's widget 120 wide, glowRoom would be 20 and the spacing 20.
    row->addSpacing(kVoiceGap - glowRoom);
    row->addWidget(m_mic, 0, Qt::AlignVCenter);
    row->addSpacing(kVoiceGap - glowRoom);
    row->addWidget(m_keyboard, 0, Qt::AlignVCenter);
    row->addStretch();
    setFixedHeight(m_mic->sizeHint().height());
}

void ChatVoiceBar::setFlags(bool isRecording, bool isTranscribing)
{
    m_mic->setFlags(isRecording, isTranscribing);
}

// The controller is shared by the field, the send button and onKey, so they all judge the same
// text.
ChatInputBar::ChatInputBar(
    TextEditingController* controller, FocusNode* focusNode, const ChatBottomBarActions& actions, QWidget* parent)
    : QWidget(parent)
    , m_style(ChatHomeStyle::current())
    , m_actions(actions)
    , m_controller(controller)
{
    m_imageRow = new QWidget(this);
    m_thumbnail = plainLabel(m_imageRow);
    m_thumbnail->setFixedSize(kThumbnail, kThumbnail);
    auto* attached = plainLabel(QStringLiteral("Image attached"), m_imageRow);
    attached->setFont(m_style.attachedText.font());
    attached->setStyleSheet(QStringLiteral("color: %1;").arg(m_style.attachedText.color.name(QColor::HexArgb)));
    auto* remove
        = new RoundIconButton(MaterialIcon::close, 18, 28, m_style.attachedIcon, actions.removeImage, m_imageRow);
    remove->setToolTip(QStringLiteral("Remove image"));
    remove->setCursor(Qt::PointingHandCursor);
    auto* imageLayout = new QHBoxLayout(m_imageRow);
    imageLayout->setContentsMargins(14, 10, 10, 0);
    imageLayout->setSpacing(10);
    imageLayout->addWidget(m_thumbnail);
    imageLayout->addWidget(attached, 1);
    imageLayout->addWidget(remove);
    m_imageRow->hide();

    m_close = new CloseButton(actions.close, this);
    m_field = new ChatInputField(
        controller, [this](int key, Qt::KeyboardModifiers modifiers) { return onKey(key, modifiers); }, this);
    m_field->applyStyle(m_style);
    m_send = new SendButton(controller, actions.send, false, this);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(2);
    row->addWidget(m_close, 0, Qt::AlignBottom);
    row->addWidget(m_field, 1, Qt::AlignVCenter);
    row->addWidget(m_send, 0, Qt::AlignBottom);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_imageRow);
    column->addLayout(row);
    setMinimumHeight(kTextRowHeight);
    m_field->setPlaceholderText(hint());

    // Without a node the field works alone. With one, requests flow from the node to the field
    // here, and the real focus flows back below.
    if (focusNode) {
        connect(focusNode, &FocusNode::focusRequested, this, [this](bool focus) {
            // A request made while the bar is hidden is dropped; showEvent focuses the field when
            // the bar appears.
            if (focus && isVisible())
                m_field->setFocus();
            else if (!focus && m_field->hasFocus())
                m_field->clearFocus();
        });
        // The node tells what the field really has.
        connect(qApp, &QApplication::focusChanged, m_field,
            [this, node = QPointer<FocusNode>(focusNode)](QWidget* from, QWidget* to) {
                // Focus moves between other widgets are ignored. The node is held by a QPointer
                // because it may be destroyed before the field.
                if (node && (from == m_field || to == m_field))
                    node->setHasFocus(to == m_field);
            });
    }
}

QString ChatInputBar::hint() const
{
    return QString::fromLatin1(m_image ? kImageHint : kHint);
}

void ChatInputBar::setPendingImage(const std::optional<QString>& path)
{
    // ChatBottomBar passes the picture on at each setState, so this return saves decoding the file
    // again. Only the path is compared.
    if (m_image == path)
        return;
    m_image = path;
    m_imageRow->setVisible(path.has_value());
    if (path)
        m_thumbnail->setPixmap(roundedThumbnail(*path, kThumbnail, 8, devicePixelRatioF()));
    m_send->setHasImage(path.has_value());
    m_field->setPlaceholderText(hint());
    // The card's corner radius depends on whether there is a picture.
    update();
}

// Returns true when the key has been dealt with here. Shift+Enter gives false and is left to the
// field; plain Enter on blank text with no picture gives true but submits nothing. Key_Enter is
// the keypad's key.
bool ChatInputBar::onKey(int key, Qt::KeyboardModifiers modifiers)
{
    if ((key != Qt::Key_Return && key != Qt::Key_Enter) || modifiers.testFlag(Qt::ShiftModifier))
        return false;
    // Enter never breaks the line; it sends when there is something to send.
    if (SendButton::canSend(m_controller ? m_controller->text() : QString(), m_image.has_value()) && m_actions.submit)
        m_actions.submit();
    return true;
}

void ChatInputBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = m_image ? kInputCardRadiusWithImage : kInputCardRadius;
    const QRectF card = QRectF(rect());
    BoxShadow::paint(painter, card, radius, m_style.companionShadow);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_style.inputCard);
    painter.drawRoundedRect(card, radius, radius);
}

// On a visible page this runs twice per switch to text: at the short show for the snapshot, and
// again when the fade ends. The hide in between takes the focus away, so the second run is the one
// that lasts.
void ChatInputBar::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_field->setFocus();
}

ChatBottomBar::ChatBottomBar(
    TextEditingController* controller, FocusNode* focusNode, ChatBottomBarActions actions, QWidget* parent)
    : QWidget(parent)
    , m_voiceBar(new ChatVoiceBar(actions, this))
    , m_inputBar(new ChatInputBar(controller, focusNode, actions, this))
    , m_switch(new AnimationController(kSwitchMs, this))
{
    m_switch->setValue(1.0);
    m_inputBar->hide();
    connect(m_switch, &AnimationController::valueChanged, this, [this] { update(); });
    // setState hid both real bars for the fade, so the current one must be shown again here.
    connect(m_switch, &AnimationController::statusChanged, this, [this](AnimationController::Status status) {
        if (status != AnimationController::Status::completed)
            return;
        m_outgoing = QPixmap();
        m_incoming = QPixmap();
        current()->show();
        update();
    });
    place();
}

ChatBottomBar::~ChatBottomBar() = default;

QWidget* ChatBottomBar::current() const
{
    return m_textInputMode ? static_cast<QWidget*>(m_inputBar) : m_voiceBar;
}

bool ChatBottomBar::isSwitching() const
{
    return m_switch->isAnimating();
}

void ChatBottomBar::setState(
    bool textInputMode, bool voiceMode, bool transcribing, const std::optional<QString>& pendingImage)
{
    // Flags and picture go first, so that the snapshots taken below already show them.
    m_voiceBar->setFlags(voiceMode, transcribing);
    m_inputBar->setPendingImage(pendingImage);
    // The mode is the same, but a picture row that came or went changes the text bar's height.
    if (textInputMode == m_textInputMode) {
        place();
        return;
    }
    // Must be read before the mode flips, as current() follows the flag.
    QWidget* outgoing = current();
    m_textInputMode = textInputMode;
    place();
    QWidget* incoming = current();
    // A bar that is not visible leaves no snapshot, for instance when the mode flips back during a
    // fade and both real bars are hidden. Then just the incoming bar is drawn.
    m_outgoing = outgoing->isVisible() && outgoing->width() > 0 ? outgoing->grab() : QPixmap();
    incoming->show();
    m_incoming = incoming->grab();
    outgoing->hide();
    incoming->hide();
    m_switch->forward(0.0);
    updateGeometry();
}

// Places both bars, including the hidden one, since paintEvent reads the geometry of each. The
// bottom edge stays fixed and a taller bar grows upwards: in a height of 200, a bar 80 high starts
// at 200 - 24 - 80 = 96.
void ChatBottomBar::place()
{
    const int width = std::max(0, this->width() - 2 * kBarMarginSide);
    for (QWidget* bar : { static_cast<QWidget*>(m_voiceBar), static_cast<QWidget*>(m_inputBar) }) {
        const int height = bar->sizeHint().height() > 0 ? std::max(bar->minimumHeight(), bar->sizeHint().height())
                                                        : bar->minimumHeight();
        bar->setGeometry(kBarMarginSide, this->height() - kBarMarginBottom - height, width, height);
    }
    // A real bar shown during the fade would cover the snapshots painted beneath it.
    if (!isSwitching())
        current()->show();
}

// Takes the taller bar whichever is shown, so switching modes alone does not change the height.
// Bars of 120 and 60 give 120 + 8 + 24 = 152.
QSize ChatBottomBar::sizeHint() const
{
    const int bar = std::max(m_voiceBar->sizeHint().height(), m_inputBar->sizeHint().height());
    return { 360, bar + kBarMarginSide + kBarMarginBottom };
}

void ChatBottomBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void ChatBottomBar::paintEvent(QPaintEvent*)
{
    if (!isSwitching())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double t = m_switch->value();
    // Each bar runs the same motion: in eased out, out eased in and reversed.
    const auto draw = [&](const QPixmap& pixmap, const QWidget* bar, double amount) {
        if (pixmap.isNull() || amount <= 0.0)
            return;
        const QRectF place = bar->geometry();
        // An amount of 0 is gone and 1 is in place. At 0.5 an 80 high bar is half opaque, scaled
        // to 0.975 and 0.15 * 80 * 0.5 = 6 lower.
        const double scale = 0.95 + 0.05 * amount;
        painter.save();
        painter.setOpacity(amount);
        // The origin moves to the bar's centre, so that scaling shrinks it evenly on all sides.
        painter.translate(place.center().x(), place.center().y() + 0.15 * place.height() * (1.0 - amount));
        painter.scale(scale, scale);
        painter.drawPixmap(QRectF(-place.width() / 2, -place.height() / 2, place.width(), place.height()), pixmap,
            QRectF(pixmap.rect()));
        painter.restore();
    };
    // The mode flipped before the fade began, so current() is already the incoming bar.
    const QWidget* incoming = current();
    const QWidget* outgoing = m_textInputMode ? static_cast<QWidget*>(m_voiceBar) : m_inputBar;
    draw(m_outgoing, outgoing, 1.0 - Curves::easeInCubic.transform(t));
    draw(m_incoming, incoming, Curves::easeOutCubic.transform(t));
}
