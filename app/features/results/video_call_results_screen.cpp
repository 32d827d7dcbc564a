/*
 * Lays out the page after a call as one scrolling column and keeps it in step with
 * VideoCallResultsController. The hero, the reflection card and the session card are built once
 * from the call's result, while the action buttons and the insights area are rebuilt from the
 * controller's state whenever it emits changed(). Taps go to the controller, which answers with
 * signals that this screen carries out: closing, opening the companion chat, closing the clip
 * picker or showing a snack bar. The constructor builds the sections, connects the signals and
 * starts the controller last.
 */
#include "app/features/results/video_call_results_screen.h"

#include "app/core/design/glass_card.h"
#include "app/core/design/radial_glow.h"
#include "app/core/design/styled_text.h"
#include "app/core/design/talvio_theme.h"
#include "app/core/navigation/app_navigator.h"
#include "app/core/navigation/navigator.h"
#include "app/features/results/call_results_text.h"
#include "app/features/results/clip_share_action.h"
#include "app/features/results/conversation_reflection_card.h"
#include "app/features/results/insight_card.h"
#include "app/features/results/results_button.h"
#include "app/features/results/results_style.h"
#include "app/features/results/transcript_cards.h"
#include "app/features/results/transcript_watch.h"
#include "app/features/results/video_call_results_controller.h"
#include "app/widgets/clear_scroll_area.h"
#include "app/widgets/entrance_effect.h"
#include "app/widgets/network_image_loader.h"
#include "packages/core/haptics/haptic_feedback.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kResultsSideMargin = 20;

ResultsButton::Style resultsGradient(const ResultsStyle& s)
{
    return { .look = ResultsButton::Look::gradient, .color = s.brand, .gradientEnd = s.brandLight, .label = s.button };
}

// One colour serves both the outline and the label, so red marks a retry and the text colour an
// ordinary choice.
ResultsButton::Style resultsOutlined(const ResultsStyle& s, const QColor& colour)
{
    return { .look = ResultsButton::Look::outlined, .color = colour, .label = s.button.withColor(colour) };
}

