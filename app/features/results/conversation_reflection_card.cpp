/*
 * Builds the reflection card shown after a call and animates it from one phase to the next. The
 * controller holds the phase, the answer, the chosen concerns and the typed details; the widgets
 * only read these and send taps back. A change signal runs render(), which builds a fresh view for
 * the phase and hands it to the stage, and the stage swaps it in directly or fades between
 * pictures of the old and new views. As views are thrown away on each rebuild, anything that must
 * survive has to live in the controller.
 */
#include "app/features/results/conversation_reflection_card.h"

#include "app/core/design/glass_card.h"
#include "app/core/design/styled_text.h"
#include "app/core/design/wrap_layout.h"
#include "app/features/results/conversation_reflection_controller.h"
#include "app/features/results/results_button.h"
#include "app/features/results/results_style.h"
#include "app/utils/text_cut.h"
#include "packages/core/haptics/haptic_feedback.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/curves.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {

using Controller = ConversationReflectionController;
using Answer = Controller::ConnectAgain;

// The return after the switch covers a value outside the three answers.
QColor answerColour(const ResultsStyle& s, Answer answer)
{
    switch (answer) {
    case Answer::yes:
        return s.green;
    case Answer::perhaps:
        return s.indigo;
    case Answer::no:
        return s.red;
    }
    return s.brand;
}

// Selection shows in two ways: the tint rises from 0.12 to 0.30, and the label changes from the
// chip's colour to the primary text colour. The radius is half the height, which gives fully
// rounded ends.
ResultsButton::Style chipStyle(const ResultsStyle& s, const QColor& colour, bool selected)
{
    return { .look = ResultsButton::Look::tinted,
        .color = colour,
        .tintOpacity = selected ? 0.30 : 0.12,
        .label = s.chip.withColor(selected ? s.textPrimary : colour),
        .height = 34,
        .radius = 17,
        .horizontalPadding = 14,
        .fullWidth = false };
}

StyledText* reflectionCentred(const QString& text, const TextStyle& style)
{
    auto* label = new StyledText(text, style);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    return label;
}

} // namespace

// While a phase gives way to the next, the two are shown as pictures: the old one fades out
// (ease-in) as the new one fades in (ease-out), and the stage's height moves from the old to the
// new over 350 ms (ease-in-out), clipping what does not fit yet.
class ReflectionPhaseStage : public QWidget {
public:
    static constexpr qint64 kResizeMs = 350;

    explicit ReflectionPhaseStage(QWidget* parent = nullptr)
        : QWidget(parent)
        , m_run(new AnimationController(kResizeMs, this))
    {
        // Each step of the run asks the parent layout for a new height, which heightForWidth()
        // derives from the run's value, and repaints the two pictures at their new opacities.
        connect(m_run, &AnimationController::valueChanged, this, [this] {
            updateGeometry();
            update();
        });
        connect(m_run, &AnimationController::statusChanged, this, [this](AnimationController::Status status) {
            if (status == AnimationController::Status::completed)
                settle();
        });
    }

    bool isSwitching() const { return m_run->isAnimating(); }

    // Makes view the stage's child and drops the previous one. A fade needs an earlier view and a
    // visible stage; otherwise, or when crossFade is false, the new view appears at once.
    void setView(QWidget* view, bool crossFade, qint64 fadeMs)
    {
        const bool fromOld = crossFade && m_view && isVisible();
        // The old picture and the current height have to be taken first, before the old view is
        // replaced and the layout reacts to the new one.
        QPixmap old = fromOld ? picture(m_view) : QPixmap();
        const int from = height();
        if (m_view)
            m_view->deleteLater();
        m_view = view;
        view->setParent(this);
        view->installEventFilter(this);
        place();
        if (!fromOld) {
            settle();
            view->show();
            return;
        }
        m_old = std::move(old);
        m_new = picture(view);
        // The live view stays hidden during the run, with its picture standing in for it, until
        // settle() shows it.
        view->hide();
        m_fromHeight = from;
        m_fadeMs = fadeMs;
        // Restarts from 0 even if an earlier run had not finished.
        m_run->forward(0.0);
        updateGeometry();
    }

