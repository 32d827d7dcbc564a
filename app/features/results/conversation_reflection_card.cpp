#include "app/features/results/conversation_reflection_card.h"

#include "app/core/design/glass_card.h"
#include "app/core/design/styled_text.h"
#include "app/core/design/wrap_layout.h"
#include "app/features/results/conversation_reflection_controller.h"
#include "app/features/results/results_button.h"
#include "app/features/results/results_style.h"
#include "packages/core/haptics/haptic_feedback.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace {

using Controller = ConversationReflectionController;
using Answer = Controller::ConnectAgain;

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

ConversationReflectionCard::ConversationReflectionCard(QString room, QString partner, QWidget* parent)
    : QWidget(parent)
    , roomId(std::move(room))
    , partnerUserId(std::move(partner))
    , m_controller(new Controller(roomId, partnerUserId, this))
{
    auto* inner = new QWidget;
    m_column = new QVBoxLayout(inner);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_frame = new GlassCard(inner, QMargins(18, 20, 18, 20), {}, 20.0, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_frame);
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
    if (phase == m_shownPhase && m_controller->phase() != Controller::Phase::safety
        && m_controller->phase() != Controller::Phase::submitted)
        return;
    const bool changedPhase = phase != m_shownPhase;
    m_shownPhase = phase;
    if (m_phaseView) {
        m_column->removeWidget(m_phaseView);
        m_phaseView->deleteLater();
    }
    m_phaseView = buildPhase();
    m_column->addWidget(m_phaseView);
    if (changedPhase) {
        // Each new phase fades in.
        auto* fade = new QGraphicsOpacityEffect(m_phaseView);
        m_phaseView->setGraphicsEffect(fade);
        auto* animation = new QPropertyAnimation(fade, "opacity", fade);
        animation->setDuration(m_controller->phase() == Controller::Phase::chips ? 350 : 300);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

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
            { Answer::perhaps, "Perhaps", MaterialIcon::info_rounded }, { Answer::no, "No", MaterialIcon::close } };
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
        const Answer answer = m_controller->answer().value_or(Answer::yes);
        column->addWidget(reflectionCentred(Controller::chipsTitle(answer), s.cardTitle));
        column->addWidget(reflectionCentred(QStringLiteral("Optional — tap one or skip"), s.secondary));
        auto* chips = new QWidget;
        auto* wrap = new WrapLayout(chips, 8, 8, Qt::AlignHCenter);
        wrap->setContentsMargins(0, 0, 0, 0);
        for (const auto& chip : Controller::chips(answer)) {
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
        details->setPlainText(m_controller->details());
        details->setFixedHeight(int(s.body.lineHeight() * 2 + 18));
        details->setFont(s.body.font());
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
                details->setPlainText(text.left(Controller::kDetailsMaxLength));
                details->moveCursor(QTextCursor::End);
            }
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
        column->addWidget(reflectionCentred(thanksText(m_controller->sentConcerns()), s.cardTitle));
        break;
    }
    }
    return view;
}
