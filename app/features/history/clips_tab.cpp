/*
 * Shows the clips of one call as a scrolling column of painted cards, or a message page when there
 * is no list to show, and turns taps on them into actions. When the controller reports a change,
 * the tab throws its content away and builds it anew from the controller's state; pulse steps and
 * arriving thumbnails merely repaint what is there. Cards borrow the tab's controller, pulse and
 * thumbnail hash by pointer, so they must not outlive the tab. A card paints and hit-tests through
 * the same rectangle functions, which keeps buttons and taps aligned.
 */
#include "app/features/history/clips_tab.h"

#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/core/design/styled_text.h"
#include "app/core/design/talvio_theme.h"
#include "app/core/navigation/navigator.h"
#include "app/features/history/clip_glyphs.h"
#include "app/features/history/session_detail_views.h"
#include "app/features/results/clip_player_screen.h"
#include "app/features/results/clip_share_action.h"
#include "app/features/results/results_button.h"
#include "app/widgets/clear_scroll_area.h"
#include "app/widgets/network_image_loader.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"
#include "packages/design_system/foundation/material_icons.h"
#include "packages/design_system/tokens/app_colors.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

namespace {

// These heights are added up in heightForWidth and again in the rectangle functions, so a new band
// in the card has to go into both. The caption's 44 is two text lines of 22.
constexpr int kClipCardPadding = 14;
constexpr int kClipCaptionHeight = 44;
constexpr int kClipRowHeight = 30;
constexpr int kClipConsentHeight = 40;

// Picks the icon and extras of buildMessage, which takes it as an int because this enum is local
// to the .cpp and the header cannot name it.
enum ClipsMessageKind { clipsFilm, clipsError, clipsSparkle };

// The sparkle of the "being generated" card, scaled by the pulse.
class PulsingSparkle : public QWidget {
public:
    // The pulse is borrowed and read at paint time. This widget connects to nothing; the tab's
    // handler for pulse steps asks for the repaints.
    PulsingSparkle(const AnimationController* pulse, QColor colour, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_pulse(pulse)
        , m_colour(std::move(colour))
    {
        setFixedSize(48, 48);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The scale runs from 0.9 to 1.0, so the side runs from 32.4 to 36 and stays inside the
        // fixed 48 by 48 box, centred on 24.
        const double side = 36 * ClipsTab::pulseScale(m_pulse->value());
        paintClipGlyph(p, QRectF(24 - side / 2, 24 - side / 2, side, side), ClipGlyph::sparkle, m_colour);
    }

private:
    const AnimationController* m_pulse;
    QColor m_colour;
};

} // namespace

// The card keeps its own copy of the clip, which never changes; a new status reaches the screen
// through a new card. The controller is asked only about consent, since that depends on who is
// signed in.
ClipCard::ClipCard(ClipItem clip, const ClipsTabController* controller, const AnimationController* pulse,
    const QHash<QString, QImage>* thumbnails, QWidget* parent)
    : QWidget(parent)
    , clip(std::move(clip))
    , m_controller(controller)
    , m_pulse(pulse)
    , m_thumbnails(thumbnails)
    , m_style(HistoryStyle::standard())
{
    // Without the height-for-width flag the layout would not ask heightForWidth, and the picture
    // could not keep its 16:9 shape as the width changes.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The parameter has the same name and was moved from above, so the member has to be named
    // through this.
    setCursor(ClipsTabController::isPlayable(this->clip) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

bool ClipCard::hasShare() const
{
    return ClipsTabController::showsShare(clip);
}

// Can turn from false to true for the same clip once the user's id arrives. The controller reports
// that as a change, and the rebuilt card gets its taller height.
bool ClipCard::hasConsent() const
{
    return m_controller->showsConsent(clip);
}

// At width 340 the picture takes int(191.25) = 191, so the card is 191 + 14 + 44 + 30 + 14 = 293
// high, or 343 with the consent band of 40 and its gap of 10.
int ClipCard::heightForWidth(int width) const
{
    const int media = int(width * 9.0 / 16.0);
    return media + kClipCardPadding + kClipCaptionHeight + kClipRowHeight + kClipCardPadding
        + (hasConsent() ? kClipConsentHeight + 10 : 0);
}

QSize ClipCard::sizeHint() const
{
    return QSize(340, heightForWidth(340));
}

QRectF ClipCard::mediaRect() const
{
    return QRectF(0, 0, width(), width() * 9.0 / 16.0);
}

// Sits at the right end of the row under the caption: at width 340 it starts at x 250 and is 76
// wide. Without a Share pill the rectangle is null, which contains no point.
QRectF ClipCard::shareRect() const
{
    if (!hasShare())
        return {};
    const double top = mediaRect().bottom() + kClipCardPadding + kClipCaptionHeight;
    return QRectF(width() - kClipCardPadding - 76, top + 2, 76, kClipRowHeight - 4);
}

// The left of two equal halves with a gap of 10 between them: at width 340 each is (340 - 28 - 10)
// / 2 = 151 wide, Decline from x 14 to 165 and Approve from 175 to 326.
QRectF ClipCard::declineRect() const
{
    if (!hasConsent())
        return {};
    const double top = mediaRect().bottom() + kClipCardPadding + kClipCaptionHeight + kClipRowHeight + 10;
    const double half = (width() - 2 * kClipCardPadding - 10) / 2.0;
    return QRectF(kClipCardPadding, top, half, kClipConsentHeight);
}

// Derived from the Decline box, so the two appear, vanish and move together.
QRectF ClipCard::approveRect() const
{
    const QRectF decline = declineRect();
    return decline.isNull() ? QRectF() : decline.translated(decline.width() + 10, 0);
}

void ClipCard::paintEvent(QPaintEvent*)
{
    const HistoryStyle& s = m_style;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the 1-pixel border on whole pixels; on the widget's edge half
    // of it would be cut off.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(card, s.cardRadius, s.cardRadius);
    p.fillPath(outline, s.cardBg);
    // The clip rounds the picture's top corners to the card's outline. It is lifted before the
    // border is drawn, so the border lies whole on top of the picture's edge.
    p.save();
    p.setClipPath(outline);
    paintMedia(p, mediaRect());
    p.restore();
    p.setPen(QPen(s.cardBorder, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline);

    const bool failed = clip.renderStatus == QLatin1String("failed");
    const double left = kClipCardPadding;
    const double right = width() - kClipCardPadding;
    QRectF caption(left, mediaRect().bottom() + kClipCardPadding, right - left, kClipCaptionHeight);
    QColor captionInk = s.caption.color;
    if (failed)
        captionInk.setAlphaF(0.5);
    p.setFont(s.caption.font());
    p.setPen(captionInk);
    const QString text = clip.captionText.isEmpty() ? clip.highlightReason : clip.captionText;
    const QFontMetricsF metrics(s.caption.font());
    // At most two lines: the first as it wraps, the second cut with an ellipsis.
    QString first = text;
    QString second;
    // Steps back from one space to the previous until the first line fits. With "one two three",
    // cut goes from 13 to 7 and then, if "one two" is still too wide, to 3. Searching from cut - 1
    // skips the space just tried, and the cut > 0 test keeps that argument from becoming -1, which
    // Qt reads as the last character.
    if (metrics.horizontalAdvance(text) > caption.width()) {
        int cut = text.size();
        while (cut > 0 && metrics.horizontalAdvance(text.left(cut)) > caption.width())
            cut = text.lastIndexOf(QLatin1Char(' '), cut - 1);
        if (cut <= 0)
            cut = int(metrics.elidedText(text, Qt::ElideNone, caption.width()).size());
        first = text.left(cut);
        // Trimming drops the space at the cut, which would otherwise indent the second line.
        second = metrics.elidedText(text.mid(cut).trimmed(), Qt::ElideRight, caption.width());
    }
    p.drawText(QRectF(caption.left(), caption.top(), caption.width(), 22), Qt::AlignLeft | Qt::AlignVCenter, first);
    if (!second.isEmpty())
        p.drawText(
            QRectF(caption.left(), caption.top() + 22, caption.width(), 22), Qt::AlignLeft | Qt::AlignVCenter, second);

    // Category chip, length, and the state at the right.
    const QRectF row(left, caption.bottom(), right - left, kClipRowHeight);
    const QString category = QStringLiteral("#") + clip.category;
    const QFontMetricsF chipMetrics(s.chip.font());
    // The added 16 leaves 8 on each side of the text, and the corner radius of 11 is half the
    // height, giving round ends.
    const QRectF chip(row.left(), row.center().y() - 11, chipMetrics.horizontalAdvance(category) + 16, 22);
    p.setPen(Qt::NoPen);
    p.setBrush(s.faintFill);
    p.drawRoundedRect(chip, 11, 11);
    p.setFont(s.chip.font());
    p.setPen(s.textSecondary);
    p.drawText(chip, Qt::AlignCenter, category);
    p.setFont(s.meta.font());
    p.setPen(s.meta.color);
    p.drawText(QRectF(chip.right() + 10, row.top(), 60, row.height()), Qt::AlignLeft | Qt::AlignVCenter,
        QString::number(clip.wholeSeconds()) + QLatin1Char('s'));
    // One state at most is shown here, with failure first. A clip that matches none of the
    // branches, such as a rendered one still waiting for consent, leaves the right end empty.
    if (failed) {
        p.setPen(s.red);
        p.drawText(QRectF(row.right() - 60, row.top(), 60, row.height()), Qt::AlignRight | Qt::AlignVCenter,
            QStringLiteral("Failed"));
        MaterialIcons::paint(
            p, QRectF(row.right() - 60 - 4, row.center().y() - 7, 14, 14), MaterialIcon::error_outline, s.red);
    } else if (ClipsTabController::isStillRendering(clip)) {
        p.setPen(s.textSecondary);
        p.drawText(QRectF(row.right() - 90, row.top(), 90, row.height()), Qt::AlignRight | Qt::AlignVCenter,
            QStringLiteral("Rendering..."));
        p.setPen(QPen(s.textSecondary, 1.6, Qt::SolidLine, Qt::RoundCap));
        // Qt measures arcs in sixteenths of a degree, counter-clockwise, so the negated start
        // turns the 270-degree arc clockwise. A pulse value of 0.25 gives 1440, a quarter turn.
        const int spin = int(m_pulse->value() * 360 * 16);
        p.drawArc(QRectF(row.right() - 110, row.center().y() - 6, 12, 12), -spin, 270 * 16);
    } else if (hasShare()) {
        paintPill(p, shareRect(), QStringLiteral("Share"), s.brand, s.onAccent, false);
    }
    if (hasConsent()) {
        paintPill(p, declineRect(), QStringLiteral("Decline"), s.red, s.red, true);
        paintPill(p, approveRect(), QStringLiteral("Approve"), s.brand, s.onAccent, false);
    }
}

// For an outlined pill, fill is the colour of the stroke and the inside stays clear. Saving and
// restoring the painter keeps the pen, brush and font from leaking into the caller's next drawing.
void ClipCard::paintPill(
    QPainter& p, const QRectF& box, const QString& label, const QColor& fill, const QColor& ink, bool outlined)
{
    p.save();
    if (outlined) {
        p.setPen(QPen(fill, 1.5));
        p.setBrush(Qt::NoBrush);
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
    }
    // The inset is half the 1.5 stroke, so an outlined pill stays within the box that taps are
    // tested against.
    p.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), box.height() / 2, box.height() / 2);
    p.setFont(m_style.badge.font());
    p.setPen(ink);
    p.drawText(box, Qt::AlignCenter, label);
    p.restore();
}

void ClipCard::paintMedia(QPainter& p, const QRectF& media)
{
    const HistoryStyle& s = m_style;
    const QPointF centre = media.center();
    const QRectF icon(centre.x() - 18, centre.y() - 18, 36, 36);
    if (ClipsTabController::isStillRendering(clip)) {
        // A band of strong fill sweeping across the faint one.
        const double v = m_pulse->value();
        // The band is half the picture wide and starts at v times the width: at width 340 and v =
        // 0.5 it spans 170 to 340, and at v = 1 it has just left on the right. Beyond its ends the
        // gradient continues in the end colour, the faint fill.
        const double from = media.left() + (2 * v - 1 + 1) / 2 * media.width();
        const double to = media.left() + (2 * v + 1) / 2 * media.width();
        QLinearGradient shimmer(QPointF(from, 0), QPointF(to, 0));
        shimmer.setColorAt(0.0, s.faintFill);
        shimmer.setColorAt(0.5, s.strongFill);
        shimmer.setColorAt(1.0, s.faintFill);
        p.fillRect(media, shimmer);
        paintClipGlyph(p, icon, ClipGlyph::film, s.textTertiary);
        return;
    }
    if (clip.renderStatus == QLatin1String("failed")) {
        p.fillRect(media, s.faintFill);
        // Raised by 12 so that the icon ends 6 below the centre, clear of the text that starts 14
        // below it.
        MaterialIcons::paint(p, icon.translated(0, -12), MaterialIcon::error_outline, s.red);
        p.setFont(s.meta.font());
        p.setPen(s.red);
        p.drawText(QRectF(media.left(), centre.y() + 14, media.width(), 22), Qt::AlignCenter,
            QStringLiteral("Clip failed to render"));
        return;
    }
    // A null image stands for a clip without a thumbnail as well as for one still loading, so both
    // get the placeholder.
    const QImage thumbnail = m_thumbnails->value(clip.thumbnailUrl.value_or(QString()));
    if (thumbnail.isNull()) {
        p.fillRect(media, s.mediaPlaceholder);
        // A rendered clip shows its play badge there instead.
        if (clip.renderStatus != QLatin1String("completed"))
            MaterialIcons::paint(p, icon, MaterialIcon::videocam, argb(AppColors::white50));
    } else {
        const QImage fitted
            = thumbnail.scaled(media.size().toSize(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        p.drawImage(media.center() - QPointF(fitted.width() / 2.0, fitted.height() / 2.0), fitted);
    }
    if (clip.renderStatus == QLatin1String("completed")) {
        p.setPen(Qt::NoPen);
        p.setBrush(s.playBadge);
        p.drawEllipse(centre, 28, 28);
        paintClipGlyph(p, QRectF(centre.x() - 14, centre.y() - 14, 28, 28), ClipGlyph::play, s.onAccent);
    }
}

void ClipCard::mouseReleaseEvent(QMouseEvent* event)
{
    const QPointF at = event->position();
    // The pills are tested before the card itself, and each returns, so a tap on one does not also
    // open the player.
    if (hasConsent() && (approveRect().contains(at) || declineRect().contains(at))) {
        emit consentTapped(approveRect().contains(at));
        return;
    }
    if (hasShare() && shareRect().contains(at)) {
        emit shareTapped();
        return;
    }
    if (ClipsTabController::isPlayable(clip))
        emit tapped();
}

ClipsTab::ClipsTab(VideoRoom room, QString partnerUserId, QWidget* parent)
    : QWidget(parent)
    , m_controller(new ClipsTabController(std::move(room), std::move(partnerUserId), this))
    , m_pulse(new AnimationController(2000, this))
    , m_layout(new QVBoxLayout(this))
    , m_style(HistoryStyle::standard())
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    connect(m_controller, &ClipsTabController::changed, this, &ClipsTab::render);
    connect(m_controller, &ClipsTabController::snackBar, this, &ClipsTab::showSnackBar);
    // Steps can arrive with a message page showing, where cards() is empty and the content's own
    // update serves the sparkle.
    connect(m_pulse, &AnimationController::valueChanged, this, [this] {
        if (m_content)
            m_content->update();
        for (ClipCard* card : cards())
            card->update();
    });
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // The controller is the connection's context, so the connection ends with it and the
        // lambda cannot reach a destroyed controller.
        connect(app, &QGuiApplication::applicationStateChanged, m_controller, [this](Qt::ApplicationState state) {
            m_controller->didChangeAppLifecycleState(appLifecycleStateOf(state));
        });
    }
    m_pulse->repeat();
    // The controller begins in its loading state, so this puts the spinner up before start() can
    // bring any answer.
    render();
    m_controller->start();
}

ClipsTab::~ClipsTab() = default;

// One sine wave per run: 0.95 at 0, 1.0 at 0.25, 0.9 at 0.75 and 0.95 again at 1, so the repeat
// has no jump.
double ClipsTab::pulseScale(double value)
{
    return 0.9 + 0.1 * (0.5 + 0.5 * std::sin(2 * std::numbers::pi * value));
}

// Searches the current content only, at any depth, so cards of a replaced content that still await
// deletion are left out.
QList<ClipCard*> ClipsTab::cards() const
{
    return m_content ? m_content->findChildren<ClipCard*>() : QList<ClipCard*>();
}

void ClipsTab::render()
{
    loadThumbnails();
    if (m_content) {
        m_layout->removeWidget(m_content);
        // Deletion is deferred because the change may come from a signal of a widget inside this
        // content, such as the Retry button, which must survive its own click.
        m_content->deleteLater();
    }
    m_content = buildContent();
    m_layout->addWidget(m_content);
}

void ClipsTab::loadThumbnails()
{
    for (const ClipItem& clip : m_controller->clips()) {
        const QString url = clip.thumbnailUrl.value_or(QString());
        if (url.isEmpty() || m_thumbnails.contains(url))
            continue;
        // The empty entry marks the address as requested, so later renders and other clips with
        // the same picture do not ask again. It goes in before the load, so that it cannot
        // overwrite an image delivered at once.
        m_thumbnails.insert(url, QImage());
        NetworkImageLoader::instance().load(url, this, [this, url](const QImage& image) {
            m_thumbnails.insert(url, image);
            // The cards are looked up when the image arrives, since a render may have replaced
            // those present at the request.
            for (ClipCard* card : cards())
                card->update();
        });
    }
}

QWidget* ClipsTab::buildMessage(int kind, const QString& title, const QString& text)
{
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(10);
    // With the stretch of 2 at the end, spare height splits one to two: of 300 spare pixels, 100
    // go above the message and 200 below.
    column->addStretch(1);
    if (kind == clipsSparkle) {
        column->addWidget(new PulsingSparkle(m_pulse, m_style.brand), 0, Qt::AlignHCenter);
    } else if (kind == clipsError) {
        column->addWidget(new MaterialIconView(MaterialIcon::error_outline, 40, m_style.red), 0, Qt::AlignHCenter);
    } else {
        column->addWidget(new ClipGlyphView(ClipGlyph::film, 40, m_style.textTertiary), 0, Qt::AlignHCenter);
    }
    auto* heading = new StyledText(title, m_style.stateTitle);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    if (!text.isEmpty()) {
        auto* body = new StyledText(text, m_style.stateText);
        body->setAlignment(Qt::AlignCenter);
        body->setWordWrap(true);
        column->addWidget(body);
    }
    if (kind == clipsError) {
        auto* retry = new ResultsButton(QStringLiteral("Retry"), MaterialIcon::refresh,
            { .look = ResultsButton::Look::plain,
                .label = m_style.tab.withColor(m_style.brand),
                .height = 40,
                .fullWidth = false });
        connect(retry, &QAbstractButton::clicked, m_controller, &ClipsTabController::retry);
        column->addWidget(retry, 0, Qt::AlignHCenter);
    }
    column->addStretch(2);
    if (kind != clipsSparkle)
        return page;
    return TalvioTheme::glassCard(page, QMargins(8, 8, 8, 8), QMargins(16, 16, 16, 16), 20.0);
}

// The returned widget has no parent until render() adds it to the layout. Rendering and ready
// share the card list, as each card shows its own clip's state.
QWidget* ClipsTab::buildContent()
{
    using State = ClipsTabController::State;
    switch (m_controller->state()) {
    case State::loading: {
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        column->addStretch(1);
        column->addWidget(new CircularProgressIndicator(m_style.brand, 2.5, 24), 0, Qt::AlignHCenter);
        auto* text = new StyledText(QStringLiteral("Loading clips..."), m_style.stateText);
        text->setAlignment(Qt::AlignCenter);
        column->addWidget(text);
        column->addStretch(2);
        return page;
    }
    case State::generating:
        return buildMessage(clipsSparkle, QStringLiteral("Your clips are being generated..."),
            QStringLiteral("This usually takes a minute or two"));
    case State::none:
        return buildMessage(clipsFilm, QStringLiteral("No clips for this conversation"),
            QStringLiteral("Clips are generated for conversations longer than 60 seconds"));
    case State::error:
        return buildMessage(clipsError, m_controller->errorMessage(), QString());
    case State::rendering:
    case State::ready:
        break;
    }
    auto* scroll = new QScrollArea;
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(m_style.gap);
    for (const ClipItem& clip : m_controller->clips()) {
        auto* card = new ClipCard(clip, m_controller, m_pulse, &m_thumbnails);
        // The handlers hold copies of the clip, because a reload can replace the controller's list
        // while this card still exists.
        connect(card, &ClipCard::tapped, this, [this, clip] { openClip(clip); });
        connect(card, &ClipCard::shareTapped, this, [this, clip] { shareClip(clip); });
        connect(card, &ClipCard::consentTapped, m_controller,
            [this, clip](bool approved) { m_controller->handleConsent(clip, approved); });
        column->addWidget(card);
    }
    column->addStretch(1);
    setClearScrollContent(scroll, page);
    return scroll;
}

void ClipsTab::openClip(const ClipItem& clip)
{
    // The card checks this before it signals, but the method is public and can be called directly.
    if (!ClipsTabController::isPlayable(clip))
        return;
    MixpanelAnalyticsService::instance().track(QStringLiteral("session_detail_clip_play"),
        QVariantMap { { QStringLiteral("clip_id"), clip.clipId }, { QStringLiteral("category"), clip.category },
            { QStringLiteral("duration_s"), clip.durationS } });
    if (Navigator* navigator = Navigator::of(this))
        navigator->push(new ClipPlayerScreen(clip));
}

// Does not test whether the clip may be shared; the card offers the tap only where showsShare
// holds, and other callers need the same check.
void ClipsTab::shareClip(const ClipItem& clip)
{
    MixpanelAnalyticsService::instance().track(QStringLiteral("session_detail_clip_share_tap"),
        QVariantMap { { QStringLiteral("clip_id"), clip.clipId }, { QStringLiteral("category"), clip.category } });
    sendClipShareRequest(clip, this, m_controller->partnerUserId);
}

void ClipsTab::showSnackBar(const QString& text, ClipsTabController::Tone tone)
{
    const QColor colour = tone == ClipsTabController::Tone::success ? m_style.green
        : tone == ClipsTabController::Tone::warning                 ? m_style.orange
                                                                    : m_style.red;
    showHistorySnackBar(this, text, colour);
}
