/*
 * Lets the user choose a default reply length on a four-stop slider and saves the choice as it
 * changes. The slider turns pointer positions into stops with the same geometry it paints from. A
 * new value goes to ResponsePaceSettingsState::save(), and that object's changed signal runs
 * render(), which copies the level, the saving mark and the failure text into the widgets.
 * render() moves the slider with its signals blocked, so showing a level does not count as
 * choosing one.
 */
#include "app/features/chat/response_pace_settings_screen.h"

#include "app/core/design/drawer_scaffold.h"
#include "app/core/navigation/app_navigator.h"
#include "app/core/navigation/navigator.h"
#include "app/features/chat/chat_home_style.h"
#include "app/features/chat/response_pace_level.h"
#include "app/features/chat/response_pace_settings_state.h"
#include "app/widgets/clear_scroll_area.h"
#include "app/widgets/common_styles.h"
#include "packages/core/haptics/haptic_feedback.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"
#include "packages/design_system/foundation/plain_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kTrackHeight = 6;
// The thumb's diameter. Half of it is the inset of the track at both ends, used alike in
// valueAt(), stopCentre() and paintEvent(); the three must agree or presses land beside the drawn
// stops.
constexpr double kPaceThumb = 24;
constexpr double kStopDot = 8;
// Leaves room for the value label above the thumb. The label takes the top 24, and the thumb's
// centre is at 64 - 12 - 6 = 46, so its outline starts at about 32.
constexpr int kSliderHeight = 64;
constexpr double kPaceCardRadius = 24;

QLabel* paceLabel(const QString& text, const TextStyle& style, QWidget* parent)
{
    auto* label = plainLabel(text, parent);
    label->setFont(style.font());
    label->setWordWrap(true);
    // The colour is written with its alpha, so translucent text colours keep their transparency in
    // the style sheet.
    label->setStyleSheet(QStringLiteral("color: %1;").arg(style.color.name(QColor::HexArgb)));
    return label;
}

// Starts from the chat's info text, so whatever is not set here, such as the font family, follows
// the chat style.
TextStyle paceText(double size, int weight, const QColor& color)
{
    TextStyle style = ChatHomeStyle::current().infoText;
    style.fontSize = size;
    style.fontWeight = weight;
    style.color = color;
    style.height = 1.4;
    return style;
}

} // namespace

ResponsePaceSlider::ResponsePaceSlider(QWidget* parent)
    : QSlider(Qt::Horizontal, parent)
{
    // The range matches the levels 0 to 3 of ResponsePaceLevel. The geometry below divides by it,
    // so it must not be empty.
    setRange(0, 3);
    setPageStep(1);
    setSingleStep(1);
    setTickInterval(1);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("Response pace"));
}

QSize ResponsePaceSlider::sizeHint() const
{
    return { 280, kSliderHeight };
}

// Finds the position's share of the track and rounds it to a stop. At a width of 280 the track
// runs from 12 to 268: x = 100 gives 88 / 256 x 3 = 1.03, so stop 1. The change from stop 0 to 1
// lies between x = 54 and x = 55. Positions beyond the ends give the end stops.
int ResponsePaceSlider::valueAt(double x) const
{
    const double left = kPaceThumb / 2;
    // The lower bound avoids dividing by zero while the slider is no wider than its thumb.
    const double span = std::max(1.0, width() - kPaceThumb);
    const double share = std::clamp((x - left) / span, 0.0, 1.0);
    return std::clamp(int(std::lround(share * (maximum() - minimum()))) + minimum(), minimum(), maximum());
}

// The inverse of valueAt(): at a width of 280 the stops lie at about 12, 97.3, 182.7 and 268. The
// height is measured from the bottom edge, so extra height goes to the space above the thumb.
QPointF ResponsePaceSlider::stopCentre(int value) const
{
    const double left = kPaceThumb / 2;
    const double span = width() - kPaceThumb;
    return { left + span * (value - minimum()) / (maximum() - minimum()), height() - kPaceThumb / 2 - 6 };
}

void ResponsePaceSlider::mousePressEvent(QMouseEvent* event)
{
    // A left press is handled here instead of in QSlider, whose own handling goes by the style's
    // groove and handle rather than the ones painted below.
    if (event->button() != Qt::LeftButton || !isEnabled()) {
        QSlider::mousePressEvent(event);
        return;
    }
    event->accept();
    // The slider has to be down before it moves: sliderMoved is emitted only in that state, and
    // the two later mouse handlers use it to recognise a drag that began here.
    setSliderDown(true);
    setSliderPosition(valueAt(event->position().x()));
    // A press on the current stop changes no value and so would not repaint by itself, yet the
    // value label has to appear.
    update();
}

void ResponsePaceSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (!isSliderDown()) {
        QSlider::mouseMoveEvent(event);
        return;
    }
    event->accept();
    setSliderPosition(valueAt(event->position().x()));
}

void ResponsePaceSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (!isSliderDown() || event->button() != Qt::LeftButton) {
        QSlider::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    // The final position is set while the slider is still down, so the value is up to date when
    // sliderReleased is emitted.
    setSliderPosition(valueAt(event->position().x()));
    setSliderDown(false);
    // Takes the value label away even if the release changed no value.
    update();
}

void ResponsePaceSlider::paintEvent(QPaintEvent*)
{
    const ChatHomeStyle style = ChatHomeStyle::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double left = kPaceThumb / 2;
    const double right = width() - kPaceThumb / 2;
    const double y = stopCentre(value()).y();
    const double span = right - left;
    const double at = stopCentre(value()).x();
    QColor track = style.accent;
    track.setAlphaF(0.2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(track);
    painter.drawRoundedRect(QRectF(left, y - kTrackHeight / 2, span, kTrackHeight), 3, 3);
    painter.setBrush(style.accent);
    // The filled part is drawn over the pale track and ends at the thumb's centre, where the thumb
    // later covers its end.
    painter.drawRoundedRect(QRectF(left, y - kTrackHeight / 2, at - left, kTrackHeight), 3, 3);
    for (int stop = 0; stop <= maximum(); ++stop) {
        // Agrees with stopCentre() because the range starts at 0; a different minimum would need
        // the same offset here.
        const double x = left + span * stop / maximum();
        // Stops up to the value lie on the filled part and need the contrasting colour; those
        // beyond it lie on the pale track and take the accent.
        painter.setBrush(stop <= value() ? style.onAccent : style.accent);
        painter.drawEllipse(QPointF(x, y), kStopDot / 4, kStopDot / 4);
    }
    painter.setBrush(style.accent);
    painter.setPen(QPen(style.onAccent, 3));
    painter.drawEllipse(QPointF(at, y), kPaceThumb / 2, kPaceThumb / 2);
    if (isSliderDown()) {
        // The value label: the level's name above the thumb.
        const QString name = ResponsePaceLevel::of(value()).name;
        const QFont font = style.retryText.font();
        const QFontMetricsF metrics(font);
        const double w = metrics.horizontalAdvance(name) + 20;
        // The clamp keeps the label inside the slider at the end stops. A label 90 wide over the
        // thumb at x = 12 would start at -33 and is moved to 0. It needs a slider at least as wide
        // as the label.
        const QRectF bubble(std::clamp(at - w / 2, 0.0, width() - w), 0, w, 24);
        painter.setPen(Qt::NoPen);
        painter.setBrush(style.accent);
        painter.drawRoundedRect(bubble, 12, 12);
        painter.setFont(font);
        painter.setPen(style.onAccent);
        painter.drawText(bubble, Qt::AlignCenter, name);
    }
}

ResponsePaceSettingsScreen::ResponsePaceSettingsScreen(QWidget* parent)
    : QWidget(parent)
    , m_state(new ResponsePaceSettingsState(this))
{
    setObjectName(QStringLiteral("responsePaceSettingsScreen"));
    const ChatHomeStyle style = ChatHomeStyle::current();
    const QColor white = style.onAccent;
    const QColor ink = style.companionText.color;
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("responsePaceBody"));
    body->setAttribute(Qt::WA_StyledBackground);
    // Selecting by object name keeps this background from spreading to the child widgets.
    body->setStyleSheet(
        QStringLiteral("#responsePaceBody { background: %1; }").arg(style.accent.name(QColor::HexArgb)));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // m_scaffold is still null here. The lambda captures this and reads the member when it is
    // called, after the scaffold has been created further down.
    column->addWidget(myAppBarChatWithOption([this] { m_scaffold->openEndDrawer(); },
        [this] {
            HapticFeedback::lightImpact();
            if (Navigator* navigator = Navigator::of(this))
                navigator->pop();
        },
        QStringLiteral("Response Pace"), body));

    auto* content = new QWidget;
    auto* inner = new QVBoxLayout(content);
    inner->setContentsMargins(20, 20, 20, 28);
    inner->setSpacing(12);
    inner->addWidget(paceLabel(
        QStringLiteral("How long should Talvio\u2019s replies be by default?"), paceText(20, 600, white), content));
    inner->addWidget(paceLabel(QStringLiteral("You can still ask for more or less detail any time. This just sets "
                                              "the usual pace that feels best for you."),
        paceText(14, 400, style.timeText.color), content));
    inner->addSpacing(8);

    auto* card = new QWidget(content);
    card->setObjectName(QStringLiteral("responsePaceCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#responsePaceCard { background: %1; border-radius: %2px; }")
                            .arg(style.companionBubble.name(QColor::HexArgb))
                            .arg(static_cast<int>(kPaceCardRadius)));
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(20, 20, 20, 18);
    cardColumn->setSpacing(8);
    auto* nameRow = new QHBoxLayout;
    // The name and the description start empty and are filled by the render() call at the end of
    // the constructor.
    m_name = paceLabel(QString(), paceText(20, 600, style.accent), card);
    m_saving = new CircularProgressIndicator(style.accent, 2.0, 16.0, card);
    nameRow->addWidget(m_name);
    nameRow->addWidget(m_saving);
    nameRow->addStretch();
    cardColumn->addLayout(nameRow);
    m_description = paceLabel(QString(), paceText(15, 400, ink), card);
    cardColumn->addWidget(m_description);
    cardColumn->addSpacing(6);
    m_slider = new ResponsePaceSlider(card);
    cardColumn->addWidget(m_slider);
    auto* ends = new QHBoxLayout;
    ends->addWidget(paceLabel(QStringLiteral("Very Brief"), paceText(12, 500, style.processingText.color), card));
    ends->addStretch();
    ends->addWidget(paceLabel(QStringLiteral("Detailed"), paceText(12, 500, style.processingText.color), card));
    cardColumn->addLayout(ends);
    m_failure = paceLabel(QString(), paceText(13, 500, style.failureText), card);
    m_failure->setObjectName(QStringLiteral("responsePaceFailure"));
    m_failure->hide();
    cardColumn->addWidget(m_failure);
    inner->addWidget(card);

    inner->addSpacing(12);
    inner->addWidget(paceLabel(QStringLiteral("Tip"), paceText(16, 600, white), content));
    inner->addWidget(paceLabel(QStringLiteral("You can still say \"shorter\" or \"give me more detail\" anytime during "
                                              "a conversation to override the default for that turn."),
        paceText(14, 400, style.timeText.color), content));
    inner->addStretch();

    auto* scroll = new QScrollArea(body);
    setClearScrollContent(scroll, content);
    column->addWidget(scroll, 1);

    m_scaffold = new DrawerScaffold(
        body, [this] { return AppNavigator::buildSideMenu(this); }, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);

    connect(m_state, &ResponsePaceSettingsState::changed, this, &ResponsePaceSettingsScreen::render);
    // With tracking on, as QSlider has by default, valueChanged comes during a drag as well.
    // Dragging from 0 to 3 can therefore call save() for the stops on the way. A value equal to
    // the state's level is not saved.
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        if (value != m_state->level())
            m_state->save(value);
    });
    // The first render() fills the widgets from the state's initial level, so the screen is not
    // blank before load() brings a result. The connection is made earlier so that changes from
    // load() reach render().
    render();
    m_state->load();
}

