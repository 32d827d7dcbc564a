/*
 * Builds and paints three screens of a match in progress: waiting for the partner, match found,
 * and waiting for the rest of a party. Each constructor reads the match data or options from the
 * controller and creates its widgets. The two waiting screens stack them in a centred column,
 * while the match-found screen places its labels by hand around a card it paints itself. Animation
 * values drive the partner screen's dots and the photo's reveal. Accepted counts reach the party
 * screen only through its refresh, so that has to be called again whenever they change.
 */
#include "app/features/connect/match_state_views.h"

#include "app/features/connect/match_preview_painters.h"
#include "app/features/connect/match_preview_texts.h"
#include "app/features/connect/matchmaking_waiting_controller.h"
#include "app/features/connect/matchmaking_waiting_style.h"
#include "app/widgets/network_image_loader.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/filled_button.h"
#include "packages/design_system/foundation/image_blur.h"
#include "packages/design_system/foundation/plain_label.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The colour is passed apart from the text style so that a caller can keep a style's font and
// recolour it, as the amber peep line does with viewBody. Word wrap makes a label's height depend
// on its width, which MatchFoundView::resizeEvent relies on.
void stateLabelStyle(QLabel* label, const TextStyle& text, const QColor& color)
{
    label->setFont(text.font());
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, color);
    label->setPalette(colours);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
}

