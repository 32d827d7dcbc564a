/*
 * Builds the page that asks for a date of birth and guards the way to the next one. The three
 * boxes start from the stored answer if it splits into three parts, and a change in a box clears
 * the error line. Confirming reads the boxes, has DateOfBirth check the date and then the age, and
 * either shows an error and stays or writes the answer and calls the next action. The answer
 * controller is held weakly, so the page still works once it is gone.
 */
#include "app/features/intake/intake_dob_page.h"

#include "app/core/design/styled_text.h"
#include "app/features/intake/date_of_birth.h"
#include "packages/core/clock/clock.h"
#include "packages/core/haptics/haptic_feedback.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/foundation/plain_label.h"
#include "packages/design_system/foundation/text_editing_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

QString dobBoxSheet(const IntakeStyle& style)
{
    // Each arg call fills the lowest numbered markers still left: the first takes %1 and %2, the
    // radius takes %3 and the last call takes %4 to %6. The calls must therefore keep the order of
    // the markers.
    return QStringLiteral("QLineEdit { background: %1; border: 1.5px solid %2; border-radius: %3px; color: %4;"
                          " padding: 0 10px; selection-background-color: %5; }"
                          "QLineEdit:focus { border-color: %6; }")
        .arg(cssColor(style.fieldFill), cssColor(style.fieldBorder))
        .arg(style.fieldRadius)
        .arg(cssColor(style.fieldText.color), cssColor(style.fieldBorder), cssColor(style.fieldFocusBorder));
}

} // namespace

IntakeDobPage::IntakeDobPage(TextEditingController* answer, IntakePageActions actions, bool hideSkip, QWidget* parent)
    : IntakeMagentaPage(parent)
    , m_answer(answer)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("intakeDobPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(0);
    // The callbacks are read from m_actions because the parameter has already been moved from. An
    // empty skip function makes the header leave its skip button out.
    m_header = new IntakePageHeader(m_style, QStringLiteral("Date of birth"), m_actions.index, m_actions.total,
        m_actions.back, hideSkip ? std::function<void()>() : m_actions.skip, QStringLiteral("Save Progress and Skip"));
    column->addWidget(m_header);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(m_style.sidePadding, 12, m_style.sidePadding, 0);
    body->setSpacing(20);
    body->addWidget(IntakePageKit::infoRow(m_style, QStringLiteral("Enter your date of birth (18+).")));

    auto* card = new IntakeFrostCard(m_style);
    auto* inCard = new QVBoxLayout(card);
    inCard->setContentsMargins(20, 20, 20, 20);
    inCard->setSpacing(14);
    inCard->addWidget(new StyledText(QStringLiteral("Date of birth"), m_style.cardHeading));
    auto* boxes = new QHBoxLayout;
    boxes->setSpacing(12);
    m_month = makeBox(QStringLiteral("MM"), 2);
    m_day = makeBox(QStringLiteral("DD"), 2);
    m_year = makeBox(QStringLiteral("YYYY"), 4);
    m_month->setFixedWidth(m_style.dobBoxWidth);
    m_day->setFixedWidth(m_style.dobBoxWidth);
    boxes->addWidget(m_month);
    boxes->addWidget(m_day);
    // The month and day have fixed widths, so the stretch gives the year what is left of the row.
    boxes->addWidget(m_year, 1);
    inCard->addLayout(boxes);
    inCard->addWidget(new StyledText(QStringLiteral("MM / DD / YYYY"), m_style.hint));
    m_error = plainLabel();
    m_error->setObjectName(QStringLiteral("intakeDobError"));
    m_error->setWordWrap(true);
    m_error->setFont(m_style.error.font());
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(m_style.error.color)));
    m_error->hide();
    inCard->addWidget(m_error);
    body->addWidget(card);
    body->addStretch(1);
    auto* confirmButton = IntakePageKit::primaryButton(m_style, QStringLiteral("Confirm date"), [this] { confirm(); });
    confirmButton->setObjectName(QStringLiteral("intakeConfirmDate"));
    body->addWidget(confirmButton);
    column->addLayout(body, 1);

    // textEdited is sent for the user's typing but not for setText, so filling the boxes from the
    // stored answer does not move the focus. The second digit of the month leads to the day, and
    // the second digit of the day to the year.
    connect(m_month, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (text.size() >= 2)
            m_day->setFocus(Qt::OtherFocusReason);
    });
    connect(m_day, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (text.size() >= 2)
            m_year->setFocus(Qt::OtherFocusReason);
    });
    // textChanged also covers setText, so an old error never stays beside a changed date.
    for (QLineEdit* box : { m_month, m_day, m_year })
        connect(box, &QLineEdit::textChanged, this, [this] { setError({}); });
    connect(m_year, &QLineEdit::returnPressed, this, [this] { confirm(); });
    // Comes last because it needs the boxes, and the changes it makes reach setError, which needs
    // the error label.
    seedFieldsFromController();
}