ResponsePaceSettingsScreen::~ResponsePaceSettingsScreen() = default;

QString ResponsePaceSettingsScreen::levelName() const
{
    return m_name->text();
}

QString ResponsePaceSettingsScreen::levelDescription() const
{
    return m_description->text();
}

// isHidden() tells whether the indicator itself was hidden. isVisible() would also be false while
// the screen as a whole is not shown.
bool ResponsePaceSettingsScreen::isSavingShown() const
{
    return !m_saving->isHidden();
}

QString ResponsePaceSettingsScreen::failureShown() const
{
    return m_failure->isHidden() ? QString() : m_failure->text();
}

// Goes through ResponsePaceLevel::of(), so the name, the description and the slider agree even for
// a level outside the table.
void ResponsePaceSettingsScreen::render()
{
    const ResponsePaceLevel& level = ResponsePaceLevel::of(m_state->level());
    m_name->setText(level.name);
    m_description->setText(level.description);
    m_saving->setVisible(m_state->isSaving());
    m_failure->setText(m_state->failureText());
    m_failure->setVisible(m_state->saveFailed());
    if (m_slider->value() != level.level) {
        // If the state held level 9, the slider would go to 2, which differs from 9, and without
        // the blocker the handler in the constructor would save that 2.
        const QSignalBlocker block(m_slider);
        m_slider->setValue(level.level);
        m_slider->update();
    }
}
