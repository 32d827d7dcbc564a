/*
 * Builds a small sheet with two choices about a clip and reports the chosen one through a single
 * callback. The rows are push buttons that paint themselves, and the sheet paints the panel and
 * handle behind them. It neither closes itself nor changes the feed; both are up to the callback.
 */
#include "app/features/reels/reels_clip_menu.h"

#include "app/features/reels/reels_style.h"

#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A row of the clip's menu: a title over a smaller line.
class ReelsMenuRow : public QPushButton {
public:
    ReelsMenuRow(const QString& title, const QString& subtitle, QWidget* parent)
        : QPushButton(parent)
        , m_subtitle(subtitle)
    {
        // The title is kept as the button's own text, which paintEvent() reads back through
        // text().
        setText(title);
        setAccessibleName(title);
        // Fits the two text bands drawn below: 10 + 24 + 20 = 54, which leaves 10 under the second
        // line.
        setFixedHeight(64);
        setCursor(Qt::PointingHandCursor);
        setFlat(true);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ReelsStyle& look = ReelsStyle::current();
        QPainter p(this);
        if (underMouse())
            p.fillRect(rect(), look.chip);
        // Leaves 24 points on each side; longer text, such as a long creator name, is elided to
        // this width.
        const int textWidth = width() - 48;
        p.setFont(look.rowTitle.font());
        p.setPen(look.rowTitle.color);
        p.drawText(QRect(24, 10, textWidth, 24), Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(p.font()).elidedText(text(), Qt::ElideRight, textWidth));
        p.setFont(look.rowText.font());
        p.setPen(look.rowText.color);
        p.drawText(QRect(24, 34, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(p.font()).elidedText(m_subtitle, Qt::ElideRight, textWidth));
    }

private:
    QString m_subtitle;
};

} // namespace

// Both rows keep their own copy of picked. It must not be empty, as calling an empty std::function
// throws.
ReelsClipMenu::ReelsClipMenu(const QString& creatorName, std::function<void(bool hideCreator)> picked, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 24, 0, 24);
    column->setSpacing(0);
    auto* notInterested
        = new ReelsMenuRow(QStringLiteral("Not Interested"), QStringLiteral("See fewer clips like this"), this);
    auto* hide = new ReelsMenuRow(
        QStringLiteral("Hide This Creator"), QStringLiteral("Stop seeing clips from @") + creatorName, this);
    column->addWidget(notInterested);
    column->addWidget(hide);
    // Queued, so picked runs from the event loop after the click has been fully handled, and it
    // may then delete this menu. If the menu goes first, the pending call is dropped.
    connect(
        notInterested, &QPushButton::clicked, this, [picked] { picked(false); }, Qt::QueuedConnection);
    connect(
        hide, &QPushButton::clicked, this, [picked] { picked(true); }, Qt::QueuedConnection);
}

void ReelsClipMenu::paintEvent(QPaintEvent*)
{
    const ReelsStyle& look = ReelsStyle::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Rounded at the top only: the bottom corners run past the edge.
    QPainterPath sheet;
    // The overhang must not be less than the corner radius, here 20 for both, or the bottom
    // corners would start to curve in view.
    sheet.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, 20), 20, 20);
    p.fillPath(sheet, look.sheet);
    p.setPen(Qt::NoPen);
    p.setBrush(look.faint);
    p.drawRoundedRect(QRectF(width() / 2.0 - 20, 8, 40, 4), 2, 2);
}
