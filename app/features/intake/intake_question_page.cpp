/*
 * Runs a page where one question is answered in free text, typed or dictated, and hands control to
 * the wizard through the callbacks in its actions. The answer's controller holds the text: typing
 * goes from the field to it, a change made elsewhere comes back from it, and each direction writes
 * only when the two differ, so the pair settles instead of looping. A change of the controller
 * also updates the Next button and, once a dictation has been used, may schedule the move to the
 * next question. The progress animation keeps start times and works out its look from the
 * monotonic clock at each paint.
 */
#include "app/features/intake/intake_question_page.h"

#include "app/core/design/styled_text.h"
#include "app/features/intake/intake_icons.h"
#include "app/widgets/clear_scroll_area.h"
#include "app/widgets/voice_input_widget.h"
#include "packages/core/clock/clock.h"
#include "packages/core/clock/clock_timer.h"
#include "packages/core/haptics/haptic_feedback.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/foundation/curves.h"
#include "packages/design_system/foundation/round_icon_button.h"
#include "packages/design_system/foundation/text_editing_controller.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QRadialGradient>
#include <QScrollArea>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// One full breath of the halo, out and back.
constexpr qint64 kIllustrationLoopMs = 2400;

// The index counts from 0, so index 2 of 7 gives 3/7, about 0.43. Index -1 gives 0, which lets the
// first question's bar grow from empty, and a total of 0 or less gives 0 instead of a division by
// zero.
double questionProgress(int index, int total)
{
    return total <= 0 ? 0.0 : std::clamp(static_cast<double>(index + 1) / total, 0.0, 1.0);
}

// The rounded progress bar with the glowing dot at its end while the question is new.
class IntakeProgressBar : public QWidget {
public:
    // Both functions are asked again on each paint, so the bar keeps no animation state; whoever
    // changes their results has to call update().
    IntakeProgressBar(const IntakeStyle& style, std::function<double()> progress, std::function<double()> pulse)
        : m_style(style)
        , m_progress(std::move(progress))
        , m_pulse(std::move(pulse))
    {
        // The halo has radius 6 around the middle of the track, so it needs the full 12, although
        // the track itself is only 6 high.
        setFixedHeight(12);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF track(0, 3, width(), 6);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_style.progressTrack);
        painter.drawRoundedRect(track, 3, 3);
        QRectF fill = track;
        fill.setWidth(track.width() * m_progress());
        painter.setBrush(m_style.progressFill);
        painter.drawRoundedRect(fill, 3, 3);
        if (const double shown = m_pulse(); shown > 0.0) {
            // Sits 3 inside the fill's end, so the dot of radius 3 closes flush with it. Near zero
            // progress the minimum of 6 keeps the halo from being cut at the left edge: a fill
            // ending at 4 would give 1 and is moved to 6.
            const QPointF centre(std::max(6.0, fill.right() - 3), track.center().y());
            painter.setOpacity(shown);
            // A soft halo of the dot's own white around it.
            QRadialGradient halo(centre, 6);
            // The colour stays full out to half the radius, which is the dot's own edge, and then
            // fades to the same colour with alpha 0, so the rim does not pass through another
            // tint.
            QColor glow = m_style.progressDot;
            halo.setColorAt(0.5, glow);
            glow.setAlphaF(0.0);
            halo.setColorAt(1.0, glow);
            painter.setBrush(halo);
            painter.drawEllipse(centre, 6, 6);
            painter.setBrush(m_style.progressDot);
            painter.drawEllipse(centre, 3, 3);
        }
    }

private:
    IntakeStyle m_style;
    std::function<double()> m_progress;
    std::function<double()> m_pulse;
};

