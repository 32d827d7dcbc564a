/*
 * Shows the form for reporting a reply and sends what the user enters. The chips, the feedback
 * field and dictation write into one ReportPopUpState, and report() turns that into the category
 * and feedback to send, or into nothing. Submit copies what the request needs, pops the dialog and
 * then starts the static coroutine sendReport(), which reads the session, makes the request,
 * tracks the outcome, calls onResult and shows a toast. The constructor hands one style snapshot
 * to the child widgets, while paintEvent() reads the style again for the card behind them.
 */
#include "app/features/chat/report_pop_up.h"

#include "app/api/api_requests.h"
#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/core/design/talvio_theme.h"
#include "app/core/design/typography.h"
#include "app/core/navigation/navigator.h"
#include "app/core/session/user_session.h"
#include "app/features/chat/chat_icons.h"
#include "app/l10n/app_localizations.h"
#include "app/utils/exception_text.h"
#include "app/widgets/clear_scroll_area.h"
#include "app/widgets/common_functions.h"
#include "app/widgets/speech_to_text_widget_speech.h"
#include "packages/core/haptics/haptic_feedback.h"
#include "packages/design_system/atoms/buttons/app_text_button.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/foundation/filled_button.h"
#include "packages/design_system/foundation/plain_label.h"
#include "packages/design_system/foundation/text_editing_controller.h"
#include "packages/design_system/foundation/text_painter.h"
#include "packages/design_system/tokens/app_colors.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// Typing and dictation set this category, and report() compares against it to decide whether typed
// text is sent. It is also the last chip's caption, so the spelling has to stay the same in those
// places.
constexpr auto kReportOther = "Other";
constexpr int kReportPictureSize = 152;
// Room for four rows of chips: 4 x 36 for the chips plus 3 x 4 for the gaps is 156. Another row,
// or taller chips, needs a larger value, because the area shows no scroll bars.
constexpr int kReportChipAreaHeight = 160;
constexpr int kReportCardWidth = 360;

// The form's colours and type, by day and by night.
struct ReportPopUpStyle {
    QColor card;
    QColor gradientStart;
    QColor gradientEnd;
    double radius;
    TextStyle heading;
    QColor chipFill;
    QColor chipBorder;
    TextStyle chipText;
    QColor pictureRing;
    QColor pictureDisc;
    QColor pictureIcon;
    QColor hint;
    FilledButton::Style submit;
    QColor cancel;

    // Works the values out from the theme at the moment of the call and returns them by value. A
    // widget that keeps the result does not follow a later switch between day and night.
    static ReportPopUpStyle current()
    {
        const bool dark = TalvioTheme::isDark();
        const QColor lightBlue = argb(AppColors::lightBlue);
        const QColor paleBlue = argb(AppColors::chatPaleBlue);
        const QColor white = argb(AppColors::white);
        const QString& face = FontFamilies::poppins;
        return {
            .card = TalvioTheme::modalBg(),
            .gradientStart = argb(AppColors::emerald, dark ? 0.14 : 0.10),
            .gradientEnd = argb(AppColors::partyPinkLight, dark ? 0.16 : 0.12),
            .radius = 24,
            .heading
            = TextStyle { .fontFamily = face, .fontSize = 16, .fontWeight = 600, .color = TalvioTheme::textPrimary() },
            .chipFill = dark ? argb(AppColors::lightBlue, 0.22) : paleBlue,
            .chipBorder = lightBlue,
            .chipText = TextStyle { .fontFamily = face,
                .fontSize = 13,
                .fontWeight = 500,
                .color = dark ? white : argb(AppColors::charcoal) },
            .pictureRing = dark ? argb(AppColors::lightBlue, 0.22) : paleBlue,
            .pictureDisc = dark ? argb(AppColors::sheetDark) : white,
            .pictureIcon = lightBlue,
            .hint = TalvioTheme::textHint(),
            .submit = FilledButton::Style { .fill = lightBlue,
                .disabledFill = TalvioTheme::faintFill(),
                .foreground = white,
                .disabledForeground = TalvioTheme::textHint(),
                .height = 48,
                .radius = 24,
                .label = TextStyle { .fontFamily = face, .fontSize = 15, .fontWeight = 600, .color = white },
                .fullWidth = true },
            .cancel = TalvioTheme::textSecondary(),
        };
    }
};