    bool hasHeightForWidth() const override { return true; }
    // Between phases the height lies between the old and the new one: from 200 to 300, with the
    // curve at 0.5, it is 250. The target is worked out anew on each call, so a width change
    // during the run is taken into account.
    int heightForWidth(int width) const override
    {
        const int natural = naturalHeight(width);
        if (!isSwitching())
            return natural;
        return qRound(m_fromHeight + (natural - m_fromHeight) * Curves::easeInOut.transform(m_run->value()));
    }
    // Before the first layout the width can be 0, so 300 stands in to give wrapped text a sensible
    // height.
    QSize sizeHint() const override { return { 300, heightForWidth(width() > 0 ? width() : 300) }; }
    // Lets the layout make the stage smaller than its view, which is then clipped.
    QSize minimumSizeHint() const override { return { 0, 0 }; }

protected:
    // The stage has no layout of its own, so when the view's contents ask for a new layout it has
    // to resize the view and pass the changed height up itself. The event still goes on to the
    // view. Replaced views awaiting deletion no longer match m_view and are ignored.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_view && event->type() == QEvent::LayoutRequest) {
            place();
            updateGeometry();
        }
        return QWidget::eventFilter(watched, event);
    }
    void resizeEvent(QResizeEvent*) override { place(); }
    void paintEvent(QPaintEvent*) override
    {
        if (!isSwitching())
            return;
        // Converts the run's progress into that of the fade, which may be shorter. With a 300 ms
        // fade, halfway through the 350 ms run gives 175 / 300, about 0.58; the fade is complete
        // at 300 ms while the height keeps moving. The lower bound of 1 avoids a division by zero.
        const double fade = std::min(1.0, m_run->value() * kResizeMs / std::max<qint64>(1, m_fadeMs));
        QPainter painter(this);
        painter.setOpacity(1.0 - Curves::easeIn.transform(fade));
        painter.drawPixmap(0, 0, m_old);
        painter.setOpacity(Curves::easeOut.transform(fade));
        painter.drawPixmap(0, 0, m_new);
    }

private:
    // Views with wrapped text or chips grow taller as they get narrower, so the width is used
    // where the view supports it.
    int naturalHeight(int width) const
    {
        if (!m_view)
            return 0;
        return m_view->hasHeightForWidth() ? m_view->heightForWidth(width) : m_view->sizeHint().height();
    }
    void place()
    {
        // The view gets its full natural height even while the stage is shorter, so its contents
        // are cut off rather than squeezed.
        if (m_view)
            m_view->setGeometry(0, 0, width(), naturalHeight(width()));
    }
    QPixmap picture(QWidget* view)
    {
        // The view may not have been shown yet, so it is sized and its layout run by hand; the
        // children then have their final places when the picture is taken.
        view->setGeometry(0, 0, width(), naturalHeight(width()));
        if (view->layout())
            view->layout()->activate();
        return view->grab();
    }
    // The resting state after a finished run or a direct swap: the pictures are released and the
    // live view takes over.
    void settle()
    {
        m_old = {};
        m_new = {};
        if (m_view)
            m_view->show();
        updateGeometry();
        update();
    }

    AnimationController* m_run;
    QPointer<QWidget> m_view;
    QPixmap m_old;
    QPixmap m_new;
    int m_fromHeight = 0;
    qint64 m_fadeMs = 300;
};

ConversationReflectionCard::ConversationReflectionCard(QString room, QString partner, QWidget* parent)
    : QWidget(parent)
    , roomId(std::move(room))
    , partnerUserId(std::move(partner))
    , m_controller(new Controller(roomId, partnerUserId, this))
{
    m_stage = new ReflectionPhaseStage;
    m_frame = new GlassCard(m_stage, QMargins(18, 20, 18, 20), {}, 20.0, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_frame);
    // Connected before start() so that no change is missed; the render() below then shows the
    // starting phase if no signal has done so.
    connect(m_controller, &Controller::changed, this, &ConversationReflectionCard::render);
    m_controller->start();
    render();
}

QString ConversationReflectionCard::thanksText(bool withConcerns)
{
    return withConcerns ? QStringLiteral("Thanks for helping keep Talvio safe")
                        : QStringLiteral("Thanks for your feedback");
}

void ConversationReflectionCard::render()
{
    const int phase = static_cast<int>(m_controller->phase());
    // A repeated signal in the same phase is ignored, except in two phases whose look depends on
    // more than the phase: safety shows the chosen concerns and whether the report can be sent,
    // and submitted picks its text by hasConcerns(). Those are rebuilt in place, without a fade.
    if (phase == m_shownPhase && m_controller->phase() != Controller::Phase::safety
        && m_controller->phase() != Controller::Phase::submitted)
        return;
    const bool changedPhase = phase != m_shownPhase;
    m_shownPhase = phase;
    // The chips fade takes as long as the height change; the others end 50 ms before it.
    m_stage->setView(buildPhase(), changedPhase, m_controller->phase() == Controller::Phase::chips ? 350 : 300);
}

