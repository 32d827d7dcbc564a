/*
 * Builds the notification settings page from the state of a controller it owns, and passes taps
 * back to that controller. A tap on a switch calls the controller; its changed signal leads to
 * refresh(), which either sets the topic switches in place or has rebuild() replace the whole
 * content widget. The choice rests on m_shown, the pair that records which layout is up. The topic
 * rows come from one table, whose order also ties each switch in m_topicSwitches to its preference
 * key.
 */
#include "app/features/notifications/notification_settings_screen.h"

#include "app/config/env_config.h"
#include "app/core/design/components/c_card.h"
#include "app/core/design/components/c_list_divider.h"
#include "app/core/design/components/c_list_item.h"
#include "app/core/design/components/c_scaffold_sheet.h"
#include "app/core/design/components/c_section_card.h"
#include "app/core/design/components/c_snack_bar.h"
#include "app/core/design/components/c_switch_list_item.h"
#include "app/core/design/styled_text.h"
#include "app/core/navigation/navigator.h"
#include "app/features/notifications/notification_settings_style.h"
#include "app/widgets/modals/base_dialog.h"
#include "packages/design_system/foundation/decorated_box.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// One row of the topic list. The pointers refer to string literals, which live as long as the
// program, so nothing here is owned or freed. The texts are read as Latin-1 when the row is built,
// so they have to stay within that character set.
struct NotificationTopic {
    const char* key;
    MaterialIcon icon;
    const char* title;
    const char* subtitle;
};

// The order here is the order on the page, and refresh() uses one index for both a switch and its
// entry. A new topic also needs its own branch in topicValue().
const NotificationTopic kNotificationTopics[] = {
    { NotificationSettingsController::kSessionRemindersKey, MaterialIcon::schedule, "Session Reminders",
        "Gentle reminders to check in with yourself" },
    { NotificationSettingsController::kWeeklyInsightsKey, MaterialIcon::insights, "Weekly Insights",
        "Summary of your progress and insights" },
    { NotificationSettingsController::kImportantUpdatesKey, MaterialIcon::announcement, "Important Updates",
        "New features and important announcements" },
};

// Reads the controller's current value for a topic. The keys are compared as text, since equal
// literals need not share an address. A key that matches neither of the first two gets the value
// of important updates, so this must only be called with keys from the table.
bool topicValue(const NotificationSettingsController& controller, const char* key)
{
    const QLatin1String name(key);
    if (name == QLatin1String(NotificationSettingsController::kSessionRemindersKey))
        return controller.sessionReminders();
    if (name == QLatin1String(NotificationSettingsController::kWeeklyInsightsKey))
        return controller.weeklyInsights();
    return controller.importantUpdates();
}

// The token, selectable, broken across lines anywhere (it has no spaces), in a monospace face.
class DeviceTokenText : public QPlainTextEdit {
public:
    DeviceTokenText(const QString& text, const TextStyle& style)
    {
        setPlainText(text);
        setReadOnly(true);
        setFrameShape(QFrame::NoFrame);
        setWordWrapMode(QTextOption::WrapAnywhere);
        // With both scroll bars off, the whole token is visible only if the layout grants the
        // height that heightForWidth() works out.
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // A text document has a margin of its own by default; heightForWidth() doesn't reckon with
        // one, so it is set to nothing.
        document()->setDocumentMargin(0);
        setFont(style.font());
        QPalette colours = palette();
        // A transparent base lets the fill of the box around the token show through.
        colours.setColor(QPalette::Base, Qt::transparent);
        colours.setColor(QPalette::Text, style.color);
        setPalette(colours);
        viewport()->setAutoFillBackground(false);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    bool hasHeightForWidth() const override { return true; }
    // Works out the height from the number of characters, taking the width of "0" for each of
    // them, which suits a monospace face. With a width of 240 and digits 7 wide, 34 fit on a line,
    // so 163 characters need (163 + 33) / 34 = 5 lines. The inner max keeps a zero digit width
    // from dividing by zero, the outer ones give at least one character per line and one line for
    // an empty text.
    int heightForWidth(int width) const override
    {
        const QFontMetrics metrics(font());
        const int perLine = std::max(1, width / std::max(1, metrics.horizontalAdvance(QLatin1Char('0'))));
        const int lines = std::max<int>(1, (toPlainText().size() + perLine - 1) / perLine);
        return lines * metrics.lineSpacing() + 2;
    }
    // The height belongs to the assumed width of 240; a layout that gives another width asks
    // heightForWidth() again.
    QSize sizeHint() const override { return { 240, heightForWidth(240) }; }
};

// A heading over its section card.
QWidget* headedSection(const QString& heading, QWidget* rows)
{
    const NotificationSettingsStyle s = NotificationSettingsStyle::current();
    auto* section = new QWidget;
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(s.headingGap);
    auto* title = new StyledText(heading, s.heading);
    title->setObjectName(QStringLiteral("heading"));
    column->addWidget(title);
    column->addWidget(new CSectionCard(rows));
    return section;
}

} // namespace

