/*
 * Lays out a centred prompt from one Content value: a painted glyph disc, a title, a body text and
 * two buttons. The constructor does all the work, and the view has no way to change its content
 * later, so a different prompt needs a new view. Button presses go directly to the callbacks taken
 * from the content.
 */
#include "app/features/connect/waiting_prompt_view.h"

#include "app/features/connect/matchmaking_waiting_style.h"
#include "app/features/connect/waiting_buttons.h"
#include "packages/design_system/foundation/material_icons.h"
#include "packages/design_system/foundation/plain_label.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// The glyph in its tinted disc.
class PromptGlyphDisc : public QWidget {
public:
    PromptGlyphDisc(WaitingPromptView::Glyph glyph, const QColor& tint, int diameter, QWidget* parent)
        : QWidget(parent)
        , m_glyph(glyph)
        , m_tint(tint)
    {
        setFixedSize(diameter, diameter);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = m_tint;
        // Only the copy is made translucent; the glyph is drawn in the full tint on top.
        fill.setAlphaF(0.15);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(rect());
        // The glyph's square is 45% of the disc: a 100 px disc gives a 45 px square that starts
        // 27.5 px in from each edge.
        const double side = width() * 0.45;
        const QRectF glyph(QRectF(rect()).center() - QPointF(side / 2, side / 2), QSizeF(side, side));
        switch (m_glyph) {
        case WaitingPromptView::Glyph::wifiOff:
            MaterialIcons::paint(painter, glyph, MaterialIcon::wifi_off, m_tint);
            return;
        case WaitingPromptView::Glyph::hourglass: {
            // Two glass bulbs meeting at the waist, sand settled in the lower one.
            painter.setPen(QPen(m_tint, side * 0.09, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
            // The glass is inset by 20% of the side and the two end bars by 10%, so the bars
            // overhang the glass on both sides.
            const double x0 = glyph.left() + side * 0.2;
            const double x1 = glyph.right() - side * 0.2;
            const double cx = glyph.center().x();
            const double cy = glyph.center().y();
            painter.drawLine(
                QPointF(glyph.left() + side * 0.1, glyph.top()), QPointF(glyph.right() - side * 0.1, glyph.top()));
            painter.drawLine(QPointF(glyph.left() + side * 0.1, glyph.bottom()),
                QPointF(glyph.right() - side * 0.1, glyph.bottom()));
            // Two open strokes, left and right, each run from the top in to the waist and out to
            // the bottom. The bars drawn before close the shape at both ends.
            QPainterPath glass;
            glass.moveTo(x0, glyph.top());
            glass.lineTo(cx, cy);
            glass.lineTo(x0, glyph.bottom());
            glass.moveTo(x1, glyph.top());
            glass.lineTo(cx, cy);
            glass.lineTo(x1, glyph.bottom());
            painter.drawPath(glass);
            QPainterPath sand;
            // The sand's tip lies a fifth of the side below the waist, and its base is pulled in
            // from the corners so that it stays clear of the outline.
            sand.moveTo(cx, cy + side * 0.2);
            sand.lineTo(x1 - side * 0.08, glyph.bottom() - side * 0.06);
            sand.lineTo(x0 + side * 0.08, glyph.bottom() - side * 0.06);
            sand.closeSubpath();
            painter.setPen(Qt::NoPen);
            painter.setBrush(m_tint);
            painter.drawPath(sand);
            return;
        }
        case WaitingPromptView::Glyph::question: {
            QFont font = MatchmakingWaitingStyle::current().headline.font();
            // The pixel size is cut to a whole number: a side of 45 gives 54. That is taller than
            // the glyph's square, so the text is centred in the whole disc instead.
            font.setPixelSize(static_cast<int>(side * 1.2));
            painter.setFont(font);
            painter.setPen(m_tint);
            painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("?"));
            return;
        }
        }
    }

private:
    WaitingPromptView::Glyph m_glyph;
    QColor m_tint;
};

// Centres and wraps the label as well as colouring it, so a long title or body grows downwards
// within the column's fixed width.
void promptLabelStyle(QLabel* label, const TextStyle& text)
{
    label->setFont(text.font());
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, text.color);
    label->setPalette(colours);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
}

} // namespace

// The content is taken by value, so its callbacks can be moved into the buttons without emptying
// the caller's own copy, unless the caller moved it in.
WaitingPromptView::WaitingPromptView(Content content, QWidget* parent)
    : QWidget(parent)
{
    const MatchmakingWaitingStyle style = MatchmakingWaitingStyle::current();
    auto* disc = new PromptGlyphDisc(content.glyph, content.alarm ? style.alarm : style.brand, style.promptDisc, this);
    m_title = plainLabel(content.title, this);
    m_title->setObjectName(QStringLiteral("promptTitle"));
    promptLabelStyle(m_title, style.headline);
    m_body = plainLabel(content.body, this);
    m_body->setObjectName(QStringLiteral("promptBody"));
    promptLabelStyle(m_body, style.detail);
    m_primary = new WaitingGradientButton(
        content.primary, std::move(content.onPrimary), style.gradientButton, style.brand, style.brandLight, this);
    m_primary->setObjectName(QStringLiteral("promptPrimary"));
    m_secondary = new FilledButton(content.secondary, std::move(content.onSecondary), style.textButton, this);
    m_secondary->setObjectName(QStringLiteral("promptSecondary"));

    // The labels, buttons and disc start as children of the view, and adding them to this column's
    // layout makes them children of the column. The buttons are added without an alignment, which
    // lets them fill its width.
    auto* column = new QWidget(this);
    column->setFixedWidth(style.columnWidth);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // This stretch and the one at the end share the spare height equally, which centres the
    // content vertically.
    layout->addStretch();
    layout->addWidget(disc, 0, Qt::AlignHCenter);
    layout->addSpacing(24);
    layout->addWidget(m_title);
    layout->addSpacing(style.spacing);
    layout->addWidget(m_body);
    layout->addSpacing(36);
    layout->addWidget(m_primary);
    layout->addSpacing(style.buttonGap);
    layout->addWidget(m_secondary);
    layout->addStretch();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(style.pagePadding);
    // Only a horizontal alignment is given, so the column still gets the full height that its two
    // stretches need.
    outer->addWidget(column, 0, Qt::AlignHCenter);
}
