/*
 * Builds a modal report form and runs its submission. show() pushes the dialog onto a navigator
 * and awaits its result; submit() checks the fields, awaits the caller's handler and pops the
 * dialog with true. Messages go through setError() and the busy state through setSubmitting(), and
 * editing a field clears a shown message. Submission suspends, so the dialog may be gone by the
 * time it resumes.
 */
#include "app/features/social/report_user_dialog.h"

#include "app/core/design/typography.h"
#include "app/core/navigation/app_navigator.h"
#include "app/core/navigation/navigator.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/foundation/text_style.h"
#include "packages/design_system/tokens/app_colors.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kReportDialogWidth = 360;
constexpr double kReportDialogRadius = 20;

QFont reportDialogFont(double size, int weight)
{
    return TextStyle { .fontFamily = FontFamilies::poppins, .fontSize = size, .fontWeight = weight }.font();
}

QLabel* reportDialogLabel(const QString& text, double size, int weight, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Wrapping makes a label's height depend on its width, which is why sizeHint() asks the layout
    // for the height at a fixed width.
    label->setWordWrap(true);
    label->setFont(reportDialogFont(size, weight));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(cssColor(color)));
    return label;
}

// A tinted box with a message: the error, and the note about the review.
QWidget* reportDialogNote(QLabel*& text, const QColor& tint, QWidget* parent)
{
    // The caller gets the box to place in a layout, and through text the label inside it, whose
    // message can change later.
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("reportNote"));
    box->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the fill and border off the label inside. Both use the tint's red,
    // green and blue with their own alpha, 38 and 90 out of 255.
    box->setStyleSheet(QStringLiteral("#reportNote { background: %1; border: 1px solid %2; border-radius: 8px; }")
                           .arg(cssColor(QColor(tint.red(), tint.green(), tint.blue(), 38)),
                               cssColor(QColor(tint.red(), tint.green(), tint.blue(), 90))));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 12, 10);
    text = reportDialogLabel({}, 12, 400, argb(AppColors::white, 0.85), box);
    row->addWidget(text, 1);
    return box;
}

} // namespace