QLineEdit* IntakeDobPage::makeBox(const QString& placeholder, int maxLength)
{
    auto* box = new QLineEdit;
    box->setObjectName(QStringLiteral("intakeDob") + placeholder);
    box->setPlaceholderText(placeholder);
    box->setMaxLength(maxLength);
    // The pattern also matches empty text, so a box can be cleared. Whether the digits make a real
    // date is left to confirm().
    box->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), box));
    box->setInputMethodHints(Qt::ImhDigitsOnly);
    box->setAlignment(Qt::AlignCenter);
    box->setFixedHeight(m_style.fieldHeight);
    box->setFont(m_style.fieldText.font());
    box->setStyleSheet(dobBoxSheet(m_style));
    // The style sheet names no placeholder colour, so it goes in through the palette.
    QPalette palette = box->palette();
    palette.setColor(QPalette::PlaceholderText, m_style.fieldPlaceholder);
    box->setPalette(palette);
    return box;
}

void IntakeDobPage::seedFieldsFromController()
{
    if (!m_answer)
        return;
    // The stored order is year, month, day: "1990-04-07" puts 1990, 04 and 07 into their boxes.
    // Text without exactly three parts leaves the boxes blank.
    const QStringList parts = m_answer->text().trimmed().split(QLatin1Char('-'));
    if (m_answer->text().trimmed().isEmpty() || parts.size() != 3)
        return;
    // Shown as stored, even when a part is longer than its box takes.
    for (auto [box, part] : { std::pair { m_year, parts.at(0) }, { m_month, parts.at(1) }, { m_day, parts.at(2) } }) {
        // setText cuts text at the maximum length, so the limit is raised first. It is never
        // lowered: a two-character month keeps the limit of 2, a five-character one raises it to
        // 5.
        box->setMaxLength(std::max(box->maxLength(), static_cast<int>(part.size())));
        box->setText(part);
    }
    setError({});
}

QString IntakeDobPage::errorText() const
{
    // isHidden() reports the label's own state, whereas isVisible() would also be false while the
    // page itself is not on screen.
    return m_error->isHidden() ? QString() : m_error->text();
}

bool IntakeDobPage::hasSkip() const
{
    return m_header->skipButton() != nullptr;
}

void IntakeDobPage::setError(const QString& text)
{
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
}

void IntakeDobPage::confirm()
{
    // One date serves both checks, so they cannot disagree when midnight passes between them.
    const QDate today = Clock::instance().now().date();
    const std::optional<QDate> date = DateOfBirth::tryBuild(m_month->text(), m_day->text(), m_year->text(), today);
    if (!date) {
        setError(QStringLiteral("Enter a valid date (MM/DD/YYYY)"));
        HapticFeedback::heavyImpact();
        return;
    }
    // The age check needs an existing date, so it follows the first one. With today at 10 June
    // 2025, a birth on 10 June 2007 passes and one on 11 June 2007 is refused.
    if (!DateOfBirth::isAdult(*date, today)) {
        setError(QStringLiteral("You must be 18 or older to use Talvio."));
        HapticFeedback::heavyImpact();
        return;
    }
    // Written before next runs, so that whatever next starts already finds the answer. Typing 4, 7
    // and 1990 stores "1990-04-07".
    if (m_answer)
        m_answer->setText(DateOfBirth::answer(*date));
    HapticFeedback::lightImpact();
    if (m_actions.next)
        m_actions.next();
}