// Passes on an empty function, so both ways of making the page share one setup.
NotificationSettingsScreen::NotificationSettingsScreen(QWidget* parent)
    : NotificationSettingsScreen(NotificationSettingsController::PermissionRequest {}, parent)
{
}

NotificationSettingsScreen::NotificationSettingsScreen(
    NotificationSettingsController::PermissionRequest request, QWidget* parent)
    : QWidget(parent)
    , m_controller(new NotificationSettingsController(std::move(request), this))
    , m_body(new QWidget)
{
    m_layout = new QVBoxLayout(m_body);
    const NotificationSettingsStyle s = NotificationSettingsStyle::current();
    m_layout->setContentsMargins(s.pagePadding, s.pagePadding, s.pagePadding, s.pagePadding);
    // No spacing here or in the content column: the gaps between sections are added one by one in
    // rebuild().
    m_layout->setSpacing(0);
    m_sheet = new CScaffoldSheet(QStringLiteral("Notification Settings"), m_body, true, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_sheet);

    // Without a navigator above the page there is nothing to pop, and the tap does nothing.
    connect(m_sheet, &CScaffoldSheet::backRequested, this, [this] {
        if (Navigator* navigator = Navigator::of(this))
            navigator->pop();
    });
    connect(m_controller, &NotificationSettingsController::changed, this, &NotificationSettingsScreen::refresh);
    connect(m_controller, &NotificationSettingsController::succeeded, this,
        [this](const QString& message) { CSnackBar::success(this, message); });
    connect(m_controller, &NotificationSettingsController::failed, this,
        [this](const QString& message) { CSnackBar::error(this, message); });
    // The task is not awaited. It runs at once up to its first wait, so a signal may come before
    // this constructor returns; the connections above therefore have to be made first.
    m_controller->loadSettings();
}

void NotificationSettingsScreen::refresh()
{
    m_sheet->setLoading(m_controller->isLoading());
    // A token counts only in a development build, so elsewhere its arrival doesn't cause a new
    // layout.
    const bool tokenRow = EnvConfig::isDevelopment() && m_controller->deviceToken().has_value();
    const std::pair<bool, bool> shown { m_controller->notificationsEnabled(), tokenRow };
    // m_shown starts without a value and so differs from every pair, which makes the first call
    // build the page. Going from {false, false} to {true, false} rebuilds it; a change of one
    // topic leaves the pair as it was and goes on to the loop below.
    if (m_shown != shown) {
        // Stored before rebuild(), which reads the second value to decide on the developer
        // section.
        m_shown = shown;
        rebuild();
        return;
    }
    // While notifications are off the list is empty and nothing happens. Otherwise it holds one
    // switch per table entry, in table order.
    for (int i = 0; i < m_topicSwitches.size(); ++i)
        m_topicSwitches[i]->setValue(topicValue(*m_controller, kNotificationTopics[i].key));
}

void NotificationSettingsScreen::rebuild()
{
    // The old page may hold the switch whose tap led here: it leaves the page now and is deleted
    // once the tap is over.
    if (m_content) {
        m_content->hide();
        // Losing its parent also takes the old content out of m_layout, so old and new content
        // don't share the space.
        m_content->setParent(nullptr);
        m_content->deleteLater();
    }
    // These pointers lead into the old content. The list must also be empty before buildTopics()
    // runs, which takes an empty list to mean the first row.
    m_topicSwitches.clear();
    const NotificationSettingsStyle s = NotificationSettingsStyle::current();
    m_content = new QWidget(m_body);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildMainCard());
    column->addSpacing(s.sectionGap);
    if (m_controller->notificationsEnabled()) {
        column->addWidget(buildTopics());
        // Reached only with notifications on: a token alone doesn't bring up the developer
        // section.
        if (m_shown && m_shown->second) {
            column->addSpacing(s.sectionGap);
            column->addWidget(buildDeveloperSection());
        }
    } else {
        column->addWidget(buildReasonsCard());
    }
    // Takes up the spare height, so that the cards stay at the top of a tall page.
    column->addStretch(1);
    m_layout->addWidget(m_content);
}