ReportUserDialog::ReportUserDialog(OnSubmit onSubmit, QWidget* parent)
    : QWidget(parent)
    , m_onSubmit(std::move(onSubmit))
{
    setObjectName(QStringLiteral("ReportUserDialog"));
    const QColor white = argb(AppColors::white);
    const QColor dim = argb(AppColors::white, 0.7);
    const QColor field = argb(AppColors::white, 0.08);
    const QColor border = argb(AppColors::white, 0.2);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(12);
    column->addWidget(reportDialogLabel(QStringLiteral("Report User"), 20, 600, white, this));
    column->addWidget(reportDialogLabel(QStringLiteral("Why are you reporting this user?"), 14, 500, dim, this));

    m_reason = new QComboBox(this);
    m_reason->setPlaceholderText(QStringLiteral("Select reason"));
    // The enum value travels as item data, so submit() does not depend on the order of the rows.
    for (ReportType type : reportTypeValues())
        m_reason->addItem(reportTypeDisplayName(type), QVariant::fromValue(int(type)));
    // Index -1 stands for no choice: it shows the placeholder, and submit() and setError() both
    // test for it.
    m_reason->setCurrentIndex(-1);
    m_reason->setFont(reportDialogFont(14, 400));
    m_reason->setFixedHeight(44);
    column->addWidget(m_reason);

    column->addWidget(reportDialogLabel(QStringLiteral("Additional details (required)"), 14, 500, dim, this));
    m_description = new QPlainTextEdit(this);
    m_description->setPlaceholderText(QStringLiteral("Please describe what happened..."));
    m_description->setFont(reportDialogFont(14, 400));
    // Room for four lines plus 20 pixels around them. The font has to be set before this, since
    // the height comes from its metrics.
    m_description->setFixedHeight(4 * m_description->fontMetrics().lineSpacing() + 20);
    m_description->setStyleSheet(QStringLiteral(
        "QPlainTextEdit { color: %1; background: %2; border: 1px solid %3; border-radius: 10px; padding: 6px; }")
                                     .arg(cssColor(white), cssColor(field), cssColor(border)));
    column->addWidget(m_description);
    m_counter = reportDialogLabel(QStringLiteral("0/%1").arg(kDescriptionLimit), 11, 400, dim, this);
    m_counter->setAlignment(Qt::AlignRight);
    column->addWidget(m_counter);

    // This call also sets m_error, so it must come before anything that can reach setError(). The
    // hidden box takes no room in the layout until there is a message.
    m_errorBox = reportDialogNote(m_error, argb(AppColors::red), this);
    m_errorBox->hide();
    column->addWidget(m_errorBox);
    QLabel* info = nullptr;
    column->addWidget(reportDialogNote(info, argb(AppColors::connectionBlue), this));
    info->setText(QStringLiteral(
        "Our team will review your report within 24 hours. False reports may result in account restrictions."));

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch();
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setFont(reportDialogFont(14, 500));
    m_cancel->setCursor(Qt::PointingHandCursor);
    m_cancel->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 10px 14px; }"
                       " QPushButton:disabled { color: %2; }")
            .arg(cssColor(dim), cssColor(argb(AppColors::white, 0.3))));
    m_submit = new QPushButton(QStringLiteral("Submit Report"), this);
    m_submit->setFont(reportDialogFont(14, 700));
    m_submit->setCursor(Qt::PointingHandCursor);
    m_submit->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 10px;"
                       " padding: 10px 16px; } QPushButton:disabled { background: %3; }")
            .arg(cssColor(white), cssColor(argb(AppColors::red)), cssColor(argb(AppColors::red, 0.5))));
    actions->addWidget(m_cancel);
    actions->addWidget(m_submit);
    column->addLayout(actions);

    // setError() adds its red rule to this sheet and removes it again, so the base has to be in
    // place first. The drop-down list gets its own solid background because the field colour is
    // nearly transparent.
    m_reason->setStyleSheet(
        QStringLiteral("QComboBox { color: %1; background: %2; border: 1px solid %3; border-radius: 10px;"
                       " padding: 0 12px; } QComboBox QAbstractItemView { color: %1; background: %4; }")
            .arg(cssColor(white), cssColor(field), cssColor(border), cssColor(argb(AppColors::nearBlack))));

    // Connected only after the rows are added and the index is reset, so filling the box does not
    // run setError() on a half-built form.
    connect(m_reason, &QComboBox::currentIndexChanged, this, [this] { setError({}); });
    connect(m_description, &QPlainTextEdit::textChanged, this, [this] {
        QString text = m_description->toPlainText();
        // setPlainText() emits textChanged again, so this handler runs nested once with the
        // shortened text, which passes the check and ends the recursion. The cut is made at the
        // end: pasting 50 characters into 480 keeps the first 500 of the result. The cursor is
        // moved because setPlainText() puts it at the start.
        if (text.size() > kDescriptionLimit) {
            text.truncate(kDescriptionLimit);
            m_description->setPlainText(text);
            m_description->moveCursor(QTextCursor::End);
        }
        m_counter->setText(QStringLiteral("%1/%2").arg(text.size()).arg(kDescriptionLimit));
        // Without this test every keystroke would reset the style sheet and resize the dialog.
        if (!m_error->text().isEmpty())
            setError({});
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        // The navigator is looked up on the click, because the dialog has not been pushed yet
        // while it is being constructed.
        if (Navigator* navigator = Navigator::of(this))
            navigator->pop();
    });
    // The returned task can be dropped: a QCoro task starts at once and runs on without its
    // handle.
    connect(m_submit, &QPushButton::clicked, this, [this] { submit(); });
}