// One reason: a light-blue chip, outlined while it is the highlighted one.
class ReportReasonChip final : public QAbstractButton {
public:
    ReportReasonChip(const QString& text, const ReportPopUpStyle& style, QWidget* parent)
        : QAbstractButton(parent)
        , m_style(style)
    {
        setText(text);
        // A click toggles a checkable button before clicked() is emitted, so a second click on the
        // highlighted chip would switch it off. ReportPopUp::selectReason() runs on that signal
        // and sets the checked states again from the form's state.
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        // Tab can reach a chip, but a mouse click does not move the focus to it, so clicking a
        // reason leaves the focus in the feedback field.
        setFocusPolicy(Qt::TabFocus);
    }
    // Measures the caption on one line with plenty of width, rounds up and adds 16 on either side.
    // A caption 90.3 wide gives 91 + 32 = 123.
    QSize sizeHint() const override
    {
        TextPainter label(text(), m_style.chipText, 1);
        label.layout(1000);
        return { qCeil(label.size().width()) + 32, 36 };
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset keeps the 1-wide outline inside the widget and on whole pixels. At
        // a height of 36 the box is 35 high, and the radius of 17.5 makes the ends half circles.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setBrush(m_style.chipFill);
        painter.setPen(isChecked() ? QPen(m_style.chipBorder, 1.0) : Qt::NoPen);
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        TextPainter label(text(), m_style.chipText, 1);
        // Takes off the same 32 that sizeHint() adds, so a chip at its hinted width has room for
        // its whole caption. Change the two together.
        label.layout(width() - 32);
        label.paint(painter, { 16, (height() - label.size().height()) / 2 });
    }

private:
    ReportPopUpStyle m_style;
};

// The form's picture: a reply bubble with a thumb down in a ringed disc.
class ReportPicture final : public QWidget {
public:
    ReportPicture(const ReportPopUpStyle& style, QWidget* parent)
        : QWidget(parent)
        , m_style(style)
    {
        setFixedSize(kReportPictureSize, kReportPictureSize);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF area(rect());
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_style.pictureRing);
        // At 152 across, the ring's circle is 144 wide and the disc over it 108, which leaves a
        // visible band of 18. The 56-wide icon then starts at 76 - 28 = 48 on both axes.
        painter.drawEllipse(area.adjusted(4, 4, -4, -4));
        painter.setBrush(m_style.pictureDisc);
        painter.drawEllipse(area.adjusted(22, 22, -22, -22));
        const double icon = 56;
        ChatIcons::paint(painter, QRectF(area.center().x() - icon / 2, area.center().y() - icon / 2, icon, icon),
            ChatIcon::thumbDown, m_style.pictureIcon);
    }

private:
    ReportPopUpStyle m_style;
};

} // namespace

// A position in this list is the index that the chips and selectReason() use. The texts are also
// sent as the category, so rewording a chip changes what is reported.
const QStringList& ReportPopUpState::reasons()
{
    static const QStringList list { QStringLiteral("Offensive/Unsafe"), QStringLiteral("Didn't Address Concern"),
        QStringLiteral("Felt Too Clinical/Formal"), QStringLiteral("Made Me Feel Misunderstood"),
        QStringLiteral("Needed More Practical Guidance"), QStringLiteral("Generic/Bland/Vague"),
        QString::fromLatin1(kReportOther) };
    return list;
}

void ReportPopUpState::selectReason(int index)
{
    // An index outside the list changes nothing: the earlier highlight and category stay.
    if (index < 0 || index >= reasons().size())
        return;
    m_selectedIndex = index;
    // This replaces an "Other" set by typing but keeps the typed text. With "too long" typed and
    // "Generic/Bland/Vague" chosen afterwards, report() returns the reason as both category and
    // feedback.
    m_selectedCategory = reasons().at(index);
}

void ReportPopUpState::onFeedbackChanged(const QString& text)
{
    m_feedbackText = text;
    // An emptied field stores an empty string rather than resetting the optional, and report()
    // treats both as no category. Spaces alone are not empty, so they still set "Other".
    m_selectedCategory = text.isEmpty() ? QString() : QString::fromLatin1(kReportOther);
}

void ReportPopUpState::onListening()
{
    // Dictation counts as a choice before any words arrive. If none do, report() returns "Other"
    // as both category and feedback.
    m_selectedCategory = QString::fromLatin1(kReportOther);
}

std::optional<ReportPopUpState::Report> ReportPopUpState::report() const
{
    if (!m_selectedCategory || m_selectedCategory->isEmpty())
        return std::nullopt;
    // Trimming applies to what is sent and to the test for typed text. "  too long " goes out as
    // "too long", while a field with only spaces falls through to the return below.
    const QString typed = m_feedbackText.trimmed();
    if (*m_selectedCategory == QLatin1String(kReportOther) && !typed.isEmpty())
        return Report { *m_selectedCategory, typed };
    return Report { *m_selectedCategory, *m_selectedCategory };
}

