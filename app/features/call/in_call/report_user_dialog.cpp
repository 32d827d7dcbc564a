/*
 * Builds the report form, checks its input and passes it to the caller's submit action. show()
 * puts the dialog on a navigator and waits for the popup's result; the dialog never closes itself
 * but emits finished, which show() turns into a pop. Input errors and failures of the action both
 * go through setError(), and editing the form clears them again. While the action runs,
 * setSubmitting() locks the buttons, and the dialog may be destroyed before the action returns.
 */
#include "app/features/call/in_call/report_user_dialog.h"

#include "app/core/navigation/app_navigator.h"
#include "app/core/navigation/navigator.h"
#include "app/features/call/in_call/in_call_icons.h"
#include "app/features/call/in_call/in_call_style.h"
#include "app/utils/text_cut.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"
#include "packages/design_system/foundation/plain_label.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// A tinted box with an icon and a text, as the dialog shows its error and its notice.
class ReportNoteBox final : public QWidget {
public:
    // Takes the label over as its child and lays it out. The dialog keeps its own pointer to the
    // error label, so it can change the text later without touching the box.
    ReportNoteBox(InCallIcon icon, QColor tint, QColor ink, QLabel* text, QWidget* parent)
        : QWidget(parent)
        , m_icon(icon)
        , m_tint(tint)
        , m_ink(ink)
    {
        auto* layout = new QHBoxLayout(this);
        // The left margin of 40 keeps the text clear of the icon, which is painted from 12 to 30.
        layout->setContentsMargins(40, 10, 12, 10);
        text->setWordWrap(true);
        text->setParent(this);
        layout->addWidget(text);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_tint);
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
        InCallIcons::paint(painter, QRectF(12, 10, 18, 18), m_icon, m_ink);
    }

private:
    InCallIcon m_icon;
    QColor m_tint;
    QColor m_ink;
};

QLabel* reportLabel(const QString& text, const TextStyle& look, QWidget* parent)
{
    auto* label = plainLabel(text, parent);
    label->setFont(look.font());
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(cssColor(look.color)));
    return label;
}

// The outline is 1 pixel wide in every state. Passing the fill colour as the border hides it, so
// turning it red later does not shift the field's content.
QString reportFieldSheet(const InCallStyle& style, const QColor& border)
{
    return QStringLiteral("background: %1; color: %2; border: 1px solid %3; border-radius: 10px; padding: 8px;")
        .arg(cssColor(style.dialogField), cssColor(style.dialogText), cssColor(border));
}

} // namespace