// The answer field: as tall as its text, from its least height on (no line or length limit); the
// page's scroll area scrolls a long answer, the field never does.
class IntakeAnswerField : public QPlainTextEdit {
public:
    explicit IntakeAnswerField(int leastHeight)
        : m_leastHeight(leastHeight)
    {
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // With a fixed vertical policy the layout takes the height from sizeHint() as it is, so
        // the field grows only when the hint does.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // More or fewer lines change the document's size, and the layout then has to ask for the
        // hints again.
        connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &QWidget::updateGeometry);
    }

    QSize sizeHint() const override { return { QPlainTextEdit::sizeHint().width(), fittingHeight() }; }
    // The least height equals the wanted one, because a field squeezed below its text would hide
    // lines that no scroll bar could reach.
    QSize minimumSizeHint() const override { return { QPlainTextEdit::minimumSizeHint().width(), fittingHeight() }; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        // The base class lays the text out at the new width first; only then does fittingHeight()
        // measure the right wrapping. Asking for a new layout only when the height is off lets the
        // resizing come to rest.
        QPlainTextEdit::resizeEvent(event);
        // Another width wraps the text anew.
        if (height() != fittingHeight())
            updateGeometry();
    }

private:
    // Adds up the blocks in pixels, because a plain text edit's layout reports its document height
    // in lines. With margins of 4, lines of 20 and 26 around the text, three lines need 68 + 26 =
    // 94 and the least height of 120 wins, while five need 108 + 26 = 134. Rounding up keeps the
    // last line whole.
    int fittingHeight() const
    {
        QAbstractTextDocumentLayout* layout = document()->documentLayout();
        double text = 2 * document()->documentMargin();
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
            text += layout->blockBoundingRect(block).height();
        // The frame, border and padding around the text.
        const int chrome = height() - viewport()->height();
        return std::max(m_leastHeight, static_cast<int>(std::ceil(text)) + chrome);
    }

    int m_leastHeight;
};

// A looping illustration: the question's icon in a softly breathing halo.
class IntakeQuestionIllustration : public QWidget {
public:
    IntakeQuestionIllustration(const IntakeStyle& style, IntakeIcon icon)
        : m_style(style)
        , m_icon(icon)
    {
        setFixedSize(120, 120);
        // About 30 repaints a second for as long as the illustration lives; as its child, the
        // timer ends with it.
        auto* frames = new ClockTimer(this);
        frames->setInterval(33);
        connect(frames, &ClockTimer::timeout, this, qOverload<>(&QWidget::update));
        frames->start();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double phase
            = static_cast<double>(Clock::instance().monotonicMs() % kIllustrationLoopMs) / kIllustrationLoopMs;
        // The cosine starts and ends the loop at 0, so it repeats without a jump. At 600 ms the
        // breath is 0.5 and the radius 49; at 1200 ms it is 1 and the radius 54, still inside the
        // 60 that the widget allows.
        const double breath = 0.5 - 0.5 * std::cos(phase * 2 * std::numbers::pi);
        const QPointF centre = QRectF(rect()).center();
        QColor halo = m_style.questionAccent;
        halo.setAlphaF(0.12 + 0.1 * breath);
        painter.setPen(Qt::NoPen);
        painter.setBrush(halo);
        painter.drawEllipse(centre, 44 + 10 * breath, 44 + 10 * breath);
        QColor core = m_style.questionAccent;
        core.setAlphaF(0.22);
        painter.setBrush(core);
        painter.drawEllipse(centre, 36, 36);
        IntakeIcons::paint(painter, QRectF(centre.x() - 22, centre.y() - 22, 44, 44), m_icon, m_style.questionIcon);
    }

private:
    IntakeStyle m_style;
    IntakeIcon m_icon;
};

} // namespace

