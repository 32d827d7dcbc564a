/*
 * Shows a finished group with its initial, name and invite code, and offers to copy, share or
 * close. The view does none of these itself: its buttons emit request signals for the owner to act
 * on. showRoom() fills in the texts, and celebrate() runs the animation that scales the initial
 * in; the two are independent, so a room can be shown without the animation. The badge is a plain
 * painted widget whose letter and scale are set from outside, and each change has to be followed
 * by update().
 */
#include "app/features/connect/rooms/create_room_created_view.h"

#include "app/features/connect/map/glyph_button.h"
#include "app/features/connect/party_glyphs.h"
#include "app/features/connect/party_sheet_button.h"
#include "app/features/connect/rooms/room_browser_controller.h"
#include "app/features/connect/rooms/room_views.h"
#include "packages/core/haptics/haptic_feedback.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/curves.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int kBadge = 96;
constexpr double kBadgeElasticPeriod = 0.4;

} // namespace

// The group's initial in a magenta circle, scaled by the success animation.
class CreateRoomCreatedView::InitialBadge : public QWidget {
public:
    InitialBadge(const RoomsStyle& style, QWidget* parent)
        : QWidget(parent)
        , m_style(style)
    {
        // The widget is 120 wide around a circle of 96, which leaves 12 on each side; the
        // overshoot of the elastic curve can grow the circle to 1.25 times its size before it is
        // cut off.
        setFixedSize(kBadge + 24, kBadge + 24);
    }
    QString letter;
    double scale = 1.0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // With the origin in the middle, and the circle laid out around it, scaling keeps the
        // badge centred.
        painter.translate(width() / 2.0, height() / 2.0);
        painter.scale(scale, scale);
        const QRectF circle(-kBadge / 2.0, -kBadge / 2.0, kBadge, kBadge);
        QLinearGradient fill(circle.topLeft(), circle.bottomRight());
        fill.setColorAt(0, m_style.accent);
        fill.setColorAt(1, m_style.accent.darker(140));
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(circle);
        painter.setFont(m_style.bigInitial.font());
        painter.setPen(m_style.bigInitial.color);
        painter.drawText(circle, Qt::AlignCenter, letter);
    }

private:
    RoomsStyle m_style;
};