// The partner's round photo (a person glyph until it loads, or when there is none) in its ring.
class PartnerAvatar : public QWidget {
public:
    PartnerAvatar(const QString& address, const QColor& ring, double ringWidth, bool glow, QWidget* parent)
        : QWidget(parent)
        , m_ring(ring)
        , m_ringWidth(ringWidth)
        , m_glow(glow)
    {
        // The disc is 120 across with 12 of margin on each side. The widest glow stroke is 12 wide
        // and centred on the disc's edge, so it reaches 6 outwards and stays inside the widget.
        setFixedSize(120 + 24, 120 + 24);
        if (!address.isEmpty()) {
            NetworkImageLoader::instance().load(address, this, [this](const QImage& image) {
                // A null image means the load failed. m_photo then stays null and paintEvent goes
                // on drawing the glyph.
                if (image.isNull())
                    return;
                // Scaled in device pixels so the photo stays sharp on dense screens. Expanding
                // makes the shorter side match: at a ratio of 2 the target is 240 by 240, and a
                // 300 by 600 photo becomes 240 by 480. paintEvent crops the excess.
                m_photo = image.scaled(
                    QSize(120, 120) * devicePixelRatioF(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
                update();
            });
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const MatchmakingWaitingStyle style = MatchmakingWaitingStyle::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF disc = QRectF(rect()).adjusted(12, 12, -12, -12);
        if (m_glow) {
            // Four strokes of width 3, 6, 9 and 12 lie on the same outline. Close to the edge all
            // of them overlap, further out only the wider ones do, so the glow fades outwards. It
            // is drawn first so that the disc's fill goes over its inner half.
            for (int ring = 1; ring <= 4; ++ring) {
                painter.setPen(QPen(MatchPreviewPainters::faded(m_ring, 0.12), ring * 3.0));
                painter.setBrush(Qt::NoBrush);
                painter.drawEllipse(disc);
            }
        }
        QPainterPath circle;
        circle.addEllipse(disc);
        painter.save();
        painter.setClipPath(circle);
        painter.fillRect(disc, style.cardFill);
        if (!m_photo.isNull()) {
            QRectF source(QPointF(0, 0), QSizeF(m_photo.size()));
            // Takes the largest centred square, so the photo is not stretched into the round disc.
            // For 240 by 480 the side is 240 and the crop starts at (0, 120).
            const double side = std::min(source.width(), source.height());
            source = QRectF(source.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
            painter.drawImage(disc, m_photo, source);
        } else {
            const double glyph = disc.width() * 0.5;
            MaterialIcons::paint(painter, QRectF(disc.center() - QPointF(glyph / 2, glyph / 2), QSizeF(glyph, glyph)),
                MaterialIcon::person_outline, style.statLabel.color);
        }
        painter.restore();
        painter.setPen(QPen(m_ring, m_ringWidth));
        painter.setBrush(Qt::NoBrush);
        // A stroke is centred on its path, so the ellipse is inset by half the ring's width. A
        // ring 4 wide then covers radius 56 to 60 and ends exactly at the disc's edge.
        painter.drawEllipse(disc.adjusted(m_ringWidth / 2, m_ringWidth / 2, -m_ringWidth / 2, -m_ringWidth / 2));
    }

private:
    QImage m_photo;
    QColor m_ring;
    double m_ringWidth;
    bool m_glow;
};

// Three dots that swell in turn with the shimmer.
class WaitingDots : public QWidget {
public:
    WaitingDots(const QColor& color, QWidget* parent)
        : QWidget(parent)
        , m_color(color)
    {
        // Three cells of 15 with gaps of 8 give a width of 61. The dots' centres are therefore 23
        // apart, at 7.5, 30.5 and 53.5, and paintEvent uses the same figures, so both must change
        // together.
        setFixedSize(3 * 15 + 2 * 8, 16);
    }
    void setShimmer(double value)
    {
        if (value == m_shimmer)
            return;
        m_shimmer = value;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        for (int index = 0; index < 3; ++index) {
            // Each dot runs about a third of a cycle ahead of the one before it, and fmod wraps
            // the sum: a shimmer of 0.9 gives the second dot 1.23, hence 0.23.
            const double phase = std::fmod(m_shimmer + 0.33 * index, 1.0);
            // A triangle wave from 0 up to 0.5 and back.
            const double t = phase < 0.5 ? phase : 1.0 - phase;
            // With t between 0 and 0.5 the diameter runs from 5 to 10 and the opacity from 0.75 to
            // 1. At phase 0.25, t is 0.25, the dot is 7.5 wide and its opacity 0.875.
            const double diameter = 10 * (t + 0.5);
            painter.setBrush(MatchPreviewPainters::faded(m_color, 0.5 + 0.5 * (t + 0.5)));
            const QPointF centre(7.5 + index * 23.0, height() / 2.0);
            painter.drawEllipse(centre, diameter / 2, diameter / 2);
        }
    }

private:
    QColor m_color;
    double m_shimmer = 0.0;
};

// The party's bar: a rounded track and the accepted share in the party's colour.
class PartyBar : public QWidget {
public:
    PartyBar(const QColor& track, const QColor& fill, QWidget* parent)
        : QWidget(parent)
        , m_track(track)
        , m_fill(fill)
    {
        setFixedHeight(8);
    }
    // Progress is a share of the bar's width, 0 for empty and 1 for full, and is stored without
    // clamping.
    void setProgress(double progress)
    {
        m_progress = progress;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_track);
        painter.drawRoundedRect(QRectF(rect()), 4, 4);
        // At zero only the track is drawn.
        if (m_progress <= 0)
            return;
        painter.setBrush(m_fill);
        painter.drawRoundedRect(QRectF(0, 0, width() * m_progress, height()), 4, 4);
    }

private:
    QColor m_track;
    QColor m_fill;
    double m_progress = 0.0;
};

// A fixed-width column in the middle of parent, its content centred between two stretches; the
// column takes the whole height, so its wrapped lines get the height they need.
QVBoxLayout* centredColumn(QWidget* parent, int width)
{
    // Only the leading stretch is added here. The caller has to end the column with a stretch of
    // its own, or the content sinks to the bottom instead of being centred. Widgets the caller
    // creates on the view move under this holder when they are added to the column.
    auto* holder = new QWidget(parent);
    holder->setFixedWidth(width);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addStretch();
    auto* outer = new QVBoxLayout(parent);
    outer->setContentsMargins(24, 24, 24, 32);
    outer->addWidget(holder, 0, Qt::AlignHCenter);
    return column;
}

} // namespace

// The peep picks one of three looks. With partnerShown there is no avatar and the view is veiled.
// With peeped alone the avatar has a thick, glowing amber ring and the peep line shows. With
// neither, the ring is thin and plain. The choice is made once here, so a changed peep needs a new
// view.
PartnerWaitingView::PartnerWaitingView(
    MatchmakingWaitingController& controller, Peep peep, std::function<void()> cancel, QWidget* parent)
    : QWidget(parent)
    , m_veiled(peep.partnerShown)
    , m_shimmer(new AnimationController(2500, this))
{
    const MatchmakingWaitingStyle style = MatchmakingWaitingStyle::current();
    const QString name = MatchPreviewTexts::partnerFirstName(controller.matchData());
    QVBoxLayout* column = centredColumn(this, style.columnWidth);
    if (!peep.partnerShown) {
        auto* avatar = new PartnerAvatar(controller.matchData().value(QStringLiteral("imageUrl")).toString(),
            peep.peeped ? style.peepAmber : style.cardBorder, peep.peeped ? 4.0 : 1.5, peep.peeped, this);
        column->addWidget(avatar, 0, Qt::AlignHCenter);
        column->addSpacing(20);
    }
    m_headline = plainLabel(MatchPreviewTexts::partnerWaitingHeadline(name, peep.peeped, peep.partnerShown), this);
    m_headline->setObjectName(QStringLiteral("partnerHeadline"));
    stateLabelStyle(m_headline, style.viewTitle, style.viewTitle.color);
    column->addWidget(m_headline);
    m_peepLine = plainLabel(name + QStringLiteral(" can see you now"), this);
    m_peepLine->setObjectName(QStringLiteral("peepLine"));
    stateLabelStyle(m_peepLine, style.viewBody, style.peepAmber);
    // The line is hidden rather than left out. A hidden widget takes no room in the layout, but
    // the spacings around it stay, so the headline and the dots are then 34 apart (10 + 24).
    m_peepLine->setVisible(peep.peeped && !peep.partnerShown);
    column->addSpacing(10);
    column->addWidget(m_peepLine);
    column->addSpacing(24);
    auto* dots = new WaitingDots(peep.peeped ? style.peepAmber : style.viewTitle.color, this);
    column->addWidget(dots, 0, Qt::AlignHCenter);
    column->addSpacing(40);
    m_cancel = new FilledButton(QStringLiteral("Cancel"), std::move(cancel), style.pillButton, this);
    m_cancel->setObjectName(QStringLiteral("partnerCancel"));
    column->addWidget(m_cancel, 0, Qt::AlignHCenter);
    column->addStretch();
    // The dots are the connection's context, so the lambda is dropped along with them and cannot
    // run on a deleted pointer.
    connect(m_shimmer, &AnimationController::valueChanged, dots, [dots](double v) { dots->setShimmer(v); });
    m_shimmer->repeat();
}

void PartnerWaitingView::paintEvent(QPaintEvent*)
{
    // Without the veil nothing is painted, and whatever lies behind the view shows through
    // unchanged.
    if (!m_veiled)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), MatchPreviewPainters::faded(MatchmakingWaitingStyle::current().black, 0.4));
}