// The answer may be null, and the page then shows an empty field whose text goes nowhere. It is
// held in a QPointer, so a controller destroyed before the page reads as null later on.
IntakeQuestionPage::IntakeQuestionPage(
    const IntakeQuestion& question, TextEditingController* answer, IntakePageActions actions, QWidget* parent)
    : QWidget(parent)
    , m_style(IntakeStyle::current())
    , m_question(question)
    , m_answer(answer)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("intakeQuestionPage"));
    // Also serves as the field's first text below. The start of a dictation replaces it with the
    // text of that moment.
    m_textBeforeDictation = answer ? answer->text() : QString();
    // A new question: the bar grows from the previous question's progress, with the dot shown.
    m_fromProgress = questionProgress(m_actions.index - 1, m_actions.total);
    // The bar's growth, the dot's fade in and the end of the frame timer are all measured from
    // this moment.
    m_progressStartMs = Clock::instance().monotonicMs();
    m_progressPulse = true;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget;
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(4, 8, 12, 8);
    barRow->setSpacing(8);
    auto* back = new RoundIconButton(MaterialIcon::arrow_back_ios_new, 20, 44, m_style.questionKicker.color, [this] {
        if (m_actions.back)
            m_actions.back();
    });
    back->setObjectName(QStringLiteral("intakeBack"));
    barRow->addWidget(back, 0, Qt::AlignTop);
    auto* middle = new QVBoxLayout;
    middle->setSpacing(6);
    auto* kicker = new QHBoxLayout;
    kicker->setSpacing(8);
    auto* icon = new QWidget;
    icon->setFixedSize(20, 20);
    kicker->addWidget(icon);
    // This plain widget is painted by eventFilter(), which recognises it by the object name set
    // next. Changing the name in one place alone leaves the icon blank.
    icon->installEventFilter(this);
    icon->setObjectName(QStringLiteral("intakeQuestionIcon"));
    kicker->addWidget(new StyledText(QStringLiteral("Let's get to know you"), m_style.questionKicker), 1);
    middle->addLayout(kicker);
    m_progressBar = new IntakeProgressBar(
        m_style, [this] { return shownProgress(); }, [this] { return progressDotOpacity(); });
    middle->addWidget(m_progressBar);
    auto* counter = new StyledText(counterText(m_actions.index, m_actions.total), m_style.questionCounter);
    counter->setObjectName(QStringLiteral("intakeCounter"));
    middle->addWidget(counter);
    barRow->addLayout(middle, 1);
    FilledButton::Style skipLook;
    // The accent at alpha 30 of 255, about 12 %. The disabled colours repeat the enabled ones, so
    // the look does not depend on that state.
    skipLook.fill
        = QColor(m_style.questionAccent.red(), m_style.questionAccent.green(), m_style.questionAccent.blue(), 30);
    skipLook.disabledFill = skipLook.fill;
    skipLook.foreground = m_style.saveSkipLabel.color;
    skipLook.disabledForeground = m_style.saveSkipLabel.color;
    skipLook.height = 32;
    skipLook.radius = 16;
    skipLook.horizontalPadding = 12;
    skipLook.label = m_style.saveSkipLabel;
    // Unlike Next, this asks for no answer and also works during a recording.
    auto* skip = new FilledButton(
        QStringLiteral("Save & Skip"),
        [this] {
            if (m_actions.skip)
                m_actions.skip();
        },
        skipLook);
    skip->setObjectName(QStringLiteral("intakeSkip"));
    barRow->addWidget(skip, 0, Qt::AlignTop);
    column->addWidget(bar);

    auto* scroll = new QScrollArea;
    auto* content = new QWidget;
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(24, 8, 24, 24);
    body->setSpacing(12);
    body->addWidget(new IntakeQuestionIllustration(m_style, question.icon), 0, Qt::AlignLeft);
    body->addWidget(new StyledText(question.title, m_style.questionTitle));
    body->addWidget(new StyledText(question.prompt, m_style.questionPrompt));
    body->addSpacing(8);

    m_field = new IntakeAnswerField(kAnswerLeastHeight);
    m_field->setObjectName(QStringLiteral("intakeAnswerField"));
    // Tab moves on to the next control instead of entering a tab character.
    m_field->setTabChangesFocus(true);
    m_field->setPlaceholderText(QStringLiteral("Tap the mic or type your answer…"));
    // Filled before textChanged is connected below, so the first text is not written back to the
    // controller.
    m_field->setPlainText(m_textBeforeDictation);
    m_field->setFont(m_style.answerText.font());
    m_field->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: %1; border: 1px solid %2; border-radius: 16px;"
                       " padding: 12px; color: %3; }")
            .arg(cssColor(m_style.answerCard), cssColor(m_style.answerBorder), cssColor(m_style.answerText.color)));
    QPalette palette = m_field->palette();
    palette.setColor(QPalette::PlaceholderText, m_style.answerHint);
    m_field->setPalette(palette);
    // Lets eventFilter() see the Enter key before the field turns it into a line break.
    m_field->installEventFilter(this);
    body->addWidget(m_field);

    auto* actionsRow = new QHBoxLayout;
    actionsRow->addStretch(1);
    // The callback uses m_voice and m_next, so it may run only once both are set.
    m_voice = new VoiceInputWidget(
        answer, false, [this](const QString& state) { onRecordingStateChanged(state); }, 56);
    m_voice->setObjectName(QStringLiteral("intakeVoice"));
    actionsRow->addWidget(m_voice);
    body->addLayout(actionsRow);

    FilledButton::Style nextLook;
    nextLook.fill = m_style.nextFill;
    nextLook.disabledFill = m_style.nextFill;
    nextLook.foreground = m_style.nextLabel.color;
    nextLook.disabledForeground = m_style.nextLabel.color;
    nextLook.height = 48;
    nextLook.radius = 24;
    nextLook.horizontalPadding = 24;
    nextLook.label = m_style.nextLabel;
    // submit() gives its own haptic, for the Enter key as well, so the button adds none.
    nextLook.haptic = false;
    nextLook.icon = IntakeIcons::path(IntakeGlyph::arrowForward);
    m_next = new FilledButton(
        QStringLiteral("Next"), [this] { submit(); }, nextLook);
    m_next->setObjectName(QStringLiteral("intakeNext"));
    body->addWidget(m_next, 0, Qt::AlignRight);
    body->addStretch(1);
    setClearScrollContent(scroll, content);
    column->addWidget(scroll, 1);

    if (answer) {
        connect(answer, &TextEditingController::textChanged, this, [this](const QString& text) {
            // Typed text comes back here equal to the field's and is left alone. Setting it again
            // would throw the cursor out of place on each keystroke.
            if (m_field->toPlainText() != text) {
                // Keeps the field from reporting this text back to the controller. The document's
                // own signals still go out, so the field's height follows.
                const QSignalBlocker quiet(m_field);
                m_field->setPlainText(text);
                // Setting the text puts the cursor at the start; at the end the user can carry on
                // writing.
                m_field->moveCursor(QTextCursor::End);
            }
            // Runs for typed and outside changes alike, which is why it stands after the
            // comparison and not inside it.
            onTextChange();
        });
    }
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        if (m_answer && m_answer->text() != m_field->toPlainText())
            m_answer->setText(m_field->toPlainText());
    });

    m_frames = new ClockTimer(this);
    m_frames->setInterval(16);
    connect(m_frames, &ClockTimer::timeout, this, [this] {
        // The repaint is asked for before the end is tested, so the last tick still draws. With
        // the present values the timer runs for max(400, 350 + 200) = 550 ms.
        m_progressBar->update();
        // Until the bar has grown and the dot has faded out again.
        if (Clock::instance().monotonicMs() - m_progressStartMs >= std::max(kProgressMs, kPulseMs + kDotFadeMs))
            m_frames->stop();
    });
    m_frames->start();
    QPointer<IntakeQuestionPage> self = this;
    // Turns the dot from fading in to fading out. The end time is set along with the flag, before
    // the repaint, since progressDotOpacity() measures the fade from it.
    ClockTimer::singleShot(kPulseMs, this, [self] {
        if (!self)
            return;
        self->m_progressPulse = false;
        self->m_pulseEndMs = Clock::instance().monotonicMs();
        self->m_progressBar->update();
    });
    // Needs m_next to exist; a stored answer makes Next visible from the start.
    refresh();
}

