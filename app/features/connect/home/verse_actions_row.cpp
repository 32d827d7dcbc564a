/*
 * Paints a verse's feedback icons and its link, and turns taps into calls. There are no child
 * widgets: linkRect, crossRect and heartRect compute the places from right to left, and both
 * painting and hit testing use them, so what is drawn and what reacts stay aligned. The verse is
 * read afresh on each paint, and its changed signal triggers a repaint.
 */
#include "app/features/connect/home/verse_actions_row.h"

#include "app/features/connect/home/connect_glyphs.h"
#include "app/features/connect/home/connect_home_style.h"
#include "app/features/connect/home/connect_verse.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kVerseIcon = 18;
constexpr int kVerseGap = 10;

QString whyThisVerse()
{
    return QStringLiteral("Why this verse?");
}

} // namespace

VerseActionsRow::VerseActionsRow(ConnectVerse* verse, std::function<void()> onWhyThisVerse, QWidget* parent)
    : QWidget(parent)
    , m_verse(verse)
    , m_onWhyThisVerse(std::move(onWhyThisVerse))
{
    setObjectName(QStringLiteral("verseActions"));
    setCursor(Qt::PointingHandCursor);
    connect(m_verse, &ConnectVerse::changed, this, qOverload<>(&QWidget::update));
}

bool VerseActionsRow::showsFeedbackIcons() const
{
    // Feedback needs a verse id; without one the icons are neither painted nor tappable, though
    // their width stays reserved in sizeHint.
    return m_verse->verse().verseId.has_value();
}

QSize VerseActionsRow::sizeHint() const
{
    const QFontMetrics metrics(ConnectHomeStyle::standard().verseLink.font());
    // For a link text 100 wide this gives 100 + 56 + 4 = 160. The link then starts at 58, the
    // cross at 30 and the heart at 2.
    return { metrics.horizontalAdvance(whyThisVerse()) + 2 * (kVerseIcon + kVerseGap) + 4, kVerseIcon + 6 };
}

QRect VerseActionsRow::linkRect() const
{
    const QFontMetrics metrics(ConnectHomeStyle::standard().verseLink.font());
    // Must measure the same font as sizeHint, or the icons placed from this edge would shift.
    const int linkWidth = metrics.horizontalAdvance(whyThisVerse()) + 2;
    return { width() - linkWidth, 0, linkWidth, height() };
}

QRect VerseActionsRow::crossRect() const
{
    return { linkRect().left() - kVerseGap - kVerseIcon, (height() - kVerseIcon) / 2, kVerseIcon, kVerseIcon };
}

QRect VerseActionsRow::heartRect() const
{
    return crossRect().translated(-(kVerseIcon + kVerseGap), 0);
}

void VerseActionsRow::paintEvent(QPaintEvent*)
{
    const ConnectHomeStyle& s = ConnectHomeStyle::standard();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The icons stay as they are whatever was tapped: each tap sends its feedback again.
    if (showsFeedbackIcons()) {
        paintConnectGlyph(p, heartRect(), ConnectGlyph::heartOutline, s.verseIcon);
        // The cross is drawn 2 px smaller on each side than its rectangle, while taps still use
        // the full one.
        paintConnectGlyph(p, crossRect().adjusted(2, 2, -2, -2), ConnectGlyph::cross, s.verseIcon);
    }
    QFont link = s.verseLink.font();
    link.setUnderline(true);
    p.setFont(link);
    p.setPen(s.verseLink.color);
    p.drawText(linkRect(), Qt::AlignRight | Qt::AlignVCenter, whyThisVerse());
}

void VerseActionsRow::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // The link is tested first and takes the full height of the row. The icons' 4 px of slack fits
    // in the 10 px gaps, so no two targets overlap.
    if (linkRect().contains(at)) {
        if (m_onWhyThisVerse)
            m_onWhyThisVerse();
        return;
    }
    if (!showsFeedbackIcons())
        return;
    // A little slack around the small icons.
    if (heartRect().adjusted(-4, -4, 4, 4).contains(at))
        m_verse->onVerseFeedback(QStringLiteral("helpful"));
    else if (crossRect().adjusted(-4, -4, 4, 4).contains(at))
        m_verse->onVerseFeedback(QStringLiteral("not_for_me"));
}