// The partner's initial in the brand-gradient circle.
class ResultsAvatar : public QWidget {
public:
    ResultsAvatar(QString initial, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_initial(std::move(initial))
    {
        // The size is read once, while the colours are read again at each paint and so follow a
        // palette change on the next repaint.
        const int size = ResultsStyle::standard().avatarSize;
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ResultsStyle s = ResultsStyle::standard();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Runs from the top left corner to the bottom right one.
        QLinearGradient fill(0, 0, width(), height());
        fill.setColorAt(0, s.brand);
        fill.setColorAt(1, s.brandLight);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(rect());
        painter.setFont(s.avatarInitial.font());
        // The circle was drawn with no pen, so the letter needs one set here or it would not show.
        painter.setPen(s.avatarInitial.color);
        painter.drawText(rect(), Qt::AlignCenter, m_initial);
    }

private:
    QString m_initial;
};

// A clip's square picture, or a dark square with a play mark.
class ClipThumbnail : public QWidget {
public:
    explicit ClipThumbnail(const std::optional<QString>& address, QWidget* parent = nullptr)
        : QWidget(parent)
    {
        setFixedSize(56, 56);
        // Without an address nothing is requested and the placeholder stays.
        if (address && !address->isEmpty())
            NetworkImageLoader::instance().load(*address, this, [this](const QImage& image) {
                // The paint chooses between picture and placeholder by whether this image is null,
                // so storing it and repainting is all that is needed.
                m_image = image;
                update();
            });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 10, 10);
        // Clips both the picture and the placeholder to the rounded corners.
        painter.setClipPath(shape);
        if (!m_image.isNull()) {
            // Scales the picture until it covers the square and centres it, leaving the clip to
            // cut the overhang. A 1920 x 1080 picture becomes about 99.6 x 56 and is drawn from x
            // = -21.8, y = 0, losing the same amount left and right.
            const QSizeF scaled = QSizeF(m_image.size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
            painter.drawImage(
                QRectF(QPointF((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled), m_image);
            return;
        }
        painter.fillRect(rect(), argb(AppColors::nightPage));
        painter.setPen(Qt::NoPen);
        painter.setBrush(argb(AppColors::white, 0.8));
        QPainterPath play;
        // The corners are fixed points for the 56 pixel square, with the tip at half its height,
        // 28. Another widget size needs new points.
        play.moveTo(22, 18);
        play.lineTo(38, 28);
        play.lineTo(22, 38);
        play.closeSubpath();
        painter.drawPath(play);
    }

private:
    QImage m_image;
};

// One icon, value and caption of the session card, stacked and centred.
QWidget* sessionColumn(MaterialIcon icon, const QString& value, const QString& label, const ResultsStyle& s)
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(new MaterialIconView(icon, 20, s.brand), 0, Qt::AlignHCenter);
    // Neither text wraps, so a long value has to shrink to fit its third of the card: 10
    // characters still take the large style, 11 take the small one.
    auto* valueText = new StyledText(value, value.size() < 11 ? s.sessionValue : s.sessionValueSmall);
    valueText->setWordWrap(false);
    layout->addWidget(valueText, 0, Qt::AlignHCenter);
    auto* labelText = new StyledText(label, s.sessionLabel);
    labelText->setWordWrap(false);
    layout->addWidget(labelText, 0, Qt::AlignHCenter);
    return column;
}

} // namespace

// The controller is given result because sessionResult has been moved from. That relies on the
// class declaring result before m_controller, as members are initialised in the order of their
// declaration.
VideoCallResultsScreen::VideoCallResultsScreen(VideoSessionResult sessionResult, QWidget* parent)
    : QWidget(parent)
    , result(std::move(sessionResult))
    , m_controller(new VideoCallResultsController(result, this))
    , m_scroll(new QScrollArea(this))
{
    const ResultsStyle s = ResultsStyle::standard();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scroll);
    auto* content = new QWidget;
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(kResultsSideMargin, 16, kResultsSideMargin, 24);
    m_column->setSpacing(12);
    m_column->addWidget(buildHero());
    // Built before the controller has started, so it shows the starting state: no friend request,
    // no clips, and further down the loading card with its pending status.
    m_actions = buildActionButtons();
    m_column->addWidget(m_actions);
    if (result.showsPartnerSection()) {
        // Dereferencing partnerId relies on showsPartnerSection() being true just when there is a
        // partner.
        m_reflection = new ConversationReflectionCard(result.roomId, *result.partnerId);
        m_column->addWidget(m_reflection);
    }
    m_insights = buildInsightsArea();
    m_column->addWidget(m_insights);
    m_column->addWidget(buildSessionCard());
    auto* back = new ResultsButton(QStringLiteral("Back to Home"), std::nullopt,
        { .look = ResultsButton::Look::plain, .label = s.pill.withColor(s.textSecondary), .height = 44 });
    // The lambda drops the bool that clicked() carries. Connected directly, it would be converted
    // to a QVariant and become the value the screen closes with.
    connect(back, &QAbstractButton::clicked, this, [this] { close(); });
    m_column->addWidget(back);
    // Takes up spare height on a tall window, so the sections above are not stretched.
    m_column->addStretch(1);
    setClearScrollContent(m_scroll, content);
    // The hero and everything below it fade in and rise 30 points into place together.
    m_entrance = new EntranceMotion(
        { .durationMs = 600, .opacityCurve = Curves::easeInOut, .rise = 30, .riseCurve = Curves::easeOutCubic }, this);
    (new EntranceEffect(m_scroll))->addMotion(m_entrance);
    m_entrance->start();

