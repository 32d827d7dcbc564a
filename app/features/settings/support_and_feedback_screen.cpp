/*
 * Builds the support form and sends what is entered in it. The chosen category, the open dropdown
 * and the running submission are three members; whatever changes one of them calls refresh(),
 * which carries all three to the field, the list and the send button. The message itself lives in
 * the text controller. Sending is a coroutine that can outlast the screen, so it checks a guarded
 * pointer before touching the screen again.
 */
#include "app/features/settings/support_and_feedback_screen.h"

#include "app/api/api_requests.h"
#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/core/design/components/c_button.h"
#include "app/core/design/components/c_scaffold_sheet.h"
#include "app/core/design/components/c_snack_bar.h"
#include "app/core/design/styled_text.h"
#include "app/core/navigation/navigator.h"
#include "app/core/session/user_session.h"
#include "app/features/settings/settings_style.h"
#include "app/l10n/app_localizations.h"
#include "app/utils/exception_text.h"
#include "app/widgets/clear_scroll_area.h"
#include "app/widgets/common_functions.h"
#include "app/widgets/drop_down_support.h"
#include "app/widgets/speech_to_text_widget_speech.h"
#include "packages/core/clock/clock.h"
#include "packages/design_system/foundation/material_icons.h"
#include "packages/design_system/foundation/text_editing_controller.h"
#include "packages/design_system/foundation/text_painter.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Falls back to the English table when none is found for the widget, so callers need no null
// check.
const AppLocalizations& supportTexts(const QWidget* context)
{
    const AppLocalizations* table = AppLocalizations::of(context);
    return table ? *table : lookupAppLocalizations(QStringLiteral("en"));
}

// The dropdown's field: the chosen category (the placeholder slanted in the hint colour) and an arrow
// that points up while the list is open; a magenta border while open.
class SupportCategoryField final : public QAbstractButton {
public:
    // The height is taken once, at construction, while paintEvent asks for the style anew at each
    // painting.
    explicit SupportCategoryField(QWidget* parent = nullptr)
        : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(SettingsStyle::current().dropdownHeight);
    }
    // Hides QWidget::show() for callers holding this type, which is why refresh() casts to it
    // before calling. The explicit update() is needed because setText() does nothing when the text
    // is unchanged, as when the list merely opens or closes.
    void show(const QString& category, bool placeholder, bool open)
    {
        setText(category);
        m_placeholder = placeholder;
        m_open = open;
        update();
    }
    bool isPlaceholderShown() const { return m_placeholder; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const SettingsStyle s = SettingsStyle::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double border = m_open ? 2.0 : 1.0;
        // A pen is centred on its path, so the box shrinks by half the border on each side, 1 px
        // for the open border of 2, to keep the stroke from being cut off at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
        painter.setPen(QPen(m_open ? s.dropdownOpenBorder : s.dropdownBorder, border));
        painter.setBrush(s.dropdownFill);
        painter.drawRoundedRect(box, s.dropdownRadius, s.dropdownRadius);
        // The placeholder names no category: slanted in the hint colour, so it never passes for a
        // chosen one.
        TextStyle labelStyle = s.dropdownText.withColor(m_placeholder ? s.dropdownHint : s.dropdownText.color);
        labelStyle.italic = m_placeholder;
        TextPainter label(text(), labelStyle, 1);
        // The 64 px are the left margin of 16, the arrow's 24, the right margin of 16 and a gap of
        // 8. In a field 320 wide the label may reach from 16 to 272, and the arrow starts at 280.
        label.layout(width() - 64);
        label.paint(painter, { 16, (height() - label.size().height()) / 2 });
        const double arrow = 24;
        MaterialIcons::paint(painter, QRectF(width() - 16 - arrow, (height() - arrow) / 2, arrow, arrow),
            m_open ? MaterialIcon::expand_less : MaterialIcon::expand_more, s.dropdownText.color);
    }

private:
    bool m_placeholder = true;
    bool m_open = false;
};

} // namespace

// Built on the first call and kept for the life of the program, so the reference stays valid. The
// chosen string is sent to the server and to analytics as it stands. The placeholder must stay out
// of this list, since submitFeedback() takes it to mean that nothing was chosen.
const QStringList& SupportAndFeedbackScreen::categories()
{
    static const QStringList list { QStringLiteral("Feedback"), QStringLiteral("Account Issue"),
        QStringLiteral("Support Request"), QStringLiteral("Bug Report"), QStringLiteral("Other") };
    return list;
}