bool ConversationReflectionCard::isSwitchingPhase() const
{
    return m_stage->isSwitching();
}

// Returns a view without a parent, which setView() then adopts. The selection, text and dimming
// are fixed when it is built, so a later change in the controller shows up through a rebuild.
QWidget* ConversationReflectionCard::buildPhase()
{
    const ResultsStyle s = ResultsStyle::standard();
    auto* view = new QWidget;
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    switch (m_controller->phase()) {
    case Controller::Phase::prePause: {
        auto* heart = new ResultsButton(QString(), MaterialIcon::favorite,
            { .look = ResultsButton::Look::tinted,
                .color = s.brand,
                .label = s.body.withColor(s.brand),
                .height = 48,
                .radius = 24,
                .horizontalPadding = 14,
                .fullWidth = false });
        // A button used as a round badge; disabling it keeps it from reacting to taps.
        heart->setEnabled(false);
        column->addWidget(heart, 0, Qt::AlignHCenter);
        column->addWidget(
            reflectionCentred(QStringLiteral("Thank you for showing up\nfor that conversation."), s.cardTitle));
        break;
    }
    case Controller::Phase::question: {
        column->addWidget(reflectionCentred(QStringLiteral("Would you chat again?"), s.cardTitle));
        auto* tiles = new QHBoxLayout;
        tiles->setSpacing(10);
        const struct {
            Answer answer;
            const char* label;
            MaterialIcon icon;
        } options[] = { { Answer::yes, "Yes", MaterialIcon::check },
            { Answer::perhaps, "Perhaps", MaterialIcon::question_mark }, { Answer::no, "No", MaterialIcon::close } };
        for (const auto& option : options) {
            const QColor colour = answerColour(s, option.answer);
            auto* tile = new ResultsButton(QString::fromLatin1(option.label), option.icon,
                { .look = ResultsButton::Look::tinted,
                    .color = colour,
                    .tintOpacity = 0.12,
                    .label = s.pill.withColor(colour),
                    .height = 76,
                    .radius = 16,
                    .stacked = true });
            // Captures the answer by value, because the options array is gone by the time the tile
            // is tapped.
            connect(tile, &QAbstractButton::clicked, this, [this, answer = option.answer] {
                HapticFeedback::lightImpact();
                m_controller->onAnswer(answer);
            });
            tiles->addWidget(tile, 1);
        }
        column->addLayout(tiles);
        break;
    }
    case Controller::Phase::chips: {
        // Falls back to yes, so the title, chips and colours are defined even without a stored
        // answer.
        const Answer answer = m_controller->answer().value_or(Answer::yes);
        column->addWidget(reflectionCentred(Controller::chipsTitle(answer), s.cardTitle));
        column->addWidget(reflectionCentred(QStringLiteral("Optional — tap one or skip"), s.secondary));
        auto* chips = new QWidget;
        auto* wrap = new WrapLayout(chips, 8, 8, Qt::AlignHCenter);
        wrap->setContentsMargins(0, 0, 0, 0);
        for (const auto& chip : Controller::chips(answer)) {
            // This chip stands out in red with a shield, whichever answer it is listed under.
            const bool unsafe = chip.key == QLatin1String(Controller::kFeltUnsafe);
            auto* button
                = new ResultsButton(chip.label, unsafe ? std::optional(MaterialIcon::shield_outlined) : std::nullopt,
                    chipStyle(s, unsafe ? s.red : answerColour(s, answer), false));
            connect(button, &QAbstractButton::clicked, this, [this, key = chip.key] {
                HapticFeedback::selectionClick();
                m_controller->onChipTap(key);
            });
            wrap->addWidget(button);
        }
        column->addWidget(chips);
        auto* skip = new ResultsButton(QStringLiteral("Skip"), std::nullopt,
            { .look = ResultsButton::Look::plain, .label = s.secondary, .height = 32, .fullWidth = false });
        connect(skip, &QAbstractButton::clicked, m_controller, &Controller::onSkip);
        column->addWidget(skip, 0, Qt::AlignHCenter);
        break;
    }
    case Controller::Phase::safety: {
        auto* header = new QHBoxLayout;
        auto* back = new ResultsButton(QString(), MaterialIcon::arrow_back,
            { .look = ResultsButton::Look::tinted,
                .color = s.textSecondary,
                .label = s.body,
                .height = 36,
                .radius = 18,
                .horizontalPadding = 8,
                .fullWidth = false });
        connect(back, &QAbstractButton::clicked, this, [this] {
            HapticFeedback::lightImpact();
            m_controller->onSafetyBack();
        });
        header->addWidget(back);
        header->addWidget(new StyledText(QStringLiteral("What happened?"), s.cardTitle), 1);
        column->addLayout(header);
        column->addWidget(new StyledText(QStringLiteral("Tap all that apply"), s.secondary));
        auto* concerns = new QWidget;
        auto* wrap = new WrapLayout(concerns, 8, 8);
        wrap->setContentsMargins(0, 0, 0, 0);
        for (const auto& concern : Controller::concerns()) {
            const bool selected = m_controller->selectedConcerns().contains(concern.key);
            // Red needs both the selection and this one key; unselected, the chip looks like the
            // others.
            const QColor colour = selected && concern.key == QLatin1String("age_misrepresentation") ? s.red : s.brand;
            auto* button = new ResultsButton(concern.label, std::nullopt, chipStyle(s, colour, selected));
            connect(button, &QAbstractButton::clicked, this, [this, key = concern.key] {
                HapticFeedback::selectionClick();
                m_controller->toggleConcern(key);
            });
            wrap->addWidget(button);
        }
        column->addWidget(concerns);
        auto* details = new QPlainTextEdit;
        details->setPlaceholderText(QStringLiteral("Optional details..."));
        details->setTabChangesFocus(true);
        // Restores the typed text after a rebuild. This comes before textChanged is connected, so
        // it is not reported back as an edit.
        details->setPlainText(m_controller->details());
        // Room for two lines plus 18 pixels for padding and border: a line height of 20 gives 58.
        details->setFixedHeight(int(s.body.lineHeight() * 2 + 18));
        details->setFont(s.body.font());
        // HexArgb keeps the alpha channel, so translucent theme colours stay translucent in the
        // style sheet.
        details->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1px solid %3;"
                                              " border-radius: 12px; padding: 4px 8px; }")
                                   .arg(s.cardBg.name(QColor::HexArgb), s.textPrimary.name(QColor::HexArgb),
                                       s.cardBorder.name(QColor::HexArgb)));
        auto* counter = new StyledText(
            QStringLiteral("%1/%2").arg(m_controller->details().size()).arg(Controller::kDetailsMaxLength),
            s.secondary);
        counter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        connect(details, &QPlainTextEdit::textChanged, this, [this, details, counter] {
            const QString text = details->toPlainText();
            if (text.size() > Controller::kDetailsMaxLength) {
                // At most 300 characters can be entered.
                QSignalBlocker block(details);
                details->setPlainText(TextCut::leftCharacters(text, Controller::kDetailsMaxLength));
                details->moveCursor(QTextCursor::End);
            }
            // Reads the editor again, so the controller gets the shortened text when it was cut.
            m_controller->setDetails(details->toPlainText());
            counter->setText(
                QStringLiteral("%1/%2").arg(m_controller->details().size()).arg(Controller::kDetailsMaxLength));
        });
        column->addWidget(details);
        column->addWidget(counter);
        auto* submit = new ResultsButton(QStringLiteral("Submit Report"), std::nullopt,
            { .look = ResultsButton::Look::gradient,
                .color = s.red,
                .gradientEnd = s.red,
                .label = s.button,
                .height = 48,
                .radius = 14 });
        // The button only looks disabled and still receives clicks, so the handler checks the
        // condition again. The button takes ownership of the effect.
        if (!m_controller->canSubmitReport()) {
            auto* dim = new QGraphicsOpacityEffect(submit);
            dim->setOpacity(0.35);
            submit->setGraphicsEffect(dim);
        }
        connect(submit, &QAbstractButton::clicked, this, [this] {
            if (!m_controller->canSubmitReport())
                return;
            HapticFeedback::lightImpact();
            m_controller->submitSafetyConcern();
        });
        column->addWidget(submit);
        break;
    }
    case Controller::Phase::submitted: {
        auto* check = new ResultsButton(QString(), MaterialIcon::check,
            { .look = ResultsButton::Look::tinted,
                .color = s.green,
                .label = s.body.withColor(s.green),
                .height = 40,
                .radius = 20,
                .horizontalPadding = 10,
                .fullWidth = false });
        check->setEnabled(false);
        column->addWidget(check, 0, Qt::AlignHCenter);
        // The wording depends on whether concerns were reported, which is why render() rebuilds
        // this phase on each change.
        column->addWidget(reflectionCentred(thanksText(m_controller->hasConcerns()), s.cardTitle));
        break;
    }
    }
    return view;
}