CreateRoomCreatedView::CreateRoomCreatedView(const RoomsStyle& style, QWidget* parent)
    : QWidget(parent)
    , m_style(style)
    , m_success(new AnimationController(kSuccessMs, this))
{
    const RoomsStyle& s = m_style;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 32, 24, 24);
    column->setSpacing(10);
    m_badge = new InitialBadge(s, this);
    column->addWidget(m_badge, 0, Qt::AlignCenter);
    m_name = roomLabel(QString(), s.groupName, this, true);
    column->addWidget(m_name);

    auto* status = new QHBoxLayout;
    status->addStretch();
    const QColor green = s.createdDot;
    // Without a glyph and only 8 wide, the circle serves as the status dot.
    status->addWidget(new RoomIconCircle(nullptr, 8, 0, green, this), 0, Qt::AlignVCenter);
    status->addWidget(roomLabel(QStringLiteral("Group created"), s.createdNote, this));
    status->addStretch();
    column->addLayout(status);
    column->addSpacing(16);

    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("codeCard"));
    // The rule names the card because QLabel is a QFrame too: a plain QFrame rule would also put
    // the background and border on the labels inside. HexArgb keeps the alpha of the colours.
    card->setStyleSheet(QStringLiteral("QFrame#codeCard { background: %1; border: 1px solid %2; border-radius: 18px; }")
                            .arg(s.card.name(QColor::HexArgb), s.cardBorder.name(QColor::HexArgb)));
    auto* inCard = new QVBoxLayout(card);
    inCard->setContentsMargins(20, 16, 20, 16);
    inCard->setSpacing(6);
    QLabel* label = roomLabel(QStringLiteral("INVITE CODE"), s.codeLabel, card, true);
    inCard->addWidget(label);
    auto* codeRow = new QHBoxLayout;
    codeRow->addStretch();
    m_code = roomLabel(QString(), s.code, card);
    m_code->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so eventFilter() turns a mouse release on the code into the
    // same request as the copy button.
    m_code->installEventFilter(this);
    codeRow->addWidget(m_code);
    const QColor accent = s.accent;
    // The painting callback runs long after the constructor, so it holds its own copy of the
    // colour.
    auto* copy = new GlyphButton(
        [accent](QPainter& p, const QRectF& r) { MaterialIcons::paint(p, r, MaterialIcon::content_copy, accent); }, 36,
        20, card);
    m_codeButton = copy;
    connect(copy, &QAbstractButton::clicked, this, &CreateRoomCreatedView::copyCodeRequested);
    codeRow->addWidget(copy);
    codeRow->addStretch();
    inCard->addLayout(codeRow);
    column->addWidget(card);
    column->addSpacing(8);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(12);
    m_copyLink = buildActionButton(QStringLiteral("Copy Link"), PartyGlyph::link);
    connect(m_copyLink, &QAbstractButton::clicked, this, &CreateRoomCreatedView::copyLinkRequested);
    m_share = buildActionButton(QStringLiteral("Share"), PartyGlyph::share);
    connect(m_share, &QAbstractButton::clicked, this, &CreateRoomCreatedView::shareRequested);
    // Equal stretch factors share the row evenly between the two buttons, whatever the length of
    // their texts.
    actions->addWidget(m_copyLink, 1);
    actions->addWidget(m_share, 1);
    column->addLayout(actions);
    // The stretch takes up the spare height and so pushes "Done" to the bottom.
    column->addStretch();
    m_done = new PartySheetButton(
        QStringLiteral("Done"), { .label = s.button, .fill = s.accent, .height = 54, .radius = 27 }, this);
    connect(m_done, &QAbstractButton::clicked, this, [this] {
        HapticFeedback::mediumImpact();
        emit doneRequested();
    });
    column->addWidget(m_done);

    connect(m_success, &AnimationController::valueChanged, this, [this](double value) {
        // The elastic curve rises past 1 and swings back before it settles, so the badge is for a
        // moment larger than its final size.
        m_badge->scale = Curve::elasticOut(kBadgeElasticPeriod).transform(value);
        m_badge->update();
    });
}

QAbstractButton* CreateRoomCreatedView::buildActionButton(const QString& text, PartyGlyph glyph)
{
    const QColor colour = m_style.secondaryButton.color;
    // The icon callback ignores the colour handed to it and paints with the captured label colour,
    // so icon and text match.
    return new PartySheetButton(text,
        { .label = m_style.secondaryButton,
            .fill = m_style.card,
            .border = m_style.cardBorder,
            .height = 50,
            .radius = 14,
            .icon
            = [colour, glyph](QPainter& p, const QRectF& r, const QColor&) { paintPartyGlyph(p, r, glyph, colour); } },
        this);
}

void CreateRoomCreatedView::showRoom(const QString& groupName, const QString& code)
{
    m_badge->letter = RoomBrowserController::initialOf(groupName);
    // The letter is a plain field, so the repaint must be asked for; the labels below repaint on
    // setText().
    m_badge->update();
    m_name->setText(groupName);
    m_code->setText(code);
}

void CreateRoomCreatedView::celebrate()
{
    // Set to zero right away, so the badge is not seen at full size before the animation's first
    // step.
    m_badge->scale = 0;
    m_success->forward(0.0);
}

QString CreateRoomCreatedView::shownCode() const
{
    return m_code->text();
}

QString CreateRoomCreatedView::shownName() const
{
    return m_name->text();
}

bool CreateRoomCreatedView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_code && event->type() == QEvent::MouseButtonRelease) {
        emit copyCodeRequested();
        // The release is used up here and does not reach the label.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