// The match data is read once, here. The reveal starts at once and does not wait for the photo:
// one that arrives midway appears at the blur of that moment, and one that arrives after the end
// appears sharp.
MatchFoundView::MatchFoundView(MatchmakingWaitingController& controller, std::function<void()> goBack, QWidget* parent)
    : QWidget(parent)
    , m_reveal(new AnimationController(MatchmakingWaitingController::kPhotoRevealMs, this))
{
    const MatchmakingWaitingStyle style = MatchmakingWaitingStyle::current();
    m_displayText = MatchPreviewTexts::partnerDisplayText(controller.matchData());
    m_connecting = plainLabel(QStringLiteral("Connecting with ")
            + MatchPreviewTexts::partnerFirstName(controller.matchData()) + QStringLiteral("..."),
        this);
    m_connecting->setObjectName(QStringLiteral("connectingWith"));
    stateLabelStyle(m_connecting, style.viewBody, style.white);
    // The notice and the button are created together and only for a party match, so resizeEvent
    // tests m_notice alone before it places both. For any other match goBack goes unused.
    if (controller.isPartyMatch()) {
        m_notice = plainLabel(QStringLiteral("Group video is not yet available on this platform"), this);
        m_notice->setObjectName(QStringLiteral("groupVideoNotice"));
        stateLabelStyle(m_notice, style.viewCaption, style.white);
        m_goBack = new FilledButton(QStringLiteral("Go Back"), std::move(goBack), style.pillButton, this);
        m_goBack->setObjectName(QStringLiteral("matchFoundGoBack"));
    }
    const QString address = controller.matchData().value(QStringLiteral("imageUrl")).toString();
    if (!address.isEmpty()) {
        NetworkImageLoader::instance().load(address, this, [this](const QImage& image) {
            if (image.isNull())
                return;
            // Half the card's size: the blur is computed there, at half the sigma, a quarter of the work.
            m_small = image.scaled(QSize(150, 200), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
                          .convertToFormat(QImage::Format_ARGB32_Premultiplied);
            // The full-size photo is kept for the sharp end of the reveal. paintEvent tests only
            // m_small, so the two images must be set together.
            m_full = image;
            // No real step is negative, so this forces the next revealed() call to compute the
            // blur from the new photo.
            m_blurStep = -1;
            update();
        });
    }
    // It fills itself: the frame's glow behind it need not be drawn each frame of the reveal.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(m_reveal, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    m_reveal->forward();
}

// Shared by resizeEvent and paintEvent, so the labels stay aligned with the painted card. A view
// of 400 by 800 gives a card of 300 by 400 with its top at 336 - 200 = 136. In a view 500 high the
// top would be 10, so the minimum of 56 applies, which leaves room for the name pill that rises 20
// above the card.
QRectF MatchFoundView::cardRect() const
{
    const double cardWidth = std::min(width() - 64.0, 300.0);
    const double cardHeight = cardWidth * 4 / 3;
    return QRectF((width() - cardWidth) / 2, std::max(56.0, height() * 0.42 - cardHeight / 2), cardWidth, cardHeight);
}

void MatchFoundView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QRectF card = cardRect();
    // The text may run 20 past the card on each side.
    const int lineWidth = int(card.width()) + 40;
    const int left = (width() - lineWidth) / 2;
    int top = int(card.bottom()) + 28;
    m_connecting->setGeometry(left, top, lineWidth, m_connecting->heightForWidth(lineWidth));
    // The stack runs downwards, each item starting below the previous one's wrapped height.
    // QRect's bottom() is the last row inside the rectangle, so adding 16 leaves 15 empty rows.
    top = m_connecting->geometry().bottom() + 16;
    if (m_notice) {
        m_notice->setGeometry(left, top, lineWidth, m_notice->heightForWidth(lineWidth));
        top = m_notice->geometry().bottom() + 16;
        const QSize button = m_goBack->sizeHint();
        m_goBack->setGeometry((width() - button.width()) / 2, top, button.width(), button.height());
    }
}

