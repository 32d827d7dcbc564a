/*
 * Draws the two previews of a found match: the solo one, painted by hand over a blurred photo, and
 * the group one, built from labels and buttons in a column that shrinks to fit. Both start an
 * entrance animation when constructed and take their figures from the controller in refresh(),
 * which has to be called again when those figures change. In the solo view the photo is painted by
 * the view itself and everything above it by a transparent layer, so that a peep video can be
 * slipped between the two.
 */
#include "app/features/connect/match_preview_views.h"

#include "app/features/connect/match_preview_painters.h"
#include "app/features/connect/matchmaking_waiting_controller.h"
#include "app/features/connect/matchmaking_waiting_style.h"
#include "app/features/connect/preview_entrance_effect.h"
#include "app/widgets/network_image_loader.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/foundation/curves.h"
#include "packages/design_system/foundation/image_blur.h"
#include "packages/design_system/foundation/plain_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr qint64 kPreviewEntranceMs = 800;
// Drives the painted border and glow only; the seconds in the chip come from the controller.
constexpr qint64 kCountdownMs = 20'000;
constexpr double kPhotoSigma = 25.0;
// The group preview's column at full size: the disc, the buttons and the gaps down it (under the
// title, the disc, the size and the kind); how far it may shrink, and the air kept around it.
constexpr int kGroupDisc = 120;
constexpr int kGroupButton = 72;
// One entry for each gap() call in the GroupPreviewView constructor, in the same order.
// fitHeight() indexes this array by spacer, so a fifth spacer without a fifth entry would read
// past its end.
constexpr std::array<int, 4> kGroupGaps = { 28, 24, 6, 40 };
constexpr double kGroupMinScale = 0.4;
// The buttons stop shrinking earlier than the rest: 72 px × 0.75 leaves them at least 54 px wide.
constexpr double kGroupButtonMinScale = 0.75;
constexpr int kGroupAir = 8;

// The entrance of both previews: opacity eased in over the first 30 %, scale elastic over 60 %.
double entranceOpacity(double t)
{
    // 30 % of the 800 ms entrance is 240 ms, so the view is opaque well before the scale settles
    // at 480 ms.
    return intervalCurve(0.0, 0.3, Curve::cubic(0.42, 0.0, 1.0, 1.0), t);
}

double entranceScale(double t)
{
    // An elastic curve overshoots, so the result can pass 1 for a moment before it settles.
    return intervalCurve(0.0, 0.6, Curve::elasticOut(0.4), t);
}

QFont previewFont(const TextStyle& text)
{
    return text.font();
}

// A layer that paints what its owner draws, above its owner's other children; clicks go through.
class PreviewPaintLayer : public QWidget {
public:
    PreviewPaintLayer(std::function<void(QPainter&)> paint, QWidget* parent)
        : QWidget(parent)
        , m_paint(std::move(paint))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Without a background of its own the layer leaves the photo or the video beneath it
        // visible.
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The callback gets a painter with antialiasing on and the layer's own coordinates. The
        // solo view keeps the layer at its own rect(), so both share one coordinate system.
        m_paint(painter);
    }

private:
    std::function<void(QPainter&)> m_paint;
};

void previewLabelStyle(QLabel* label, const TextStyle& text)
{
    label->setFont(text.font());
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, text.color);
    label->setPalette(colours);
    label->setAlignment(Qt::AlignCenter);
}

} // namespace

