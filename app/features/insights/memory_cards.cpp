/*
 * Draws the pieces of the memories page: the card of one memory, the header of the possible
 * memories, a round badge and a fade for showing or hiding a widget. The widgets hold no memory
 * state of their own; they are built from values passed in and report taps through callbacks, so a
 * change of feedback or expansion shows once they are built anew. Colours are fetched from the
 * style at each paint. The header and the fade run on animation controllers owned by the widget
 * they animate.
 */
#include "app/features/insights/memory_cards.h"

#include "app/core/design/styled_text.h"
#include "app/features/insights/insights_style.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// One of a card's three buttons: an icon and a label, neutral or (kept) green.
class MemoryActionButton : public QAbstractButton {
public:
    MemoryActionButton(MaterialIcon icon, const QString& label, bool active, QWidget* parent)
        : QAbstractButton(parent)
        , m_icon(icon)
        , m_active(active)
    {
        setText(label);
        setFixedHeight(36);
        // An active button keeps the plain arrow, since MemoryCard connects no click to it.
        setCursor(active ? Qt::ArrowCursor : Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return { 90, 36 }; }
    QSize minimumSizeHint() const override { return { 60, 36 }; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const InsightsStyle& s = InsightsStyle::standard();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor ink = m_active ? s.kept : s.waiting.color;
        p.setPen(QPen(m_active ? s.keptBorder : s.neutralBorder, 1));
        p.setBrush(m_active ? s.keptFill : s.neutralFill);
        // A 1 px pen is centred on the outline, so the half pixel inset keeps the whole border
        // inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        const QFont font = s.chip.font();
        const int textWidth = QFontMetrics(font).horizontalAdvance(text());
        const double iconSize = 15;
        const double total = iconSize + 5 + textWidth;
        // Icon, 5 px gap and label are centred as one group: at width 100 with a 40 px label the
        // total is 60, so the icon starts at 20 and the label at 40. A label too wide for the
        // button would give a negative start; the group then begins at 4 and its end is what runs
        // out of room.
        const double left = std::max(4.0, (width() - total) / 2);
        MaterialIcons::paint(p, QRectF(left, (height() - iconSize) / 2, iconSize, iconSize), m_icon, ink);
        p.setFont(font);
        p.setPen(ink);
        p.drawText(QRectF(left + iconSize + 5, 0, width() - left - iconSize - 5, height()),
            Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    MaterialIcon m_icon;
    bool m_active;
};

// The small chip of a memory's entity.
class MemoryEntityChip : public QWidget {
public:
    MemoryEntityChip(const QString& text, QWidget* parent)
        : QWidget(parent)
        , m_text(text)
    {
        const QFontMetrics metrics(InsightsStyle::standard().chip.font());
        // The size is fixed once from the label: 8 px of room on either side and 3 above and
        // below.
        setFixedSize(metrics.horizontalAdvance(m_text) + 16, metrics.height() + 6);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const InsightsStyle& s = InsightsStyle::standard();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(s.chipFill);
        // A radius of half the height makes the ends full half circles.
        p.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
        p.setFont(s.chip.font());
        p.setPen(s.chip.color);
        p.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

} // namespace

// Builds the whole card once from the item and the feedback given so far. onFeedback must hold a
// callable, as the buttons call it without a check.
MemoryCard::MemoryCard(
    const MemoryItem& item, const QString& localFeedback, std::function<void(QString)> onFeedback, QWidget* parent)
    : QWidget(parent)
{
    const InsightsStyle& s = InsightsStyle::standard();
    setObjectName(QStringLiteral("memoryCard"));
    setProperty("canonicalKey", item.canonicalKey);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);
    auto* summary = new StyledText(item.summaryText, s.body, this);
    summary->setWordWrap(true);
    column->addWidget(summary);
    const QString ago = item.relativeTime();
    // The row is left out when it would hold nothing, so that the column's spacing isn't spent on
    // an empty line.
    if (!item.entityLabel.isEmpty() || !ago.isEmpty()) {
        auto* meta = new QHBoxLayout;
        if (!item.entityLabel.isEmpty())
            meta->addWidget(new MemoryEntityChip(item.entityLabel, this));
        // The stretch is added even without a chip, which keeps the time at the right edge.
        meta->addStretch(1);
        if (!ago.isEmpty())
            meta->addWidget(new StyledText(ago, s.small, this));
        column->addLayout(meta);
    }
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    const bool kept = localFeedback == QLatin1String("keep");
    // Captures by reference because it is used only within this constructor. The click handler
    // outlives it and therefore copies the callback and the feedback word.
    const auto add
        = [&](MaterialIcon icon, const QString& label, const char* name, const QString& feedback, bool active) {
              auto* button = new MemoryActionButton(icon, label, active, this);
              button->setObjectName(QString::fromLatin1(name));
              if (!active)
                  connect(button, &QAbstractButton::clicked, this, [onFeedback, feedback] { onFeedback(feedback); });
              buttons->addWidget(button, 1);
          };
    // Only Keep can be active. The other two stay tappable after a keep, so the user can still
    // change to reject or hide.
    add(MaterialIcon::check, kept ? QStringLiteral("Kept") : QStringLiteral("Keep"), "keepButton",
        QStringLiteral("keep"), kept);
    add(MaterialIcon::close, QStringLiteral("Not accurate"), "rejectButton", QStringLiteral("reject"), false);
    add(MaterialIcon::visibility_off, QStringLiteral("Hide"), "hideButton", QStringLiteral("hide"), false);
    column->addLayout(buttons);
}

void MemoryCard::paintEvent(QPaintEvent*)
{
    const InsightsStyle& s = InsightsStyle::standard();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(s.cardBorder, 1));
    p.setBrush(s.cardFill);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

// A header shows one fixed state: m_expanded isn't changed after construction. The turn is
// therefore played by a newly built header, when turnNow says that the section has just been
// opened or closed.
PossibleMemoriesHeader::PossibleMemoriesHeader(
    int count, bool expanded, bool turnNow, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent)
    , m_onTap(std::move(onTap))
    , m_expanded(expanded)
    , m_badge(QString::number(count) + QStringLiteral(" more"))
{
    setObjectName(QStringLiteral("possibleHeader"));
    setFixedHeight(44);
    setCursor(Qt::PointingHandCursor);
    m_turn = new AnimationController(InsightsStyle::standard().chevronTurnMs, this);
    // The value 1.0 is the end of the turn, so without turnNow the chevron is simply drawn at
    // rest.
    m_turn->setValue(1.0);
    connect(m_turn, &AnimationController::valueChanged, this, [this] { update(); });
    if (turnNow)
        m_turn->forward(0.0);
}

void PossibleMemoriesHeader::paintEvent(QPaintEvent*)
{
    const InsightsStyle& s = InsightsStyle::standard();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QString title = QStringLiteral("Possible memories");
    p.setFont(s.cardTitle.font());
    p.setPen(s.cardTitle.color);
    const int titleWidth = QFontMetrics(s.cardTitle.font()).horizontalAdvance(title);
    p.drawText(QRectF(0, 0, titleWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, title);
    const QFontMetrics badgeMetrics(s.chip.font());
    // The badge follows the measured title: a title 150 px wide puts it at x 160, as wide as its
    // text plus 8 px on either side.
    const QRectF badge(titleWidth + 10, (height() - 22) / 2.0, badgeMetrics.horizontalAdvance(m_badge) + 16, 22);
    p.setPen(Qt::NoPen);
    p.setBrush(s.badgeFill);
    p.drawRoundedRect(badge, 11, 11);
    p.setFont(s.chip.font());
    p.setPen(s.accent);
    p.drawText(badge, Qt::AlignCenter, m_badge);
    // Down when closed, up when open; the half turn runs from the other end.
    const double from = m_expanded ? 0.0 : 180.0;
    const double to = m_expanded ? 180.0 : 0.0;
    // A quarter of the way through, an opening header is at 45 degrees and a closing one at 180 -
    // 45 = 135.
    const double angle = from + (to - from) * m_turn->value();
    // Moves the origin to the chevron's centre so that it turns about itself; half its 24 px size
    // leaves 2 px to the right edge. The painter stays moved and turned, so anything drawn in
    // widget coordinates has to come before this.
    p.translate(width() - 14, height() / 2.0);
    p.rotate(angle);
    MaterialIcons::paint(p, QRectF(-12, -12, 24, 24), MaterialIcon::expand_more, s.iconMuted);
}

void PossibleMemoriesHeader::mouseReleaseEvent(QMouseEvent* event)
{
    // The press grabs the mouse, so the release arrives here even after the pointer has left the
    // row; such a tap is dropped.
    if (rect().contains(event->position().toPoint()) && m_onTap)
        m_onTap();
}

MemorySparkleBadge::MemorySparkleBadge(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(72, 72);
}

void MemorySparkleBadge::paintEvent(QPaintEvent*)
{
    const InsightsStyle& s = InsightsStyle::standard();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(s.badgeFill);
    p.drawEllipse(rect());
    // Insets of 20 px leave a 32 px icon in the middle of the 72 px circle.
    MaterialIcons::paint(p, QRectF(rect()).adjusted(20, 20, -20, -20), MaterialIcon::auto_awesome, s.accent);
}

// Starts the fade and returns at once; the animation belongs to the widget and ends with it.
void fadePossibleMemories(QWidget* widget, bool in, int durationMs)
{
    auto* fade = new QGraphicsOpacityEffect(widget);
    // The starting opacity is set before show(), so a widget fading in doesn't flash up fully
    // drawn first.
    fade->setOpacity(in ? 0.0 : 1.0);
    widget->setGraphicsEffect(fade);
    widget->show();
    auto* animation = new AnimationController(durationMs, widget);
    // With the effect as context, the connection ends when the effect is deleted, so the handler
    // can't reach a dead object. At t = 0.25 a fade in has opacity 0.25 and a fade out 0.75.
    QObject::connect(animation, &AnimationController::valueChanged, fade,
        [fade, in](double t) { fade->setOpacity(in ? t : 1.0 - t); });
    QObject::connect(
        animation, &AnimationController::statusChanged, widget, [widget, in](AnimationController::Status status) {
            if (status != AnimationController::Status::completed)
                return;
            // This deletes the effect, after which the widget paints directly again. A fade out
            // hides the widget only now, as hiding it earlier would cut the fade short.
            widget->setGraphicsEffect(nullptr);
            if (!in)
                widget->hide();
        });
    animation->forward();
}