ReportUserDialog::ReportUserDialog(Submit onSubmit, QWidget* parent)
    : QWidget(parent)
    , m_onSubmit(std::move(onSubmit))
{
    const InCallStyle& style = InCallStyle::standard();
    setObjectName(QStringLiteral("reportUserDialog"));
    setFixedWidth(340);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 20);
    outer->setSpacing(16);
    outer->addWidget(reportLabel(QStringLiteral("Report User"), style.dialogTitle, this));

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* body = new QWidget(scroll);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(reportLabel(QStringLiteral("Why are you reporting this user?"), style.dialogLabel, body));

    m_reason = new QComboBox(body);
    m_reason->setPlaceholderText(QStringLiteral("Select reason"));
    // The type travels as the item's data, so a selection is read back by value and does not
    // depend on the order of the list.
    for (const ReportType type : reportTypeValues())
        m_reason->addItem(reportTypeDisplayName(type), static_cast<int>(type));
    // Nothing is preselected: index -1 shows the placeholder, and selectedReason() reads it as
    // none.
    m_reason->setCurrentIndex(-1);
    m_reason->setMinimumHeight(44);
    m_reason->setFont(style.sheetBody.font());
    m_reason->setStyleSheet(reportFieldSheet(style, style.dialogField));
    column->addWidget(m_reason);

    column->addSpacing(6);
    column->addWidget(reportLabel(QStringLiteral("Additional details (required)"), style.dialogLabel, body));
    m_description = new QPlainTextEdit(body);
    m_description->setPlaceholderText(QStringLiteral("Please describe what happened..."));
    m_description->setTabChangesFocus(true);
    m_description->setFont(style.sheetBody.font());
    m_description->setStyleSheet(reportFieldSheet(style, style.dialogField));
    const int lineHeight = m_description->fontMetrics().lineSpacing();
    // Four lines of text plus 26 pixels, 18 of which are the field's padding and border; a line
    // spacing of 18 gives a height of 98.
    m_description->setFixedHeight(lineHeight * 4 + 26);
    column->addWidget(m_description);
    m_counter = reportLabel(QStringLiteral("0/%1").arg(kMaxDescription), style.dialogLabel.withSize(11), body);
    m_counter->setAlignment(Qt::AlignRight);
    column->addWidget(m_counter);

    m_errorText = reportLabel(QString(), style.sheetBody.withColor(style.danger), body);
    m_errorBox = new ReportNoteBox(InCallIcon::error, style.errorTint, style.danger, m_errorText, body);
    // Hidden until setError() gets a message. It sits inside the scroll area, so a long message
    // makes the body scroll and leaves the buttons below in place.
    m_errorBox->hide();
    column->addWidget(m_errorBox);
    column->addWidget(new ReportNoteBox(InCallIcon::info, style.infoTint, style.info,
        reportLabel(QStringLiteral("Our team will review your report within 24 hours. False reports may result in "
                                   "account restrictions."),
            style.sheetBody.withSize(12).withColor(style.info), body),
        body));
    column->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setCursor(Qt::PointingHandCursor);
    m_cancel->setFont(style.sheetBody.font());
    m_cancel->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: "
                                           "10px 14px; } QPushButton:disabled { color: %2; }")
                                .arg(cssColor(style.dialogMuted), cssColor(style.emptyIcon)));
    m_submit = new QPushButton(QStringLiteral("Submit Report"), this);
    m_submit->setCursor(Qt::PointingHandCursor);
    QFont bold = style.sheetBody.font();
    bold.setWeight(QFont::Bold);
    m_submit->setFont(bold);
    m_submit->setMinimumSize(140, 42);
    m_submit->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: "
                                           "10px; padding: 0 16px; } QPushButton:disabled { background: %3; }")
                                .arg(cssColor(style.white), cssColor(style.danger), cssColor(style.deny)));
    // A child of the button, so it is drawn on top of it; setSubmitting() removes the button's
    // text while it shows.
    m_spinner = new CircularProgressIndicator(style.white, 2.0, 18.0, m_submit);
    m_spinner->hide();
    actions->addWidget(m_cancel);
    actions->addWidget(m_submit);
    outer->addLayout(actions);

    // A change back to no selection keeps the error; only choosing a reason clears it.
    connect(m_reason, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            setError(std::nullopt);
    });
    connect(m_description, &QPlainTextEdit::textChanged, this, [this] {
        // size() counts UTF-16 units, so an emoji outside the basic plane uses up two of the 500.
        QString text = m_description->toPlainText();
        // Text past the limit cannot be entered.
        if (text.size() > kMaxDescription) {
            // The cursor is read before the text is replaced, because setPlainText() moves it to
            // the start. With 500 characters present and 10 pasted at position 100, the text is
            // cut back at its end and the cursor returns to 110.
            QTextCursor cursor = m_description->textCursor();
            text = TextCut::leftCharacters(text, kMaxDescription);
            const int position = std::min(cursor.position(), int(text.size()));
            // Replacing the text would emit textChanged and enter this handler again.
            const QSignalBlocker blocker(m_description);
            m_description->setPlainText(text);
            cursor = m_description->textCursor();
            cursor.setPosition(position);
            m_description->setTextCursor(cursor);
        }
        // Set after the cut, so the counter shows what the field really holds.
        m_counter->setText(QStringLiteral("%1/%2").arg(text.size()).arg(kMaxDescription));
        // The test spares restyling the drop-down on every keystroke when no error is showing.
        if (m_errorMessage)
            setError(std::nullopt);
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] { emit finished(false); });
    connect(m_submit, &QPushButton::clicked, this, [this] { submitReport(); });
}

