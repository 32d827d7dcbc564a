/*
 * Runs the intake questionnaire as a single widget that shows one page at a time and leaves the
 * answers and step logic to its controller. Page buttons call the controller through callbacks,
 * the controller emits changed, and rebuild() swaps in the page for the new step with a short
 * slide and fade. A spinner stands in until the questions are loaded, and a veil covers the page
 * during a save. When the controller asks to leave, directly or after the success dialog,
 * m_navigated makes sure that the wizard navigates only once.
 */
#include "app/features/intake/intake_wizard.h"

#include "app/core/design/styled_text.h"
#include "app/core/navigation/navigator.h"
#include "app/core/navigation/scaffold_messenger.h"
#include "app/features/account/notification_permission_screen.h"
#include "app/features/intake/intake_dob_page.h"
#include "app/features/intake/intake_page_kit.h"
#include "app/features/intake/intake_profile_picture_page.h"
#include "app/features/intake/intake_question_page.h"
#include "app/features/intake/intake_radio_page.h"
#include "app/features/intake/intake_select_page.h"
#include "app/features/intake/intake_style.h"
#include "app/features/shell/chat_home_wrapper.h"
#include "app/widgets/common_functions.h"
#include "packages/core/clock/clock.h"
#include "packages/core/clock/clock_timer.h"
#include "packages/core/haptics/haptic_feedback.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"
#include "packages/design_system/foundation/curves.h"
#include "packages/design_system/foundation/material_icons.h"
#include "packages/design_system/tokens/app_colors.h"

#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// The share of the wizard's width by which a new page starts to the right: 60 px at a width of
// 400.
constexpr double kSlideShare = 0.15;

// The veil over the wizard while it saves: it takes every tap.
class IntakeSavingVeil : public QWidget {
public:
    IntakeSavingVeil(const QColor& colour, QWidget* parent)
        : QWidget(parent)
        , m_colour(colour)
    {
        setObjectName(QStringLiteral("intakeSavingVeil"));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new CircularProgressIndicator(argb(AppColors::white)), 0, Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), m_colour); }
    // Accepting the press keeps it from propagating to the wizard, whose own handler would dismiss
    // the keyboard.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }

private:
    QColor m_colour;
};

// "Profile updated": the dialog after a sign-up intake was saved.
class IntakeSuccessCard : public QWidget {
public:
    // The card has a fixed width of 300, which leaves 252 for the contents between the side
    // margins; its height follows from the layout.
    IntakeSuccessCard()
    {
        setObjectName(QStringLiteral("intakeSuccessDialog"));
        setFixedWidth(300);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(24, 28, 24, 28);
        column->setSpacing(12);
        column->addWidget(new MaterialIconView(MaterialIcon::check_circle_rounded, 48, argb(AppColors::emerald)), 0,
            Qt::AlignHCenter);
        const IntakeStyle style = IntakeStyle::current();
        TextStyle title = style.sheetTitle;
        auto* heading = new StyledText(QStringLiteral("Profile updated"), title);
        heading->setAlignment(Qt::AlignCenter);
        column->addWidget(heading);
        auto* message = new StyledText(QStringLiteral("Your info has been saved successfully."), style.entrySubtitle);
        message->setAlignment(Qt::AlignCenter);
        column->addWidget(message);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath card;
        // Only the rounded shape is filled, so the four corners outside it stay unpainted.
        card.addRoundedRect(QRectF(rect()), 20, 20);
        painter.fillPath(card, IntakeStyle::current().sheetFill);
    }
};

} // namespace

// The spinner, the veil and the timer must exist before rebuild() runs at the end, since it uses
// them without a null check.
IntakeWizard::IntakeWizard(
    IntakeOrigin origin, InTakeModelRequest initialAnswers, QList<IntakeQuestion> questions, QWidget* parent)
    : QWidget(parent)
    , m_controller(new IntakeWizardController(origin, std::move(initialAnswers), std::move(questions), this))
{
    setObjectName(QStringLiteral("intakeWizard"));
    setFocusPolicy(Qt::StrongFocus);
    const IntakeStyle style = IntakeStyle::current();
    auto* loading = new CircularProgressIndicator(style.onPage, 3.0, 36.0, this);
    m_loading = loading;
    m_veil = new IntakeSavingVeil(style.savingVeil, this);
    m_veil->hide();
    m_transition = new ClockTimer(this);
    m_transition->setInterval(16);
    connect(m_transition, &ClockTimer::timeout, this, [this] {
        if (!m_page)
            return m_transition->stop();
        // Progress comes from the elapsed time and not from the number of ticks, so a late tick
        // jumps ahead instead of lengthening the transition. The clamp makes the last tick land
        // exactly on 1.0.
        const double t = std::clamp(
            static_cast<double>(Clock::instance().monotonicMs() - m_transitionStartMs) / kTransitionMs, 0.0, 1.0);
        const double eased = Curves::easeInOutQuad.transform(t);
        // Halfway through, eased is 0.5: at a width of 400 the page sits at x = 30 with half its
        // opacity.
        m_page->move(static_cast<int>(width() * kSlideShare * (1.0 - eased)), 0);
        if (m_fade)
            m_fade->setOpacity(eased);
        if (t >= 1.0) {
            m_transition->stop();
            // Removing the effect deletes it, so m_fade has to be cleared with it. The page then
            // paints directly again.
            m_page->setGraphicsEffect(nullptr);
            m_fade = nullptr;
        }
    });

    connect(m_controller, &IntakeWizardController::changed, this, &IntakeWizard::rebuild);
    connect(m_controller, &IntakeWizardController::snackBar, this, [this](const QString& text, qint64 ms, bool error) {
        showSnackBar(text, error ? argb(AppColors::red) : argb(AppColors::snackBarBackground), ms);
    });
    connect(m_controller, &IntakeWizardController::progressSaved, this, [this](const QString& text) {
        showSnackBar(text, argb(BrandColors::skyBlue), IntakeWizardController::kProgressSnackBarMs);
    });
    connect(m_controller, &IntakeWizardController::leave, this, &IntakeWizard::leave);
    connect(m_controller, &IntakeWizardController::showSuccess, this,
        [this](IntakeWizardController::Leave then) { showSuccessAndGoHome(then); });

    // The wizard refuses to be popped: a back request steps back through the questions instead,
    // also after a tap on an empty part of the page has taken the keyboard focus away.
    Navigator::setBackAction(this, [this] { requestBack(); });

    // rebuild() first sets the spinner and veil for the controller's starting state. init() comes
    // last, so that whatever it emits reaches the connections made above.
    trackScreenView();
    rebuild();
    m_controller->init();
}