// Builds the widgets from top to bottom, then puts them in a column that scrolls inside the
// fixed-width card. The text controller is a child of the form, so it is destroyed with it.
ReportPopUp::ReportPopUp(
    QString messageId, std::function<void(const QString&)> onResult, std::function<void()> onCancel, QWidget* parent)
    : QWidget(parent)
    , m_messageId(std::move(messageId))
    , m_onResult(std::move(onResult))
    , m_onCancel(std::move(onCancel))
    , m_feedback(new TextEditingController(QString(), this))
{
    const ReportPopUpStyle style = ReportPopUpStyle::current();
    setObjectName(QStringLiteral("reportPopUp"));

    auto* heading = plainLabel(QStringLiteral("Why did you choose this rating? (optional)"), this);
    heading->setFont(style.heading.font());
    heading->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(style.heading.color)));
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);

    // The reasons in four rows (two, two, two, one) that scroll sideways together.
    auto* chipArea = new QScrollArea(this);
    chipArea->setFixedHeight(kReportChipAreaHeight);
    chipArea->setFrameShape(QFrame::NoFrame);
    chipArea->setWidgetResizable(true);
    chipArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without a transparent background here, the scroll area would cover the card's gradient.
    chipArea->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    // Created without a parent because setWidget() below makes the scroll area its owner.
    auto* chips = new QWidget;
    auto* rows = new QVBoxLayout(chips);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    QHBoxLayout* row = nullptr;
    for (int i = 0; i < ReportPopUpState::reasons().size(); ++i) {
        // An even index opens a new row: 0, 2, 4 and 6 start the four rows, and the last one holds
        // a single chip.
        if (i % 2 == 0) {
            row = new QHBoxLayout;
            row->setSpacing(8);
            rows->addLayout(row);
        }
        auto* chip = new ReportReasonChip(ReportPopUpState::reasons().at(i), style, chips);
        connect(chip, &QAbstractButton::clicked, this, [this, i] { selectReason(i); });
        m_chips.append(chip);
        row->addWidget(chip);
        // The stretch closes a row after its second chip, or after the final chip if that stands
        // alone. It takes up the spare width, so the chips sit at the left.
        if (i % 2 == 1 || i + 1 == ReportPopUpState::reasons().size())
            row->addStretch(1);
    }
    chipArea->setWidget(chips);

    auto* field = new SpeechToTextWidgetSpeech(
        m_feedback, QStringLiteral("Provide additional feedback"), style.hint, Qt::ImhNone, {}, {},
        [this](const QString&) { m_state.onListening(); }, std::nullopt, this);
    // Every change of the text counts, typed or dictated.
    connect(m_feedback, &TextEditingController::textChanged, this,
        [this](const QString& text) { m_state.onFeedbackChanged(text); });

    // The English caption is a starting value. It stays until retranslate() finds the app's texts
    // through the form's parents.
    auto* submitButton = new FilledButton(
        lookupAppLocalizations(QStringLiteral("en")).submit(), [this] { submit(); }, style.submit, this);
    submitButton->setObjectName(QStringLiteral("reportSubmit"));
    m_submit = submitButton;
    auto* cancelButton = new AppTextButton(
        QStringLiteral("Cancel"), [this] { cancel(); }, false, ButtonSize::medium, style.cancel, this);
    cancelButton->setObjectName(QStringLiteral("reportCancel"));

    // Kept as a member because sizeHint() asks it for its height. The widgets made above with the
    // form as parent move under this one when they are added to its layout.
    m_column = new QWidget;
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(20, 20, 20, 12);
    column->setSpacing(12);
    column->addWidget(new ReportPicture(style, this), 0, Qt::AlignHCenter);
    column->addWidget(heading);
    column->addWidget(chipArea);
    column->addWidget(field);
    column->addSpacing(4);
    column->addWidget(submitButton);
    column->addWidget(cancelButton, 0, Qt::AlignHCenter);
    auto* scroll = new QScrollArea(this);
    setClearScrollContent(scroll, m_column);
    auto* card = new QVBoxLayout(this);
    card->setContentsMargins(0, 0, 0, 0);
    card->addWidget(scroll);
    setFixedWidth(kReportCardWidth);
    // Has to come after m_submit is set, since retranslate() writes to that button without a
    // check.
    retranslate();
}

// When no localizations are found for the form, the button keeps the caption it has.
void ReportPopUp::retranslate()
{
    if (const AppLocalizations* texts = AppLocalizations::of(this))
        m_submit->setText(texts->submit());
}