// context is used only before the first wait, so it need not live as long as the dialog. Without
// any navigator nothing is shown and the answer is false, the same as a cancel.
QCoro::Task<bool> ReportUserDialog::show(QWidget* context, Submit onSubmit)
{
    Navigator* navigator = context ? Navigator::of(context) : nullptr;
    if (!navigator)
        navigator = AppNavigator::state();
    if (!navigator)
        co_return false;
    auto* dialog = new ReportUserDialog(std::move(onSubmit));
    QPointer<Navigator> guard(navigator);
    // A cancel pops an empty QVariant, which toBool() reads as false.
    connect(dialog, &ReportUserDialog::finished, navigator, [guard](bool submitted) {
        if (guard)
            guard->pop(submitted ? QVariant(true) : QVariant());
    });
    // The barrier does not dismiss the dialog, so a stray tap beside it cannot throw away a typed
    // description.
    const QVariant result = co_await navigator->pushPopup(dialog, { .barrierDismissible = false });
    co_return result.toBool();
}

std::optional<ReportType> ReportUserDialog::selectedReason() const
{
    if (m_reason->currentIndex() < 0)
        return std::nullopt;
    return static_cast<ReportType>(m_reason->currentData().toInt());
}

// findData() returns -1 for a type that is not in the list, so an unknown type clears the
// selection just as none does.
void ReportUserDialog::selectReason(std::optional<ReportType> reason)
{
    m_reason->setCurrentIndex(reason ? m_reason->findData(static_cast<int>(*reason)) : -1);
}

QString ReportUserDialog::description() const
{
    return m_description->toPlainText();
}

// Goes through the same textChanged handler as typing, so a long text is cut to the limit and the
// counter follows.
void ReportUserDialog::setDescription(const QString& text)
{
    m_description->setPlainText(text);
}

void ReportUserDialog::setError(std::optional<QString> message)
{
    m_errorMessage = std::move(message);
    m_errorText->setText(m_errorMessage.value_or(QString()));
    m_errorBox->setVisible(m_errorMessage.has_value());
    // The drop-down's outline turns red while an error shows and no reason is chosen.
    const InCallStyle& style = InCallStyle::standard();
    // A missing description does not turn the drop-down red, because a reason has been chosen by
    // then.
    const bool flag = m_errorMessage && m_reason->currentIndex() < 0;
    m_reason->setStyleSheet(reportFieldSheet(style, flag ? style.danger : style.dialogField));
}

// The spinner is centred on each call, since the button has its final size only after layout. Only
// the buttons are locked; the fields stay editable.
void ReportUserDialog::setSubmitting(bool submitting)
{
    m_isSubmitting = submitting;
    m_cancel->setEnabled(!submitting);
    m_submit->setEnabled(!submitting);
    m_submit->setText(submitting ? QString() : QStringLiteral("Submit Report"));
    m_spinner->move((m_submit->width() - m_spinner->width()) / 2, (m_submit->height() - m_spinner->height()) / 2);
    m_spinner->setVisible(submitting);
}

// Checks the reason before the description, so with both missing only the reason is asked for.
QCoro::Task<> ReportUserDialog::submitReport()
{
    // The disabled button does not cover direct calls to this public method, so the flag keeps a
    // second submission from starting.
    if (m_isSubmitting)
        co_return;
    const std::optional<ReportType> reason = selectedReason();
    if (!reason) {
        setError(QStringLiteral("Please select a report type"));
        co_return;
    }
    // The trimmed text is both checked and sent, so a description of spaces alone counts as empty.
    // The field itself keeps what was typed.
    const QString text = description().trimmed();
    if (text.isEmpty()) {
        setError(QStringLiteral("Please provide a description"));
        co_return;
    }
    // Set before the wait, so that a call arriving meanwhile stops at the test above.
    setSubmitting(true);
    setError(std::nullopt);
    QPointer<ReportUserDialog> self(this);
    std::optional<QString> failure;
    try {
        co_await m_onSubmit(*reason, text);
    } catch (const std::exception& error) {
        // Only the text is kept here; the dialog may be gone by now, so self must be tested before
        // it can be shown.
        failure = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;
    if (failure) {
        setSubmitting(false);
        setError(*failure);
        co_return;
    }
    // The submitting state stays on after a success, so the buttons remain locked until the dialog
    // is closed.
    emit finished(true);
}

void ReportUserDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(InCallStyle::standard().dialog);
    painter.drawRoundedRect(QRectF(rect()), 20, 20);
}