IntakeWizard::~IntakeWizard() = default;

QVariantMap IntakeWizard::screenProperties() const
{
    return m_controller->screenProperties();
}

// Runs on every change the controller reports, so it must be cheap and harmless to repeat:
// visibility is refreshed each time, but the page is replaced only when the step differs.
void IntakeWizard::rebuild()
{
    const bool loaded = m_controller->isLoaded();
    m_loading->setVisible(!loaded);
    m_veil->setVisible(m_controller->isSaving());
    m_veil->raise();
    // The current question is not asked for until loading is done.
    if (!loaded)
        return;
    QString key;
    // Index and id together identify the step, for example "q2-dob" for the question dob at index
    // 2.
    const QString wanted = m_controller->isPhotoStep()
        ? QStringLiteral("profile-picture")
        : QStringLiteral("q%1-%2").arg(m_controller->currentIndex()).arg(m_controller->currentQuestion().id);
    // Keeping the page on the same step preserves its widgets with their focus and cursor, and
    // does not replay the transition.
    if (m_page && wanted == m_switchKey)
        return;
    QWidget* page = buildPage(key);
    // The change may come from a button on this very page, whose handler is still running, so the
    // deletion waits for the event loop.
    if (m_page)
        m_page->deleteLater();
    m_page = page;
    // m_switchKey decides whether to swap and contains the index; m_pageKey holds the name that
    // buildPage() gave the page, such as "select-dob".
    m_switchKey = wanted;
    m_pageKey = key;
    page->setParent(this);
    page->resize(size());
    m_fade = new QGraphicsOpacityEffect(page);
    // Opacity and offset are set before show(), so the page never flashes at its final position.
    m_fade->setOpacity(0.0);
    page->setGraphicsEffect(m_fade);
    page->move(static_cast<int>(width() * kSlideShare), 0);
    page->show();
    // The page was parented after the veil and so lies above it; without this second raise it
    // would cover the veil.
    m_veil->raise();
    // A page that arrives during a running transition restarts the clock, and the ticks then move
    // the new page.
    m_transitionStartMs = Clock::instance().monotonicMs();
    m_transition->start();
}

// Picks the page by testing from special to general: photo step, dob, ethnicity, questions with
// fixed options, then free text for whatever remains. The key is returned through the parameter.
QWidget* IntakeWizard::buildPage(QString& key)
{
    IntakeWizardController* c = m_controller;
    // The pages hold these callbacks, so each one checks the controller first and does nothing
    // once it is gone.
    QPointer<IntakeWizardController> guard = c;
    const auto next = [guard] {
        if (guard)
            guard->next();
    };
    const auto back = [guard] {
        if (guard)
            guard->back();
    };
    const auto finish = [guard] {
        if (guard)
            guard->finish();
    };
    const auto skip = [guard] {
        if (guard)
            guard->skipForNow();
    };
    if (c->isPhotoStep()) {
        key = QStringLiteral("profile-picture");
        // The photo step follows the last question: with 5 questions its index is 5 and the total
        // 6. Its next and skip actions both finish the intake.
        const int count = static_cast<int>(c->questions().size());
        return new IntakeProfilePicturePage({ count, count + 1, finish, back, finish });
    }
    const IntakeQuestion& question = c->currentQuestion();
    // A required question gets an empty function as its skip action.
    const IntakePageActions actions { c->currentIndex(), c->total(), next, back,
        c->isRequired(question) ? std::function<void()>() : std::function<void()>(skip) };
    TextEditingController* answer = c->answer(question.id);
    const QString& id = question.id;
    if (id == QLatin1String("dob")) {
        key = QStringLiteral("select-dob");
        const bool signUp = c->origin() == IntakeOrigin::authFlow || c->origin() == IntakeOrigin::preScreen;
        return new IntakeDobPage(answer, actions, signUp);
    }
    if (id == QLatin1String("ethnicity")) {
        key = QStringLiteral("select-ethnicity");
        // Ethnicity and free text put the skip action back even when the question is required, so
        // isRequired() only affects the dob and radio pages.
        IntakePageActions always = actions;
        always.skip = skip;
        return new IntakeSelectPage(question.title, IntakeOptions::ethnicityInfo(),
            IntakeOptions::ethnicityCategories(), IntakeOptions::ethnicitySubCategories(), answer, always);
    }
    // Having options is what makes a question a radio page, so a question that gains options moves
    // here from the free-text page.
    if (!IntakeOptions::options(id).isEmpty()) {
        key = QStringLiteral("radio-") + id;
        return new IntakeRadioPage(
            question.title, IntakeOptions::options(id), answer, actions, IntakeOptions::infoText(id));
    }
    key = QStringLiteral("text-") + id;
    IntakePageActions always = actions;
    always.skip = skip;
    return new IntakeQuestionPage(question, answer, always);
}