    connect(m_controller, &VideoCallResultsController::changed, this, &VideoCallResultsScreen::render);
    connect(m_controller, &VideoCallResultsController::closeRequested, this, &VideoCallResultsScreen::close);
    connect(m_controller, &VideoCallResultsController::talvioRequested, this,
        [this](const QString& text) { AppNavigator::instance().toChatHomeWrapper(this, text); });
    // The m_picker test holds the pop back when no picker was opened, since it would otherwise be
    // aimed at whatever the navigator shows.
    connect(m_controller, &VideoCallResultsController::pickerCloseRequested, this, [this] {
        if (Navigator* navigator = Navigator::of(this); navigator && m_picker)
            navigator->pop();
    });
    connect(m_controller, &VideoCallResultsController::snackRequested, this,
        [this](const ClipShareSnack& snack) { showClipShareSnack(this, snack); });
    // Has to come after the connections: a call of 59 seconds is found too short inside start(),
    // and its changed() would be missed, leaving the loading card up.
    m_controller->start();
}

// The order matters: the page colour covers everything, the glow goes over it, and the veil dims
// both. In the light palette the veil is fully transparent and changes nothing.
void VideoCallResultsScreen::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), TalvioTheme::scaffoldBg());
    RadialGlow::paint(painter, size());
    painter.fillRect(rect(), ResultsStyle::standard().veil);
}

// Pops just while this screen is the navigator's current one, so a close that arrives after
// another screen took over does not remove that one instead. value is handed to the navigator as
// the screen's result.
void VideoCallResultsScreen::close(const QVariant& value)
{
    if (Navigator* navigator = Navigator::of(this); navigator && navigator->currentScreen() == this)
        navigator->pop(value);
}

// Swaps a section in place. section must already be in m_column, and it is a reference so that the
// member points to the new widget and the next swap can find it.
void VideoCallResultsScreen::replaceSection(QWidget*& section, QWidget* next)
{
    const int at = m_column->indexOf(section);
    // The new widget takes the old one's index and pushes it down by one. For the actions at index
    // 1, the new box lands at 1, the old one moves to 2 and is then removed, so the sections below
    // end up where they were.
    m_column->insertWidget(at, next);
    m_column->removeWidget(section);
    // Deletion waits for the event loop because the change may have come from a click on a button
    // inside this very section, and that button's handler would still be running.
    section->deleteLater();
    section = next;
}

// Replaces just the two sections that depend on the controller. The reflection card is left alone,
// so whatever it holds survives each change. The new widgets start from scratch, so anything they
// must show has to come from the controller.
void VideoCallResultsScreen::render()
{
    replaceSection(m_actions, buildActionButtons());
    replaceSection(m_insights, buildInsightsArea());
}

QWidget* VideoCallResultsScreen::buildHero()
{
    const ResultsStyle s = ResultsStyle::standard();
    auto* hero = new QWidget;
    auto* column = new QVBoxLayout(hero);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(14);
    // An empty label leaves just the icon, and the padding of 10 with fullWidth off keeps the
    // button small.
    auto* closeButton = new ResultsButton(QString(), MaterialIcon::close,
        { .look = ResultsButton::Look::plain,
            .label = s.body.withColor(s.textPrimary),
            .height = 40,
            .horizontalPadding = 10,
            .fullWidth = false });
    connect(closeButton, &QAbstractButton::clicked, this, [this] {
        HapticFeedback::lightImpact();
        close();
    });
    column->addWidget(closeButton, 0, Qt::AlignLeft);
    column->addWidget(new ResultsAvatar(CallResultsText::avatarInitial(result)), 0, Qt::AlignHCenter);
    auto* headline = new StyledText(CallResultsText::headline(result), s.headline);
    headline->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    column->addWidget(headline);
    // A button used as a badge: disabling it below means it takes no clicks. The radius of 18 is
    // half the height of 36, which rounds the ends fully.
    auto* pill = new ResultsButton(result.durationFormatted(), MaterialIcon::timer,
        { .look = ResultsButton::Look::tinted,
            .color = s.brand,
            .label = s.pill,
            .height = 36,
            .radius = 18,
            .fullWidth = false });
    pill->setEnabled(false);
    column->addWidget(pill, 0, Qt::AlignHCenter);
    return hero;
}