IntakeQuestionPage::~IntakeQuestionPage() = default;

// Takes the index from 0 and shows it from 1; the last question, index 6 of 7, has 0 left.
QString IntakeQuestionPage::counterText(int index, int total)
{
    return QStringLiteral("Question %1 of %2 · %3 left").arg(index + 1).arg(total).arg(total - index - 1);
}

// Eases from the previous question's share to this one's. For index 2 of 7 it goes from 0.286 to
// 0.429 and stands at about 0.357 after 200 of the 400 ms; the clamp then holds it at the end
// value.
double IntakeQuestionPage::shownProgress() const
{
    const double to = questionProgress(m_actions.index, m_actions.total);
    const double t
        = std::clamp(static_cast<double>(Clock::instance().monotonicMs() - m_progressStartMs) / kProgressMs, 0.0, 1.0);
    return m_fromProgress + (to - m_fromProgress) * Curves::easeInOutQuad.transform(t);
}

// The dot is at 0.5 after 100 ms, full from 200 to 350, back at 0.5 at 450 and gone at 550. In the
// last line the first factor is the level reached when the pulse ended, so a pulse shorter than
// the fade would sink from its partial level without a jump.
double IntakeQuestionPage::progressDotOpacity() const
{
    const auto share
        = [](qint64 elapsedMs) { return std::clamp(static_cast<double>(elapsedMs) / kDotFadeMs, 0.0, 1.0); };
    const qint64 now = Clock::instance().monotonicMs();
    if (m_progressPulse)
        return share(now - m_progressStartMs);
    // Out from wherever the fade in had come, over the same time.
    return share(m_pulseEndMs - m_progressStartMs) * (1.0 - share(now - m_pulseEndMs));
}