// Returns the photo for reveal value r, with the blur's sigma falling from 20 to 0. Rounding to
// half units limits a whole reveal to 40 blurs (steps 40 to 1) however many frames are drawn; step
// 0 is the untouched full-size photo. The reference points to a member, so it is good only until
// the next call or photo.
const QImage& MatchFoundView::revealed(double r)
{
    const double sigma = (1.0 - r) * 20;
    // Steps of half a unit; below 0.5 the blur no longer shows.
    const int step = sigma > 0.5 ? int(std::round(sigma * 2)) : 0;
    if (step == m_blurStep)
        return step == 0 ? m_full : m_blurredAt;
    m_blurStep = step;
    if (step > 0) {
        // Each step starts again from the unblurred small photo, because blurring the last result
        // would add up. QImage copies on write, so m_small itself stays unchanged.
        m_blurredAt = m_small;
        // The first halving turns the step back into a sigma, the second fits it to the half-size
        // photo. At r = 0.5 the sigma is 10, the step 20, and the blur applied is 5.
        ImageBlur::gaussian(m_blurredAt, step / 2.0 / 2);
    }
    return step == 0 ? m_full : m_blurredAt;
}

void MatchFoundView::paintEvent(QPaintEvent*)
{
    const MatchmakingWaitingStyle style = MatchmakingWaitingStyle::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QLinearGradient night(0, 0, 0, height());
    night.setColorAt(0, style.photoPlaceholderTop);
    night.setColorAt(1, style.photoPlaceholderBottom);
    // The view is marked opaque, so Qt does not clear what is behind it. This fill has to cover
    // the whole rectangle, or stale pixels would remain.
    painter.fillRect(rect(), night);

    const double r = m_reveal->value();
    const QRectF card = cardRect();
    constexpr double radius = 28;
    // The glow grows with the reveal: opacity 0.3 + 0.3 r, reach 20 + 20 r, in fading rings.
    const double reach = 20 + 20 * r;
    painter.setPen(Qt::NoPen);
    constexpr int rings = 8;
    for (int ring = rings; ring >= 1; --ring) {
        // At r = 1 the reach is 40, so the outermost ring extends 20 past each side of the card
        // and the innermost 2.5. Each ring has an opacity of 0.12 then, and 0.06 at r = 0; their
        // overlap makes the glow strongest next to the card.
        const double grow = reach * ring / rings;
        painter.setBrush(MatchPreviewPainters::faded(style.deepMagenta, (0.3 + 0.3 * r) / rings * 1.6));
        painter.drawRoundedRect(
            card.adjusted(-grow / 2, -grow / 2, grow / 2, grow / 2), radius + grow / 2, radius + grow / 2);
    }
    QPainterPath shape;
    shape.addRoundedRect(card, radius, radius);
    painter.save();
    painter.setClipPath(shape);
    if (m_small.isNull()) {
        QLinearGradient placeholder(card.topLeft(), card.bottomLeft());
        placeholder.setColorAt(0, style.photoPlaceholderTop);
        placeholder.setColorAt(1, style.photoPlaceholderBottom);
        painter.fillRect(card, placeholder);
    } else {
        const QImage& photo = revealed(r);
        // Finds the largest area of the card's 3:4 shape that fits in the photo, then centres it.
        // A 600 by 600 photo gives 450 by 600 starting at x = 75. The crop is proportional, so the
        // picture keeps its place when revealed() changes from the small image to the full one.
        QSizeF source = QSizeF(card.size()).scaled(QSizeF(photo.size()), Qt::KeepAspectRatio);
        const QRectF from(
            QPointF((photo.width() - source.width()) / 2, (photo.height() - source.height()) / 2), source);
        painter.drawImage(card, photo, from);
    }
    painter.fillRect(card, MatchPreviewPainters::faded(style.black, (1 - r) * 0.1));
    painter.restore();
    painter.setPen(QPen(style.deepMagenta, 3));
    painter.setBrush(Qt::NoBrush);
    // The inset of half the pen's width keeps the border within the card.
    painter.drawRoundedRect(card.adjusted(1.5, 1.5, -1.5, -1.5), radius, radius);

    // The name pill across the card's top edge.
    const QFont font = style.previewName.font();
    const QFontMetricsF metrics(font);
    // The name is cut before the pill is measured. On a card 300 wide the text takes at most 240
    // and the pill 288, so the pill never outgrows the card.
    const QString name = metrics.elidedText(m_displayText, Qt::ElideRight, card.width() - 60);
    // The 48 covers 32 on the left for the dot and its gap, 12 on the right, and 4 to spare for
    // the text.
    const double pillWidth = metrics.horizontalAdvance(name) + 48;
    const QRectF pill(card.center().x() - pillWidth / 2, card.top() - 20, pillWidth, 40);
    painter.setPen(Qt::NoPen);
    painter.setBrush(style.white);
    painter.drawRoundedRect(pill, 20, 20);
    painter.setBrush(style.accept);
    painter.drawEllipse(QPointF(pill.left() + 20, pill.center().y()), 4, 4);
    painter.setFont(font);
    painter.setPen(style.cardLabel.color);
    painter.drawText(pill.adjusted(32, 0, -12, 0), Qt::AlignVCenter | Qt::AlignLeft, name);
}