// Builds the buttons from the controller's present state. Finding someone new is offered in every
// state; the others depend on the partner, the transcript and the clips.
QWidget* VideoCallResultsScreen::buildActionButtons()
{
    const ResultsStyle s = ResultsStyle::standard();
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    const VideoCallResultsController& c = *m_controller;
    if (result.showsPartnerSection()) {
        ResultsButton* control = nullptr;
        // The order of the tests decides when several flags are set: being friends wins over a
        // sent request, and a sent request over a failed one. The first two cases are disabled and
        // just inform, the last two can be tapped.
        if (c.isFriend()) {
            control = new ResultsButton(QStringLiteral("You're Connected"), MaterialIcon::people_outline,
                { .look = ResultsButton::Look::tinted, .color = s.brand, .label = s.button.withColor(s.textPrimary) });
            control->setEnabled(false);
        } else if (c.friendRequestSent()) {
            control = new ResultsButton(QStringLiteral("Request Sent!"), MaterialIcon::check,
                { .look = ResultsButton::Look::tinted, .color = s.green, .label = s.button.withColor(s.green) });
            control->setEnabled(false);
        } else if (c.friendRequestFailed()) {
            control = new ResultsButton(c.isSendingFriendRequest() ? QStringLiteral("Retrying...")
                                                                   : QStringLiteral("Tap to retry friend request"),
                MaterialIcon::refresh, resultsOutlined(s, s.red));
        } else {
            control = new ResultsButton(
                CallResultsText::addFriendLabel(result), MaterialIcon::person_add_outlined, resultsGradient(s));
        }
        // While a request is on its way this shows the spinner and ignores taps, in addition to
        // the controller's own check.
        control->setLoading(c.isSendingFriendRequest());
        connect(control, &QAbstractButton::clicked, m_controller, &VideoCallResultsController::sendFriendRequest);
        column->addWidget(control);
    }
    auto* findNew = new ResultsButton(QStringLiteral("Find Someone New"), MaterialIcon::shuffle, resultsGradient(s));
    connect(findNew, &QAbstractButton::clicked, m_controller, [this] { m_controller->findSomeoneNew(); });
    column->addWidget(findNew);
    if (c.offersTalvio()) {
        auto* talvio = new ResultsButton(QStringLiteral("Talk to Talvio About This"), MaterialIcon::chat_bubble_outline,
            resultsOutlined(s, s.textPrimary));
        connect(talvio, &QAbstractButton::clicked, m_controller, &VideoCallResultsController::talkToTalvio);
        column->addWidget(talvio);
    }
    // The clips load on their own, so this button turns up with a later render(), or not at all
    // when the room has none or the load failed.
    if (!c.highlights().isEmpty()) {
        auto* share = new ResultsButton(
            QStringLiteral("Share a Clip"), MaterialIcon::play_circle, resultsOutlined(s, s.textPrimary));
        connect(share, &QAbstractButton::clicked, this, &VideoCallResultsScreen::showHighlightsPicker);
        column->addWidget(share);
    }
    return box;
}

// Picks one state, and the order of the tests matters. Loading comes before the insights because
// updates stored during the poll may already carry some; the cards wait for the final answer.
QWidget* VideoCallResultsScreen::buildInsightsArea()
{
    const TranscriptWatch& t = m_controller->transcript();
    if (t.isTooShort())
        return TranscriptCards::tooShort();
    // The first answer may not be there yet, so the progress is read just when there is data;
    // otherwise the card gets none and draws no bar.
    if (t.isLoading())
        return TranscriptCards::loading(t.status(), t.transcriptData() ? t.transcriptData()->progress : std::nullopt);
    // Covers an error, a wait that ended with nothing and a transcript with just a summary. Past
    // this point both optionals dereferenced below hold a value.
    if (!t.hasInsights())
        return TranscriptCards::resultsSummary(t.transcriptData(), t.error());
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(ResultsStyle::standard().cardGap);
    for (InsightCard* card : buildEnhancedInsightsCards(*t.transcriptData()->insights))
        column->addWidget(card);
    return box;
}