void IntakeQuestionPage::onRecordingStateChanged(const QString& state)
{
    if (state == QLatin1String("start")) {
        // onTextChange() compares against this text to tell whether the dictation brought anything
        // new.
        m_textBeforeDictation = m_answer ? m_answer->text() : QString();
        m_dictationUsed = true;
        // Lets each new dictation schedule an advance, even after an earlier one has done so.
        m_advanceScheduled = false;
        m_isRecording = true;
    } else {
        // The end alone does not move on: the advance waits for a change of the answer that
        // arrives while no recording runs.
        m_isRecording = false;
    }
    m_voice->setActive(m_isRecording);
    refresh();
}

// Schedules the advance once a dictation has been used, no recording runs and the trimmed text is
// neither empty nor what it was before. With "Tea" before, "Tea " does nothing, while "Tea and
// books" moves on.
void IntakeQuestionPage::onTextChange()
{
    // Comes before the early return, because Next depends on the text even when no advance is due.
    refresh();
    const QString now = m_answer ? m_answer->text().trimmed() : QString();
    const bool changed = !now.isEmpty() && now != m_textBeforeDictation.trimmed();
    if (!m_dictationUsed || m_isRecording || !changed || m_advanceScheduled)
        return;
    // Set before the wait, so further changes within the 500 ms do not start a second timer and
    // call next twice.
    m_advanceScheduled = true;
    QPointer<IntakeQuestionPage> self = this;
    ClockTimer::singleShot(kAutoAdvanceMs, this, [self] {
        if (!self)
            return;
        HapticFeedback::lightImpact();
        if (self->m_actions.next)
            self->m_actions.next();
    });
}

// Decides both the button's visibility and whether submit() acts, so the two agree. Blank text
// counts as no answer.
bool IntakeQuestionPage::isNextShown() const
{
    return m_answer && !m_answer->text().trimmed().isEmpty() && !m_isRecording;
}

// The Enter key gets here even while Next is hidden, so the condition is tested again.
void IntakeQuestionPage::submit()
{
    if (!isNextShown())
        return;
    HapticFeedback::lightImpact();
    if (m_actions.next)
        m_actions.next();
}

// Has to run after each change of the answer or of the recording state, since nothing else updates
// the button.
void IntakeQuestionPage::refresh()
{
    m_next->setVisible(isNextShown());
}

void IntakeQuestionPage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, m_style.questionTop);
    gradient.setColorAt(1, m_style.questionBottom);
    painter.fillRect(rect(), gradient);
}

bool IntakeQuestionPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Shift with Enter falls through to the field and makes a line break. Plain Enter is
        // consumed even when submit() refuses, so it never adds an empty line.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ShiftModifier)) {
            submit();
            return true;
        }
    }
    // Painting on another widget works here because the filter runs while that widget's paint
    // event is being delivered. Returning true then skips its own painting.
    if (event->type() == QEvent::Paint && watched->objectName() == QLatin1String("intakeQuestionIcon")) {
        auto* icon = static_cast<QWidget*>(watched);
        QPainter painter(icon);
        IntakeIcons::paint(painter, QRectF(icon->rect()), m_question.icon, m_style.questionIcon);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