// Fetches the photo and keeps a small blurred copy; cover() scales it up when it is needed. ready
// runs only after a usable image has arrived, so with an empty address or a failed load the caller
// goes on showing what it had. The callback captures this, so the object must still be alive when
// it runs; the solo view passes itself as the context.
void BlurredMatchPhoto::load(const QString& address, double sigma, QObject* context, std::function<void()> ready)
{
    if (address.isEmpty())
        return;
    NetworkImageLoader::instance().load(address, context, [this, sigma, ready = std::move(ready)](const QImage& image) {
        if (image.isNull())
            return;
        // Blurring at a quarter of the size with a quarter of the sigma looks much the same once
        // scaled up, for a sixteenth of the pixels: an 800 × 600 photo becomes 200 × 150, and
        // sigma 25 becomes 6.25. Sigma therefore counts pixels of the source image, not of the
        // view.
        QImage small = image.scaled(image.size() / 4, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                           .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // A side so short that its quarter rounds to 0 yields a null image.
        if (small.isNull())
            return;
        ImageBlur::gaussian(small, sigma / 4);
        m_blurred = small;
        // cover() compares sizes only, so the old pixmap must go or a new photo of the same view
        // size would not show. This has to happen before ready(), which asks for the repaint.
        m_cover = QPixmap();
        ready();
    });
}

// Returns the blurred photo filling size, rebuilt only when the size changes or a new photo has
// come in. The reference is to the cached member, so a later call with another size changes what
// it shows.
const QPixmap& BlurredMatchPhoto::cover(const QSize& size)
{
    if (m_blurred.isNull() || m_cover.size() == size)
        return m_cover;
    // Expanding makes both sides at least as long as asked, and the surplus is cut equally from
    // both ends. A 200 × 150 copy for a 400 × 600 view becomes 800 × 600, and the crop starts at x
    // = (800 − 400) / 2 = 200.
    const QImage scaled = m_blurred.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QRect crop(QPoint((scaled.width() - size.width()) / 2, (scaled.height() - size.height()) / 2), size);
    m_cover = QPixmap::fromImage(scaled.copy(crop));
    return m_cover;
}

// Builds the card row and the overlay, then starts both animations and the photo load. The
// controller is held by reference and must outlive the view. The Peep card's badge and enabled
// state are read once here; refresh() leaves them alone.
SoloPreviewView::SoloPreviewView(MatchmakingWaitingController& controller, Actions actions, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_entrance(new AnimationController(kPreviewEntranceMs, this))
    , m_countdown(new AnimationController(kCountdownMs, this))
{
    const MatchmakingWaitingStyle style = MatchmakingWaitingStyle::current();
    const MatchmakingWaitingOptions& options = controller.options();
    m_intent = MatchPreviewTexts::intentInfo(options.interests && !options.interests->isEmpty()
            ? std::optional<QString>(options.interests->first())
            : std::nullopt);

    const PreviewCardButton::Style card { .card = style.white,
        .shadow = style.cardShadow,
        .label = style.cardLabel.color,
        .font = style.cardLabel.font(),
        .badge = style.urgent,
        .badgeRim = style.white,
        .badgeText = style.white,
        .badgeFont = style.previewChip.font() };
    const PreviewCardIcon::Colors icons { .arrow = style.skipGrey,
        .arrowLight = style.skipGreyLight,
        .viewfinder = style.deepMagenta,
        .check = style.accept,
        .checkMark = style.white };
    m_cards = new QWidget(this);
    auto* row = new QHBoxLayout(m_cards);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    m_skip = new PreviewCardButton(
        PreviewCardIcon::Kind::skipArrow, icons, QStringLiteral("Skip"), std::move(actions.skip), card, {}, m_cards);
    // Whether a peep callback was given has to be read before actions.peep is moved into the
    // button below.
    const MatchPreviewTexts::PeepCard peep = MatchPreviewTexts::peepCard(
        controller.peepsRemaining(), controller.isPartyMatch(), static_cast<bool>(actions.peep));
    m_peep = new PreviewCardButton(PreviewCardIcon::Kind::peepViewfinder, icons, QStringLiteral("Peep"),
        std::move(actions.peep), card, { .background = style.peepCard, .badge = peep.badge, .enabled = peep.enabled },
        m_cards);
    m_accept = new PreviewCardButton(PreviewCardIcon::Kind::acceptCheck, icons, QStringLiteral("Accept"),
        std::move(actions.accept), card, {}, m_cards);
    m_skip->setObjectName(QStringLiteral("previewSkip"));
    m_peep->setObjectName(QStringLiteral("previewPeep"));
    m_accept->setObjectName(QStringLiteral("previewAccept"));
    for (PreviewCardButton* button : { m_skip, m_peep, m_accept })
        row->addWidget(button, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 0, 16, 24);
    // The stretch pushes the cards to the bottom edge; paintBottomPills() stacks its pills upward
    // from their top.
    layout->addStretch();
    layout->addWidget(m_cards);
    // Above the photo (and a peep video laid over it), below the cards.
    m_overlay = new PreviewPaintLayer([this](QPainter& painter) { paintOverlay(painter); }, this);
    m_overlay->setObjectName(QStringLiteral("previewOverlay"));
    // The overlay was created after the cards and would otherwise lie over them.
    m_cards->raise();

    // Updating the view also redraws the transparent overlay on top of it, so the top row follows
    // the entrance without a connection of its own. The opaque flag has to wait for the end: until
    // then the half-transparent photo blends with what is behind the view.
    connect(m_entrance, &AnimationController::valueChanged, this, [this](double t) {
        // Once faded in, the view covers everything: the frame's glow behind it need not be drawn.
        if (t >= 1.0)
            setAttribute(Qt::WA_OpaquePaintEvent);
        update();
    });
    // The overlay is transparent, so each tick repaints the photo under it too; the pixmap cached
    // by cover() saves scaling it every time.
    connect(m_countdown, &AnimationController::valueChanged, m_overlay, qOverload<>(&QWidget::update));
    m_entrance->forward();
    m_countdown->forward();
    m_photo.load(
        controller.matchData().value(QStringLiteral("imageUrl")).toString(), kPhotoSigma, this, [this] { update(); });
    refresh();
}

SoloPreviewView::~SoloPreviewView()
{
    // This body runs before QWidget's destructor deletes the children, so the video is handed to
    // the view's parent and survives. If another widget has taken the video in the meantime, it is
    // left there.
    if (m_peepVideo && m_peepVideo->parentWidget() == this)
        m_peepVideo->setParent(parentWidget());
}

// Places the peep video over the photo and under the overlay, so the border, name and pills stay
// on top of it. It may be called repeatedly with the same video, which is then only resized and
// restacked. video must not be null.
void SoloPreviewView::holdPeepVideo(QWidget* video)
{
    m_peepVideo = video;
    if (video->parentWidget() != this) {
        // A widget given a new parent is hidden: the video stays as shown as it was.
        const bool shown = !video->isHidden();
        video->setParent(this);
        video->setVisible(shown);
    }
    video->setGeometry(rect());
    // stackUnder() works among siblings, so it has to follow the change of parent.
    video->stackUnder(m_overlay);
}

void SoloPreviewView::resizeEvent(QResizeEvent* event)
{
    // The overlay and the video are in no layout and must be sized by hand; the layout places the
    // cards.
    QWidget::resizeEvent(event);
    m_overlay->setGeometry(rect());
    if (m_peepVideo && m_peepVideo->parentWidget() == this)
        m_peepVideo->setGeometry(rect());
}

void SoloPreviewView::refresh()
{
    const MatchmakingWaitingController& logic = m_controller;
    const QString text = MatchPreviewTexts::partnerDisplayText(logic.matchData());
    // Skips the repaint when nothing shown has changed, so frequent calls cost little. Any further
    // controller value that gets painted must join this comparison, or its changes would not
    // appear.
    if (text == m_displayText && logic.countdownRemaining() == m_secondsLeft
        && logic.partnerAccepted() == m_partnerAccepted)
        return;
    m_displayText = text;
    m_secondsLeft = logic.countdownRemaining();
    m_partnerAccepted = logic.partnerAccepted();
    update();
}

QString SoloPreviewView::chipText() const
{
    if (chipTone() == MatchPreviewTexts::ChipTone::none)
        return {};
    return QStringLiteral("%1s").arg(m_secondsLeft);
}

MatchPreviewTexts::ChipTone SoloPreviewView::chipTone() const
{
    // Works from the seconds stored by the last refresh(), so the chip's text, colour and presence
    // agree within one paint.
    return MatchPreviewTexts::countdownChipTone(m_secondsLeft);
}

QString SoloPreviewView::intentText() const
{
    return m_intent.emoji + QLatin1Char(' ') + m_intent.label;
}

void SoloPreviewView::paintEvent(QPaintEvent*)
{
    const MatchmakingWaitingStyle style = MatchmakingWaitingStyle::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double entrance = entranceOpacity(m_entrance->value());
    // Applies to the veil as well: halfway through the fade its 15 % black counts as 7.5 %.
    painter.setOpacity(entrance);
    if (m_photo.isEmpty()) {
        QLinearGradient placeholder(0, 0, 0, height());
        placeholder.setColorAt(0, style.photoPlaceholderTop);
        placeholder.setColorAt(1, style.photoPlaceholderBottom);
        painter.fillRect(rect(), placeholder);
    } else {
        painter.drawPixmap(0, 0, m_photo.cover(size()));
    }
    QColor veil = style.black;
    veil.setAlphaF(0.15);
    painter.fillRect(rect(), veil);
}

// Paints from back to front: glow, border, top row, bottom pills. Only the top row takes part in
// the entrance; the rest is drawn at full strength from the first frame.
void SoloPreviewView::paintOverlay(QPainter& painter)
{
    const MatchmakingWaitingStyle style = MatchmakingWaitingStyle::current();
    const double entrance = entranceOpacity(m_entrance->value());
    const double countdown = m_countdown->value();
    // The controller's value rises while the time left falls, so 1 − value is the share remaining:
    // at 0.25 the border still covers three quarters of the outline.
    MatchPreviewPainters::paintEdgeGlow(painter, QRectF(rect()), 1.0 - countdown, style.white);
    MatchPreviewPainters::paintCountdownBorder(
        painter, QRectF(rect()), 1.0 - countdown, style.deepMagenta, style.pink, style.pinkAccent);
    paintTopRow(painter, entrance, entranceScale(m_entrance->value()));
    paintBottomPills(painter);
}

// Lays out the name pill and, while seconds remain, the countdown chip as one centred row. The
// name is elided first, because the pill's width and the row's position follow from the text that
// is actually drawn.
void SoloPreviewView::paintTopRow(QPainter& painter, double entrance, double scale)
{
    const MatchmakingWaitingStyle style = MatchmakingWaitingStyle::current();
    constexpr int pillHeight = 40;
    constexpr int chipSide = 40;
    constexpr int gap = 8;
    const bool chip = chipTone() != MatchPreviewTexts::ChipTone::none;
    const QFont nameFont = previewFont(style.previewName);
    const QFontMetricsF metrics(nameFont);
    // Takes off 16 px of margin on each side, the chip with its gap, and 44 px of padding in the
    // pill (32 before the name for the dot, 12 after it). A 400 px view with a chip leaves 400 −
    // 32 − 48 − 44 = 276 px.
    const double room = width() - 32 - (chip ? chipSide + gap : 0) - 44;
    // The 40 px floor keeps the width positive in a very narrow view.
    const QString name = metrics.elidedText(m_displayText, Qt::ElideRight, std::max(40.0, room));
    const double pillWidth = 44 + metrics.horizontalAdvance(name);
    const double rowWidth = pillWidth + (chip ? chipSide + gap : 0);
    const QPointF origin((width() - rowWidth) / 2, 20);

    painter.save();
    painter.setOpacity(entrance);
    const QPointF centre = origin + QPointF(rowWidth / 2, pillHeight / 2.0);
    // Moving the origin to the row's centre and back makes the pill and chip grow together from
    // the middle instead of from the top-left corner.
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-centre);
    const QRectF pill(origin, QSizeF(pillWidth, pillHeight));
    painter.setPen(QPen(style.frostedBorder, 1));
    painter.setBrush(style.frostedPill);
    painter.drawRoundedRect(pill, pillHeight / 2.0, pillHeight / 2.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(style.brand);
    painter.drawEllipse(QPointF(pill.left() + 20, pill.center().y()), 4, 4);
    painter.setFont(nameFont);
    painter.setPen(style.previewName.color);
    painter.drawText(pill.adjusted(32, 0, -12, 0), Qt::AlignVCenter | Qt::AlignLeft, name);
    if (chip) {
        const QRectF disc(pill.right() + gap, origin.y(), chipSide, chipSide);
        QColor fill = chipTone() == MatchPreviewTexts::ChipTone::urgent ? style.urgent : style.frostedPill;
        painter.setPen(QPen(style.frostedBorder, 1));
        painter.setBrush(fill);
        painter.drawEllipse(disc);
        painter.setFont(previewFont(style.previewChip));
        painter.setPen(style.previewChip.color);
        painter.drawText(disc, Qt::AlignCenter, chipText());
    }
    // Undoes the opacity and scale, which would otherwise carry over to the bottom pills drawn
    // with the same painter.
    painter.restore();
}

// Stacks the pills upward from the card row, so the intent stays next to the cards and the
// acceptance appears above it.
void SoloPreviewView::paintBottomPills(QPainter& painter)
{
    const MatchmakingWaitingStyle style = MatchmakingWaitingStyle::current();
    constexpr int pillHeight = 36;
    constexpr int gap = 12;
    const QFont font = previewFont(style.previewPill);
    const QFontMetricsF metrics(font);
    double bottom = m_cards->geometry().top() - gap;
    // Each call takes the next place up and moves bottom along. With the cards' top at 500, the
    // first pill spans 452 to 488 and the second 404 to 440. The calls must therefore run in the
    // order the pills stack.
    const auto pillAt = [&](double pillWidth) {
        const QRectF pill((width() - pillWidth) / 2, bottom - pillHeight, pillWidth, pillHeight);
        bottom = pill.top() - gap;
        return pill;
    };
    painter.save();
    painter.setFont(font);
    // The intent: its emoji, its label and a swap glyph; only a label, not a control.
    const QString label = intentText();
    // The 60 px are 16 before the label, 36 after it for the glyph, and 8 spare so that the text
    // is not clipped by rounding.
    QRectF pill = pillAt(metrics.horizontalAdvance(label) + 60);
    painter.setPen(QPen(style.frostedBorder, 1));
    painter.setBrush(style.frostedPill);
    painter.drawRoundedRect(pill, pillHeight / 2.0, pillHeight / 2.0);
    painter.setPen(style.previewPill.color);
    painter.drawText(pill.adjusted(16, 0, -36, 0), Qt::AlignVCenter | Qt::AlignLeft, label);
    // The glyph reaches 6 px to each side, which leaves 8 px between it and the label's area.
    const QPointF swap(pill.right() - 22, pill.center().y());
    painter.setPen(QPen(style.previewPill.color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(swap + QPointF(-3, 6), swap + QPointF(-3, -6));
    // y grows downward, so the left arrow points up and the right one down.
    painter.drawPolyline(QPolygonF({ swap + QPointF(-6, -3), swap + QPointF(-3, -6), swap + QPointF(0, -3) }));
    painter.drawLine(swap + QPointF(3, -6), swap + QPointF(3, 6));
    painter.drawPolyline(QPolygonF({ swap + QPointF(0, 3), swap + QPointF(3, 6), swap + QPointF(6, 3) }));
    if (m_partnerAccepted) {
        const QString accepted = QStringLiteral("They've accepted!");
        // The mark takes 14 to 32 px from the left and the text starts at 38; with 14 px on the
        // right, 4 of the 56 are spare.
        pill = pillAt(metrics.horizontalAdvance(accepted) + 56);
        painter.setPen(Qt::NoPen);
        painter.setBrush(style.accept);
        painter.drawRoundedRect(pill, pillHeight / 2.0, pillHeight / 2.0);
        const QRectF mark(pill.left() + 14, pill.center().y() - 9, 18, 18);
        MaterialIcons::paint(painter, mark, MaterialIcon::check, style.white);
        painter.setPen(style.white);
        painter.drawText(pill.adjusted(38, 0, -14, 0), Qt::AlignVCenter | Qt::AlignLeft, accepted);
    }
    painter.restore();
}

// Builds the column of title, disc, size, kind and buttons, with a corner row for closing and the
// countdown. The controller is held by reference and must outlive the view. fitHeight() and
// refresh() come last because they use the widgets, spacers and layouts made before them.
GroupPreviewView::GroupPreviewView(MatchmakingWaitingController& controller, std::function<void()> decline,
    std::function<void()> accept, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_entrance(new AnimationController(kPreviewEntranceMs, this))
{
    const MatchmakingWaitingStyle style = MatchmakingWaitingStyle::current();
    const bool study = controller.options().partyIntent == QLatin1String("bible_study");
    m_column = new QWidget(this);
    m_title = plainLabel(QStringLiteral("Group Match Found!"), m_column);
    previewLabelStyle(m_title, style.viewTitle);
    m_disc = new MatchGlyphDisc(MaterialIcon::people_outline, kGroupDisc, study ? style.studyPurple : style.coral,
        study ? style.studyPurpleDeep : style.crimson, style.white, m_column);
    m_size = plainLabel(m_column);
    m_size->setObjectName(QStringLiteral("groupSize"));
    previewLabelStyle(m_size, style.viewTitle);
    m_kind = plainLabel(study ? QStringLiteral("Bible Study Group") : QStringLiteral("Meet Christians"), m_column);
    m_kind->setObjectName(QStringLiteral("groupKind"));
    previewLabelStyle(m_kind, style.viewBody);
    // Takes a copy of decline, since the corner button does the same thing; only that later button
    // may move from it.
    m_decline = new MatchRoundButton(MaterialIcon::close,
        { .diameter = kGroupButton,
            .fill = style.cardFill,
            .border = style.cardBorder,
            .glyph = style.urgent,
            .glyphSize = 30 },
        decline, m_column);
    m_decline->setObjectName(QStringLiteral("groupDecline"));
    m_accept = new MatchRoundButton(MaterialIcon::check,
        { .diameter = kGroupButton, .fill = style.groupTeal, .glyph = style.white, .glyphSize = 34 }, std::move(accept),
        m_column);
    m_accept->setObjectName(QStringLiteral("groupAccept"));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(40);
    buttons->addStretch();
    buttons->addWidget(m_decline);
    buttons->addWidget(m_accept);
    buttons->addStretch();
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The spacers start at zero height and get their real one in fitHeight(). The layout owns
    // them; m_gaps just points to them.
    const auto gap = [this, column] {
        auto* spacer = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
        column->addSpacerItem(spacer);
        m_gaps << spacer;
    };
    column->addWidget(m_title);
    gap();
    column->addWidget(m_disc, 0, Qt::AlignHCenter);
    gap();
    column->addWidget(m_size);
    gap();
    column->addWidget(m_kind);
    gap();
    column->addLayout(buttons);

    m_corner = new MatchRoundButton(MaterialIcon::close,
        { .diameter = 40, .fill = style.closeFill, .glyph = style.closeIcon, .glyphSize = 20 }, std::move(decline),
        this);
    m_corner->setObjectName(QStringLiteral("groupCorner"));
    m_chip = plainLabel(this);
    m_chip->setObjectName(QStringLiteral("groupChip"));
    m_chip->setAlignment(Qt::AlignCenter);
    m_chip->setFont(style.previewChip.font());
    m_chip->setFixedSize(56, 32);
    auto* top = new QHBoxLayout;
    top->addWidget(m_corner);
    top->addStretch();
    top->addWidget(m_chip);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addLayout(top);
    // This stretch and the one after the column share the free height and so centre it.
    layout->addStretch();
    layout->addWidget(m_column);
    layout->addStretch();

    // The column enters as the solo preview's top row does: faded in and scaled up together.
    QPointer<PreviewEntranceEffect> entrance = new PreviewEntranceEffect(m_column);
    // The column owns the effect, so clearing it below deletes it. The QPointer then turns null
    // and any later tick returns early.
    m_column->setGraphicsEffect(entrance);
    connect(m_entrance, &AnimationController::valueChanged, this, [this, entrance](double t) {
        if (!entrance)
            return;
        entrance->setEntrance(entranceOpacity(t), entranceScale(t));
        if (t >= 1.0)
            m_column->setGraphicsEffect(nullptr);
    });
    m_entrance->forward();
    fitHeight();
    refresh();
}

void GroupPreviewView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitHeight();
}

// Shrinks the disc, the gaps and the buttons to the height at hand; the text keeps its size. At
// full size the shrinking parts take 120 + 72 + 98 = 290 px.
void GroupPreviewView::fitHeight()
{
    const int text = m_title->sizeHint().height() + m_size->sizeHint().height() + m_kind->sizeHint().height();
    int natural = kGroupDisc + kGroupButton;
    for (const int gap : kGroupGaps)
        natural += gap;
    // Below the corner row, inside the margins, with a little air above and below the column.
    const QMargins margins = layout()->contentsMargins();
    const int room = height() - margins.top() - margins.bottom() - m_corner->sizeHint().height() - 2 * kGroupAir;
    // With 300 px of room and 80 px of text the scale is 220 / 290 ≈ 0.76: the disc gets 91 px,
    // the buttons 55 and the gaps 21, 18, 5 and 30. Too little room, even a negative amount, ends
    // at 0.4.
    const double scale = std::clamp(double(room - text) / natural, kGroupMinScale, 1.0);
    const int disc = qRound(kGroupDisc * scale);
    const int button = qRound(kGroupButton * std::max(scale, kGroupButtonMinScale));
    m_disc->setFixedSize(disc, disc);
    m_decline->setFixedSize(button, button);
    m_accept->setFixedSize(button, button);
    for (qsizetype i = 0; i < m_gaps.size(); ++i)
        m_gaps[i]->changeSize(0, qRound(kGroupGaps[size_t(i)] * scale), QSizePolicy::Minimum, QSizePolicy::Fixed);
    // A layout does not notice changeSize() on its spacers, so without this the old gaps would
    // remain.
    m_column->layout()->invalidate();
}

void GroupPreviewView::refresh()
{
    const MatchmakingWaitingController& logic = m_controller;
    const MatchmakingWaitingStyle style = MatchmakingWaitingStyle::current();
    // A size of 0 or less in the options counts as not set, and the match's own figure is used
    // instead.
    const int size = MatchPreviewTexts::groupSize(
        logic.options().groupSize > 0 ? std::optional<int>(logic.options().groupSize) : std::nullopt,
        logic.matchData());
    m_size->setText(QString::number(size) + QStringLiteral(" people"));
    const bool makeFriends = logic.options().partyIntent == QLatin1String("make_friends");
    const MatchPreviewTexts::ChipTone tone = MatchPreviewTexts::countdownChipTone(logic.countdownRemaining());
    // The countdown shows for make_friends parties alone, and goes once the seconds run out.
    m_chip->setVisible(makeFriends && tone != MatchPreviewTexts::ChipTone::none);
    m_chip->setText(QStringLiteral("%1s").arg(logic.countdownRemaining()));
    const QColor fill = tone == MatchPreviewTexts::ChipTone::urgent ? style.urgent : style.cardFill;
    const QColor text = tone == MatchPreviewTexts::ChipTone::urgent ? style.white : style.viewTitle.color;
    // The radius is half the chip's fixed 32 px height, which gives it fully round ends.
    m_chip->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 16px; }")
                              .arg(cssColor(fill), cssColor(text)));
}