// The icon and the subtitle are chosen once, when the card is made, so turning notifications on or
// off needs a new card to show them rightly.
QWidget* NotificationSettingsScreen::buildMainCard()
{
    const bool on = m_controller->notificationsEnabled();
    // The callback holds a guarded pointer and does nothing once the controller is gone. It
    // doesn't wait for the task it starts; the page hears of the outcome through the controller's
    // signals.
    QPointer<NotificationSettingsController> controller(m_controller);
    m_mainSwitch = new CSwitchListItem(on ? MaterialIcon::notifications : MaterialIcon::notifications_off,
        QStringLiteral("Enable Notifications"),
        on ? QStringLiteral("Receive helpful reminders and updates")
           : QStringLiteral("Turn on to receive notifications"),
        on, [controller](bool value) {
            if (controller)
                controller->toggleNotifications(value);
        });
    m_mainSwitch->setObjectName(QStringLiteral("mainSwitch"));
    return new CSectionCard(m_mainSwitch);
}

QWidget* NotificationSettingsScreen::buildTopics()
{
    auto* rows = new QWidget;
    auto* rowLayout = new QVBoxLayout(rows);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(0);
    QPointer<NotificationSettingsController> controller(m_controller);
    for (const NotificationTopic& topic : kNotificationTopics) {
        // Puts a divider before each row but the first, so three topics get two dividers.
        if (!m_topicSwitches.isEmpty())
            rowLayout->addWidget(new CListDivider);
        // The callback outlives this loop, so it captures its own copy of the key.
        const QString key = QString::fromLatin1(topic.key);
        auto* row = new CSwitchListItem(topic.icon, QString::fromLatin1(topic.title),
            QString::fromLatin1(topic.subtitle), topicValue(*m_controller, topic.key), [controller, key](bool value) {
                if (controller)
                    controller->updatePreference(key, value);
            });
        // The preference key doubles as the object name, by which the row can be looked up.
        row->setObjectName(key);
        m_topicSwitches << row;
        rowLayout->addWidget(row);
    }
    return headedSection(QStringLiteral("Notification Types"), rows);
}

QWidget* NotificationSettingsScreen::buildDeveloperSection()
{
    QPointer<NotificationSettingsScreen> self(this);
    auto* row = new CListItem(MaterialIcon::content_copy, QStringLiteral("View Device Token"),
        QStringLiteral("For testing push notifications"), [self] {
            if (self)
                self->showTokenDialog();
        });
    row->setObjectName(QStringLiteral("viewDeviceToken"));
    return headedSection(QStringLiteral("Developer"), row);
}

QWidget* NotificationSettingsScreen::buildReasonsCard()
{
    const NotificationSettingsStyle s = NotificationSettingsStyle::current();
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(s.reasonsGap);
    column->addWidget(new StyledText(QStringLiteral("Why enable notifications?"), s.reasonsTitle));
    for (const char* reason : { "Gentle reminders to check in with yourself", "Weekly insights about your progress",
             "Important updates about new features" }) {
        auto* line = new QWidget;
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        // Aligned to the top, the bullet stays beside the first line when the reason wraps.
        row->addWidget(new StyledText(QStringLiteral("• "), s.bullet.withColor(s.bulletMark)), 0, Qt::AlignTop);
        auto* text = new StyledText(QString::fromLatin1(reason), s.bullet);
        text->setWordWrap(true);
        // The stretch gives the text all the width the bullet leaves, and that is the width it
        // wraps to.
        row->addWidget(text, 1);
        column->addWidget(line);
    }
    // Comes on top of the layout's own spacing, so the note stands further off than the reasons do
    // from each other.
    column->addSpacing(s.reasonsGap);
    auto* note = new StyledText(
        QStringLiteral("We respect your privacy and only send helpful, relevant notifications."), s.privacyNote);
    note->setWordWrap(true);
    column->addWidget(note);
    auto* card = new CCard(content, QMargins(s.reasonsPadding, s.reasonsPadding, s.reasonsPadding, s.reasonsPadding));
    card->setObjectName(QStringLiteral("reasonsCard"));
    return card;
}

void NotificationSettingsScreen::showTokenDialog()
{
    const NotificationSettingsStyle s = NotificationSettingsStyle::current();
    // The row that leads here is built only when there is a token, but the token is read again at
    // the tap, so the fallback text covers one that has gone since.
    auto* token
        = new DeviceTokenText(m_controller->deviceToken().value_or(QStringLiteral("No token available")), s.token);
    token->setObjectName(QStringLiteral("deviceToken"));
    BoxDecoration look;
    look.color = s.tokenBox;
    look.borderRadius = BorderRadius::all(s.tokenBoxRadius);
    const QMargins padding(s.tokenBoxPadding, s.tokenBoxPadding, s.tokenBoxPadding, s.tokenBoxPadding);
    auto* box = new DecoratedBox(token, look, padding);

    QPointer<NotificationSettingsScreen> self(this);
    const QList<DialogAction> actions { DialogAction(
        QStringLiteral("Close"),
        [self] {
            if (self)
                Navigator::of(self)->pop();
        },
        true) };
    BaseDialog::show(
        this, QStringLiteral("Device Token"), QStringLiteral("Your device token for testing:"), nullptr, actions, box);
}