void ReportPopUp::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The app's language changed, or the form moved under the app's view.
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::ParentChange)
        retranslate();
}

// Moving a parent of the form sends ParentChange to that parent and not to the form. Looking the
// texts up again on show covers a form that was built first and placed under the app's view later.
void ReportPopUp::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    retranslate();
}

// A scroll area limits its own size hint, so the column is asked directly. That lets the form open
// at the full height of its content where there is room.
QSize ReportPopUp::sizeHint() const
{
    return { kReportCardWidth, m_column->sizeHint().height() };
}

void ReportPopUp::selectReason(int index)
{
    HapticFeedback::selectionClick();
    m_state.selectReason(index);
    // Setting every chip from the state leaves at most one highlighted. While no index is set, the
    // empty optional equals no i, so all chips are off.
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips.at(i)->setChecked(m_state.selectedIndex() == i);
}

void ReportPopUp::submit()
{
    const std::optional<ReportPopUpState::Report> report = m_state.report();
    // With no category set the form stays open, and nothing is popped or sent.
    if (!report) {
        HapticFeedback::lightImpact();
        CommonFunction::showToast(QStringLiteral("Please select the option or add feedback"));
        return;
    }
    HapticFeedback::heavyImpact();
    CommonFunction::dismissKeyboard();
    // The request outlives the form: it runs on copies once the dialog is gone.
    const QString messageId = m_messageId;
    const std::function<void(const QString&)> onResult = m_onResult;
    // The copies above have to be taken before this pop, because the form's members may not be
    // used after it. If no navigator is found the form is not popped, but the report is still
    // sent.
    if (Navigator* navigator = Navigator::of(this))
        navigator->pop(QString::fromLatin1(kSubmitted));
    // The task is not awaited. It runs up to its first suspension here and then continues from the
    // event loop.
    sendReport(messageId, *report, onResult);
}

// The form does not pop itself here; closing is left to the callback. Without one, Cancel gives
// only the haptic tap.
void ReportPopUp::cancel()
{
    HapticFeedback::lightImpact();
    if (m_onCancel)
        m_onCancel();
}

// The parameters are taken by value so that they live in the coroutine's frame. References would
// dangle after the first co_await, once submit() has returned and its locals are gone. Being
// static, it has no form to touch by mistake.
QCoro::Task<> ReportPopUp::sendReport(
    QString messageId, ReportPopUpState::Report report, std::function<void(const QString&)> onResult)
{
    SupportAndFeedbackResponse result;
    // Nobody awaits this task, so an exception has to be handled here. After one, result keeps its
    // default values and the tracking, the callback and the toast below still run.
    try {
        // A missing user id or token becomes an empty string, and the request is made all the
        // same.
        const QString userId = (co_await UserSession::instance().userId()).value_or(QString());
        const QString token = (co_await UserSession::instance().token()).value_or(QString());
        result = co_await ApiRequests::supportAndFeedback(report.category, report.feedback, token, userId, messageId);
    } catch (...) {
        qDebug().noquote() << "[ReportPopUp] Sending the report failed:" << exceptionText(std::current_exception());
    }
    // The status is text and has to match exactly, including case. Other values are tracked as
    // unsuccessful and reported as "Error".
    const bool success = result.status == QStringLiteral("true");
    mixpanelAnalytics().track(QStringLiteral("report_response_submitted"),
        QVariantMap { { QStringLiteral("category"), report.category },
            { QStringLiteral("has_additional_feedback"), !report.feedback.isEmpty() },
            { QStringLiteral("message_id"), messageId }, { QStringLiteral("success"), success },
            { QStringLiteral("source"), QStringLiteral("report_popup") } });
    // The callback is optional, and it runs before the toast is shown.
    if (onResult)
        onResult(success ? QStringLiteral("Success") : QStringLiteral("Error"));
    // Whatever the message, an empty one included (offline the request has said why already).
    CommonFunction::showToast(result.message);
}

// Fills the rounded card with its base colour, then lays the translucent gradient over the same
// path from corner to corner. The areas outside the rounded corners are left unpainted.
void ReportPopUp::paintEvent(QPaintEvent*)
{
    const ReportPopUpStyle style = ReportPopUpStyle::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), style.radius, style.radius);
    painter.fillPath(card, style.card);
    QLinearGradient wash(rect().topLeft(), rect().bottomRight());
    wash.setColorAt(0, style.gradientStart);
    wash.setColorAt(1, style.gradientEnd);
    painter.fillPath(card, wash);
}