SupportAndFeedbackScreen::SupportAndFeedbackScreen(QWidget* parent)
    : QWidget(parent)
    , m_selectedCategory(QString::fromLatin1(kPlaceholder))
    , m_feedback(new TextEditingController(QString(), this))
{
    setObjectName(QStringLiteral("SupportAndFeedbackScreen"));
    mixpanelAnalytics().trackScreen(QStringLiteral("support_and_feedback"),
        QVariantMap { { QStringLiteral("screen_type"), QStringLiteral("support_feedback_form") },
            { QStringLiteral("available_categories"), static_cast<int>(categories().size()) } });

    const SettingsStyle s = SettingsStyle::current();
    const AppLocalizations& texts = supportTexts(this);
    // Created without a parent; it gets one when it becomes the scroll area's content further
    // down.
    m_content = new QWidget;
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(s.pagePadding, s.pagePadding + 4, s.pagePadding, s.pagePadding * 2);
    column->setSpacing(0);
    auto* heading = new StyledText(texts.contact_support(), s.heading);
    column->addWidget(heading);
    column->addSpacing(8);
    auto* intro = new StyledText(texts.please_pick_a_top(), s.intro);
    intro->setWordWrap(true);
    column->addWidget(intro);
    column->addSpacing(24);

    auto* field = new SupportCategoryField(m_content);
    field->setObjectName(QStringLiteral("categoryDropdown"));
    connect(field, &QAbstractButton::clicked, this, [this] { toggleDropdown(); });
    m_dropdownField = field;
    column->addWidget(field);
    column->addSpacing(16);

    // The message field's callbacks go through a guarded pointer, so one that fires once the
    // screen is gone does nothing.
    QPointer<SupportAndFeedbackScreen> self(this);
    m_messageField = new SpeechToTextWidgetSpeech(
        m_feedback, QStringLiteral("Brief info"), s.fieldHint, Qt::ImhNone,
        [self](const QString& text) {
            if (self)
                self->onTextChanged(text);
        },
        [self] {
            if (self)
                mixpanelAnalytics().track(QStringLiteral("support_text_field_tapped"),
                    QVariantMap { { QStringLiteral("selected_category"), self->m_selectedCategory } });
        },
        {}, std::nullopt, m_content);
    m_messageField->setObjectName(QStringLiteral("messageField"));
    m_messageField->setFixedHeight(SpeechToTextWidgetSpeech::kHeight);
    column->addWidget(m_messageField);
    column->addSpacing(24);
    // The returned task is dropped on purpose: a QCoro task starts at once and runs to its end
    // without being awaited.
    m_send = CButton::primary(
        QStringLiteral("Send"), [this] { submitFeedback(); }, false, m_content);
    m_send->setObjectName(QStringLiteral("sendButton"));
    column->addWidget(m_send);
    column->addStretch(1);

    // The list floats over what lies below the field.
    m_dropdownList = new DropDownSupport(
        categories(), [this](const QString& category) { selectCategory(category); }, m_content);
    // The list is a child of the content but not part of the column, so opening it moves nothing;
    // placeDropdownList() sets its geometry by hand.
    m_dropdownList->hide();

    auto* scroll = new QScrollArea;
    setClearScrollContent(scroll, m_content);
    // Lets eventFilter() see taps on the content and the layout changes that may move the field.
    m_content->installEventFilter(this);
    m_sheet = new CScaffoldSheet(texts.support_feedback(), scroll, false, this);
    connect(m_sheet, &CScaffoldSheet::backRequested, this, [this] {
        if (Navigator* navigator = Navigator::of(this))
            navigator->pop();
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_sheet);
    // Comes last because it uses the field, the list and the send button, which must all exist by
    // now.
    refresh();
}

SupportAndFeedbackScreen::~SupportAndFeedbackScreen() = default;

void SupportAndFeedbackScreen::toggleDropdown()
{
    CommonFunction::dismissKeyboard();
    // Tracked before the flag flips, so the action names what this tap does: "close" when the list
    // was open.
    mixpanelAnalytics().track(QStringLiteral("support_category_dropdown_toggle"),
        QVariantMap { { QStringLiteral("action"), m_isDropdownOpen ? QStringLiteral("close") : QStringLiteral("open") },
            { QStringLiteral("current_selection"), m_selectedCategory } });
    m_isDropdownOpen = !m_isDropdownOpen;
    refresh();
}

void SupportAndFeedbackScreen::selectCategory(const QString& category)
{
    // Tracked before the member is overwritten, while it still holds the previous category.
    mixpanelAnalytics().track(QStringLiteral("support_category_selected"),
        QVariantMap { { QStringLiteral("previous_category"), m_selectedCategory },
            { QStringLiteral("selected_category"), category } });
    m_isDropdownOpen = false;
    m_selectedCategory = category;
    refresh();
}

void SupportAndFeedbackScreen::onTextChanged(const QString& text)
{
    // Reports at lengths 25, 50, 75 and so on. The first condition keeps out the empty text, since
    // 0 % 25 is 0 as well. A paste that jumps from 20 to 30 characters reports nothing, and
    // deleting back to 50 reports 50 again.
    if (text.size() > 10 && text.size() % 25 == 0) {
        mixpanelAnalytics().track(QStringLiteral("support_text_input_progress"),
            QVariantMap { { QStringLiteral("text_length"), static_cast<int>(text.size()) } });
    }
}

QCoro::Task<> SupportAndFeedbackScreen::submitFeedback()
{
    // A second tap while a message is on its way ends here. The flag is set further down with no
    // co_await in between, so two taps cannot both get past this check.
    if (m_isSubmitting)
        co_return;
    CommonFunction::dismissKeyboard();
    // Trimmed, so a message of spaces alone counts as empty below; the field keeps the text as
    // typed.
    const QString feedback = m_feedback->text().trimmed();
    // A copy, because the selection can change while the request is awaited; the request and its
    // tracking then still name the same category.
    const QString category = m_selectedCategory;
    mixpanelAnalytics().track(QStringLiteral("support_send_attempt"),
        QVariantMap { { QStringLiteral("selected_category"), category },
            { QStringLiteral("text_length"), static_cast<int>(feedback.size()) } });
    const AppLocalizations& texts = supportTexts(this);
    const auto refuse = [&](const char* reason, const QString& message) {
        mixpanelAnalytics().track(QStringLiteral("support_validation_failed"),
            QVariantMap { { QStringLiteral("validation_error"), QString::fromLatin1(reason) } });
        CSnackBar::warning(this, message);
    };
    // The category is checked first: with both missing, only the warning about the category
    // appears.
    if (category == QLatin1String(kPlaceholder)) {
        refuse("no_category_selected", texts.please_select_feature());
        co_return;
    }
    if (feedback.isEmpty()) {
        refuse("empty_text_content", texts.please_add_info());
        co_return;
    }

    QPointer<SupportAndFeedbackScreen> self(this);
    m_isSubmitting = true;
    refresh();
    try {
        // A missing user id or token becomes an empty string, and the request is made all the
        // same.
        const QString userId = (co_await UserSession::instance().userId()).value_or(QString());
        const QString token = (co_await UserSession::instance().token()).value_or(QString());
        // Taken after the session reads, so the tracked response time covers the request alone.
        const qint64 started = Clock::instance().nowMs();
        const SupportAndFeedbackResponse reply
            = co_await ApiRequests::supportAndFeedback(category, feedback, token, userId);
        // The screen may have been closed during the request; from here on its members and snack
        // bars are off limits if so.
        if (!self)
            co_return;
        // The status is text, not a boolean: any value other than "true" is handled as a failure.
        if (reply.status == QLatin1String("true")) {
            mixpanelAnalytics().track(QStringLiteral("support_submission_success"),
                QVariantMap { { QStringLiteral("selected_category"), category },
                    { QStringLiteral("api_response_time"), Clock::instance().nowMs() - started } });
            CSnackBar::success(this, reply.message);
            m_selectedCategory = QString::fromLatin1(kPlaceholder);
            m_feedback->clear();
        } else {
            mixpanelAnalytics().track(QStringLiteral("support_submission_failed"),
                QVariantMap { { QStringLiteral("error_message"), reply.message } });
            CSnackBar::error(this, reply.message);
        }
    } catch (...) {
        // Tracked before the check on the screen, since this needs nothing from it; only the snack
        // bar does.
        mixpanelAnalytics().track(QStringLiteral("support_api_error"),
            QVariantMap { { QStringLiteral("error_type"), exceptionTypeName(std::current_exception()) } });
        if (self)
            CSnackBar::error(self, QStringLiteral("An error occurred. Please try again."));
    }
    // Checked again because an exception skips the check inside the try block.
    if (!self)
        co_return;
    // Success, refusal by the server and exception all meet here, so the button cannot stay in its
    // loading state while the screen lives.
    m_isSubmitting = false;
    refresh();
}

void SupportAndFeedbackScreen::refresh()
{
    // The cast holds because the constructor alone sets this member, to a SupportCategoryField.
    static_cast<SupportCategoryField*>(m_dropdownField)
        ->show(m_selectedCategory, m_selectedCategory == QLatin1String(kPlaceholder), m_isDropdownOpen);
    m_dropdownList->setVisible(m_isDropdownOpen);
    if (m_isDropdownOpen) {
        placeDropdownList();
        // Puts the list above its siblings; otherwise the message field or the button could cover
        // it.
        m_dropdownList->raise();
    }
    m_send->setLoading(m_isSubmitting);
}

// Field and list share the content as parent, so the field's geometry can be used directly. With
// the field at y 120 and 48 high, the gap of 52 counts from its top: the list starts at 172, 4 px
// below the field's lower edge.
void SupportAndFeedbackScreen::placeDropdownList()
{
    const SettingsStyle s = SettingsStyle::current();
    const QRect field = m_dropdownField->geometry();
    m_dropdownList->setGeometry(
        field.x(), field.y() + s.dropdownListGap, field.width(), m_dropdownList->sizeHint().height());
}

bool SupportAndFeedbackScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_content) {
        // A tap beside the controls takes the keyboard away.
        if (event->type() == QEvent::MouseButtonPress)
            CommonFunction::dismissKeyboard();
        else if ((event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) && m_isDropdownOpen)
            placeDropdownList();
    }
    return QWidget::eventFilter(watched, event);
}