void IntakeWizard::resizeEvent(QResizeEvent*)
{
    if (m_page) {
        m_page->resize(size());
        // During a transition the timer owns the page's x position, so it is reset only when no
        // transition runs.
        if (!m_transition->isActive())
            m_page->move(0, 0);
    }
    m_veil->setGeometry(rect());
    const QSize spinner = m_loading->sizeHint();
    // Centres the spinner: one 36 px wide starts at x = 182 in a width of 400.
    m_loading->setGeometry(QRect(QPoint((width() - spinner.width()) / 2, (height() - spinner.height()) / 2), spinner));
}

void IntakeWizard::paintEvent(QPaintEvent*)
{
    // Shows while no page exists yet, and in the strip that a sliding page leaves free on the
    // left.
    QPainter(this).fillRect(rect(), IntakeStyle::current().page);
}

void IntakeWizard::keyPressEvent(QKeyEvent* event)
{
    // The system's back request steps back through the questions instead of closing the wizard.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        // Returning without calling the base class leaves the event accepted, so it does not go on
        // to a parent widget.
        requestBack();
        return;
    }
    QWidget::keyPressEvent(event);
}

void IntakeWizard::requestBack()
{
    // The veil stops taps only, and back requests also come from keys and the navigator, so a
    // running save is checked here.
    if (!m_controller->isSaving())
        m_controller->back();
}

void IntakeWizard::mousePressEvent(QMouseEvent* event)
{
    CommonFunction::dismissKeyboard();
    QWidget::mousePressEvent(event);
}

void IntakeWizard::showSnackBar(const QString& text, const QColor& background, qint64 durationMs)
{
    IntakePageKit::showSnackBar(this, text, background, durationMs);
}

// The flag is set before the delayed call, so a second request in the meantime is dropped.
void IntakeWizard::leave(IntakeWizardController::Leave where)
{
    if (m_navigated)
        return;
    m_navigated = true;
    // After the current frame, and only while the wizard is still on its navigator.
    QPointer<IntakeWizard> self = this;
    // The delay lets the signal handler that led here return before navigation can remove the
    // wizard.
    ClockTimer::singleShot(0, this, [self, where] {
        Navigator* navigator = self ? Navigator::of(self) : nullptr;
        if (!navigator)
            return;
        switch (where) {
        case IntakeWizardController::Leave::popWithFalse:
            navigator->pop(false);
            break;
        case IntakeWizardController::Leave::popWithTrue:
            navigator->pop(true);
            break;
        case IntakeWizardController::Leave::notificationPermission:
            navigator->pushReplacement(new NotificationPermissionScreen(true));
            break;
        case IntakeWizardController::Leave::mainShell:
            navigator->pushAndRemoveUntil(new ChatHomeWrapper(), Navigator::never());
            break;
        }
    });
}

// Suspends until the dialog closes and only then leaves, so the wizard may be destroyed in
// between; self is checked before any member is used again.
QCoro::Task<> IntakeWizard::showSuccessAndGoHome(IntakeWizardController::Leave then)
{
    Navigator* navigator = Navigator::of(this);
    if (!navigator || m_navigated)
        co_return;
    QPointer<IntakeWizard> self = this;
    HapticFeedback::mediumImpact();
    auto* card = new IntakeSuccessCard;
    QPointer<QWidget> shown = card;
    ClockTimer::singleShot(kSuccessDialogMs, card, [shown] {
        Navigator* on = shown ? Navigator::of(shown) : nullptr;
        // Pops only if the card is still the top route. Otherwise the timer could close another
        // screen opened above it.
        if (on && on->topRoute() && on->topRoute()->widget() == shown)
            on->pop();
    });
    co_await navigator->pushPopup(card, PopupRouteOptions {});
    // leave() checks m_navigated again, which covers a navigation that began while the dialog was
    // open.
    if (self)
        leave(then);
}