// Everything here comes from the finished call's result, so the card is never rebuilt. The equal
// stretch of 1 gives each of the three columns the same share of the width.
QWidget* VideoCallResultsScreen::buildSessionCard()
{
    const ResultsStyle s = ResultsStyle::standard();
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(sessionColumn(MaterialIcon::timer, result.durationFormatted(), QStringLiteral("Duration"), s), 1);
    layout->addWidget(sessionColumn(MaterialIcon::check_circle_outline, CallResultsText::statusLabel(result.reason),
                          QStringLiteral("Status"), s),
        1);
    layout->addWidget(sessionColumn(MaterialIcon::schedule, CallResultsText::formatTime(result.endTime.time()),
                          QStringLiteral("Ended"), s),
        1);
    return new GlassCard(row, QMargins(12, 16, 12, 16), {}, 20.0);
}

void VideoCallResultsScreen::showHighlightsPicker()
{
    Navigator* navigator = Navigator::of(this);
    // A second tap while the picker is set would otherwise put another sheet on top of it.
    if (!navigator || m_picker)
        return;
    m_picker = buildPickerSheet();
    navigator->pushPopup(m_picker, { .placement = PopupRouteOptions::Placement::bottomSheet });
}

// Lists the clips as they are at this moment; a sheet that is already open is not refreshed by
// render().
QWidget* VideoCallResultsScreen::buildPickerSheet()
{
    const ResultsStyle s = ResultsStyle::standard();
    auto* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("highlightsPicker"));
    // Asks Qt to paint this plain widget's background from the style sheet.
    sheet->setAttribute(Qt::WA_StyledBackground);
    // The object name in the selector limits the fill and the rounded corners to the sheet itself;
    // a bare rule would reach its children too. HexArgb keeps the colour's alpha, which the
    // default name() leaves out.
    sheet->setStyleSheet(QStringLiteral("#highlightsPicker { background: %1; border-top-left-radius: 24px;"
                                        " border-top-right-radius: 24px; }")
                             .arg(TalvioTheme::modalBg().name(QColor::HexArgb)));
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(20, 20, 20, 28);
    column->setSpacing(10);
    column->addWidget(new StyledText(QStringLiteral("Share a Clip"), s.cardTitle));
    column->addWidget(new StyledText(
        QStringLiteral("Your conversation partner will need to approve before it goes live."), s.secondary));
    for (const ClipItem& clip : m_controller->highlights()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(new ClipThumbnail(clip.thumbnailUrl));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        // A clip without a caption is titled with the reason it was picked out, cut to two lines
        // so that the rows stay compact.
        auto* title
            = new StyledText(clip.captionText.isEmpty() ? clip.highlightReason : clip.captionText, s.bodyMedium);
        title->setMaxLines(2);
        texts->addWidget(title);
        // A 24 second clip in the category travel reads "24s  #travel".
        texts->addWidget(
            new StyledText(QStringLiteral("%1s  #%2").arg(clip.wholeSeconds()).arg(clip.category), s.secondary));
        row->addLayout(texts, 1);
        // Both gradient ends are the same colour, which makes the fill flat, and a radius of 17 on
        // a height of 34 gives round ends.
        auto* share = new ResultsButton(QStringLiteral("Share"), std::nullopt,
            { .look = ResultsButton::Look::gradient,
                .color = s.brand,
                .gradientEnd = s.brand,
                .label = s.chip.withColor(argb(AppColors::white)),
                .height = 34,
                .radius = 17,
                .fullWidth = false });
        // The clip is captured by copy, since the loop's reference points into the controller's
        // list and the tap comes long after the loop has ended. The sheet is not closed here: the
        // controller asks for that once it has a partner and a token.
        connect(share, &QAbstractButton::clicked, m_controller, [this, clip] { m_controller->shareClip(clip); });
        row->addWidget(share);
        column->addLayout(row);
    }
    return sheet;
}
