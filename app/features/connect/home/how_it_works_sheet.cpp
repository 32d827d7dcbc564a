/*
 * Builds a static sheet: a header with a close button, then four steps stacked in the frame's
 * column. Each step comes from howItWorksStep(), which takes the icon as a paint function, so
 * Material icons and the tab's own glyphs fit the same row. Nothing is updated after construction.
 */
#include "app/features/connect/home/how_it_works_sheet.h"

#include "app/core/design/styled_text.h"
#include "app/features/connect/home/connect_circle_button.h"
#include "app/features/connect/home/connect_glyphs.h"
#include "app/features/connect/home/connect_home_style.h"
#include "app/features/connect/home/connect_tile.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

using StepIcon = std::function<void(QPainter&, const QRectF&, const QColor&)>;

// One step: an icon in a rounded square, a title and a text.
QWidget* howItWorksStep(const QString& title, const QString& text, StepIcon icon, QWidget* parent)
{
    const ConnectHomeStyle& s = ConnectHomeStyle::standard();
    auto* step = new QWidget(parent);
    auto* row = new QHBoxLayout(step);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    // The step's icon in a rounded square of faint accent.
    auto* tile = new ConnectTile(44, s.stepTile,
        [icon = std::move(icon), colour = s.stepIcon](QPainter& p, const QRectF& square) {
            // An inset of 11 on each side leaves a 22x22 box for the icon in the 44 tile. The
            // colour is passed along because the tile's painter arrives with no pen and the tile's
            // fill as its brush.
            icon(p, square.adjusted(11, 11, -11, -11), colour);
        },
        step);
    // Top alignment keeps the tile beside the title when the text wraps over several lines.
    row->addWidget(tile, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new StyledText(title, s.optionTitle, step));
    auto* body = new StyledText(text, s.optionSubtitle.withColor(s.optionSubtitle.color), step);
    body->setWordWrap(true);
    texts->addWidget(body);
    // The stretch gives the texts all the width the tile leaves, which is the width the body wraps
    // to.
    row->addLayout(texts, 1);
    return step;
}

// Adapts a Material icon to the StepIcon signature; the icon is captured by value, as the function
// is called long after this one has returned.
StepIcon materialStep(MaterialIcon icon)
{
    return [icon](QPainter& p, const QRectF& area, const QColor& color) { MaterialIcons::paint(p, area, icon, color); };
}

} // namespace

// The sheet has no handle, so the frame's top margin is 20 instead of 28. Height share and width
// are not given and keep the defaults of Look, 0.9 and 480.
HowItWorksSheet::HowItWorksSheet(QWidget* parent)
    : ConnectSheetFrame({ .panel = ConnectHomeStyle::standard().frostedPanel,
                            .barrier = ConnectHomeStyle::standard().sheetBarrier,
                            .handle = false },
        parent)
{
    const ConnectHomeStyle& s = ConnectHomeStyle::standard();
    column()->setSpacing(18);
    auto* header = new QHBoxLayout;
    // The stretch on the title pushes the close button to the right edge.
    header->addWidget(new StyledText(QStringLiteral("How it works"), s.sheetTitle.withSize(22), this), 1);
    auto* closeButton = new ConnectCircleButton(
        34,
        [](QPainter& p, const QRectF& area) {
            MaterialIcons::paint(p, area, MaterialIcon::close, ConnectHomeStyle::standard().buttonLabel.color);
        },
        [this] { close(this); }, this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    // The button shows only a painted cross, so a screen reader needs this name.
    closeButton->setAccessibleName(QStringLiteral("Close"));
    header->addWidget(closeButton);
    column()->addLayout(header);
    column()->addWidget(howItWorksStep(
        QStringLiteral("Choose your match mode"),
        QStringLiteral("Pick Meet People for one-on-one conversations, or Bible Study for a group session."),
        [](QPainter& p, const QRectF& area, const QColor& color) {
            // This glyph comes from the tab's own set, which materialStep() cannot paint, hence a
            // function of its own.
            paintConnectGlyph(p, area, ConnectGlyph::tune, color);
        },
        this));
    column()->addWidget(howItWorksStep(QStringLiteral("Solo or with friends"),
        QStringLiteral("Queue up by yourself, or create a party and invite friends to queue together."),
        materialStep(MaterialIcon::people_outline), this));
    column()->addWidget(howItWorksStep(QStringLiteral("Get matched"),
        QStringLiteral("Our algorithm thoughtfully finds someone to match you with based on your preferences."),
        materialStep(MaterialIcon::auto_awesome), this));
    column()->addWidget(howItWorksStep(QStringLiteral("Rapid video introductions"),
        QStringLiteral("Jump into a 2-minute video call. If the conversation is going well, you can extend it."),
        materialStep(MaterialIcon::videocam), this));
    column()->addSpacing(8);
}

// Makes a new sheet on each call, so nothing carries over from an earlier showing, and finishes
// when the frame's show() does.
QCoro::Task<> HowItWorksSheet::show(QWidget* context)
{
    co_await ConnectSheetFrame::show(context, new HowItWorksSheet, QStringLiteral("how_it_works_sheet"));
}