QCoro::Task<QVariant> ReportUserDialog::show(QWidget* context, OnSubmit onSubmit)
{
    // The app-wide navigator steps in when context is null or has no navigator. With neither, the
    // result is an empty QVariant and the handler is never called.
    Navigator* navigator = context ? Navigator::of(context) : nullptr;
    if (!navigator)
        navigator = AppNavigator::state();
    if (!navigator)
        co_return QVariant();
    PopupRouteOptions options;
    // A click beside the dialog must not throw away what has been typed.
    options.barrierDismissible = false;
    const QVariant result = co_await navigator->pushPopup(new ReportUserDialog(std::move(onSubmit)), options);
    co_return result;
}

QString ReportUserDialog::errorText() const
{
    return m_error->text();
}

QSize ReportUserDialog::sizeHint() const
{
    // The width is fixed and the height follows the wrapped text, so the dialog grows when the
    // error box is shown.
    return { kReportDialogWidth, layout()->heightForWidth(kReportDialogWidth) };
}

void ReportUserDialog::setError(const QString& error)
{
    m_error->setText(error);
    m_errorBox->setVisible(!error.isEmpty());
    // The outline marks a missing reason only. A missing description or a failed submission shows
    // its message without it.
    const bool redOutline = !error.isEmpty() && m_reason->currentIndex() < 0;
    m_reason->setProperty("invalid", redOutline);
    QString sheet = m_reason->styleSheet();
    // The rule is the same string each time, so it can be removed by exact match before it is
    // added again and does not pile up over repeated errors. Standing last, it overrides the
    // border colour of the base rule.
    const QString red = QStringLiteral(" QComboBox { border-color: %1; }").arg(cssColor(argb(AppColors::red)));
    sheet.remove(red);
    m_reason->setStyleSheet(redOutline ? sheet + red : sheet);
    // Showing or hiding the box changes the height needed, so the dialog is resized to its new
    // sizeHint().
    adjustSize();
}

void ReportUserDialog::setSubmitting(bool submitting)
{
    // The flag stops a second submit(), and the disabled Cancel button cannot pop the dialog while
    // the handler runs. The fields stay editable, but later edits do not reach the report being
    // sent.
    m_submitting = submitting;
    m_submit->setEnabled(!submitting);
    m_cancel->setEnabled(!submitting);
    m_submit->setText(submitting ? QStringLiteral("Submitting...") : QStringLiteral("Submit Report"));
}

QCoro::Task<> ReportUserDialog::submit()
{
    if (m_submitting)
        co_return;
    // The checks follow the form from top to bottom and stop at the first problem, so one message
    // is shown at a time.
    if (m_reason->currentIndex() < 0) {
        setError(QStringLiteral("Please select a report type"));
        co_return;
    }
    // Spaces and line breaks alone count as empty, and the handler receives the trimmed text.
    const QString description = m_description->toPlainText().trimmed();
    if (description.isEmpty()) {
        setError(QStringLiteral("Please provide a description"));
        co_return;
    }
    setSubmitting(true);
    setError({});
    const auto type = ReportType(m_reason->currentData().toInt());
    // The dialog can be destroyed while the handler is awaited. The pointer then turns null, and
    // no member may be touched after the co_await until it has been checked. The failure text is a
    // local of the coroutine, so it can be written even then.
    QPointer<ReportUserDialog> self(this);
    QString failure;
    try {
        // Calling the handler is inside the try as well, so an exception thrown before it returns
        // a task is shown like one raised later.
        QCoro::Task<> sending = m_onSubmit(type, description);
        co_await std::move(sending);
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;
    if (!failure.isEmpty()) {
        // The buttons come back and the fields keep their content, so the same report can be sent
        // again.
        setSubmitting(false);
        setError(failure);
        co_return;
    }
    // This value ends the co_await in show(). The buttons are left disabled, so nothing can be
    // submitted again while the dialog closes.
    if (Navigator* navigator = Navigator::of(this))
        navigator->pop(true);
}

void ReportUserDialog::paintEvent(QPaintEvent*)
{
    // The dialog paints its own background, and the labels are transparent so that it shows
    // through. The corners outside the rounded shape are left unpainted.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kReportDialogRadius, kReportDialogRadius);
    painter.fillPath(shape, argb(AppColors::nearBlack));
}