// The controller is kept by reference for later refreshes, so it must outlive the view.
PartyWaitingView::PartyWaitingView(
    MatchmakingWaitingController& controller, std::function<void()> cancel, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    const MatchmakingWaitingStyle style = MatchmakingWaitingStyle::current();
    // Only this intent gets the purple disc and bar; any other value falls back to coral.
    const bool study = controller.options().partyIntent == QLatin1String("bible_study");
    QVBoxLayout* column = centredColumn(this, style.columnWidth);
    auto* disc = new MatchGlyphDisc(MaterialIcon::people_outline, 100, study ? style.studyPurple : style.coral,
        study ? style.studyPurpleDeep : style.crimson, style.white, this);
    column->addWidget(disc, 0, Qt::AlignHCenter);
    column->addSpacing(24);
    auto* title = plainLabel(QStringLiteral("Waiting for others to accept..."), this);
    stateLabelStyle(title, style.viewTitle, style.viewTitle.color);
    column->addWidget(title);
    column->addSpacing(24);
    auto* bar = new PartyBar(style.trackFill, study ? style.studyPurple : style.coral, this);
    // refresh() casts this pointer back to PartyBar without a check, so it must never point to
    // another kind of widget.
    m_bar = bar;
    column->addWidget(bar);
    column->addSpacing(12);
    m_count = plainLabel(this);
    m_count->setObjectName(QStringLiteral("partyCount"));
    stateLabelStyle(m_count, style.viewBody, style.viewTitle.color);
    column->addWidget(m_count);
    column->addSpacing(6);
    // The "at least 3" rule is the fallback for every intent other than make_friends.
    m_rule = plainLabel(controller.options().partyIntent == QLatin1String("make_friends")
            ? QStringLiteral("Everyone needs to accept")
            : QStringLiteral("Need at least 3 to start"),
        this);
    m_rule->setObjectName(QStringLiteral("partyRule"));
    stateLabelStyle(m_rule, style.viewCaption, style.viewCaption.color);
    column->addWidget(m_rule);
    column->addSpacing(40);
    m_cancel = new FilledButton(QStringLiteral("Cancel"), std::move(cancel), style.pillButton, this);
    m_cancel->setObjectName(QStringLiteral("partyCancel"));
    column->addWidget(m_cancel, 0, Qt::AlignHCenter);
    column->addStretch();
    // Has to come after the bar and the count label exist. The label is created without text and
    // gets its first one here.
    refresh();
}

// Bar and text are set from the same pair of counts, so they agree: 2 accepted out of 4 reads "2
// of 4 accepted".
void PartyWaitingView::refresh()
{
    const int accepted = m_controller.acceptedCount();
    const int total = m_controller.totalParticipants();
    m_progress = MatchPreviewTexts::partyProgress(accepted, total);
    static_cast<PartyBar*>(m_bar)->setProgress(m_progress);
    m_count->setText(QStringLiteral("%1 of %2 accepted").arg(accepted).arg(total));
}
