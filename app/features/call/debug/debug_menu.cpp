/*
 * Builds the debug sheet of a call from titled sections of buttons and opens it over a given
 * widget. The room's callbacks are first turned into sections, whose actions hold their own copies
 * of them. The sheet is then built from the sections and pushed on the navigator found from that
 * widget. A click only emits chosen; the handler connected at opening removes the sheet and then
 * runs the action, so a sheet constructed directly does nothing on a click until something
 * connects to that signal. Whether the menu opens depends on the build and on one process-wide
 * override.
 */
#include "app/features/call/debug/debug_menu.h"

#include "app/config/build_decisions.h"
#include "app/core/navigation/navigator.h"
#include "app/features/call/in_call/in_call_style.h"
#include "packages/core/haptics/haptic_feedback.h"
#include "packages/design_system/foundation/plain_label.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Returns a reference, so isAvailable() and the setter work on the same value. It starts empty,
// which leaves the decision to the build.
std::optional<bool>& debugMenuAvailableOverride()
{
    static std::optional<bool> available;
    return available;
}

// The colour goes into the stylesheet through name(), which writes #rrggbb without alpha, so a
// translucent colour would be drawn opaque.
QLabel* debugMenuLabel(const QString& text, const TextStyle& style, const QColor& colour, QWidget* parent)
{
    auto* label = plainLabel(text, parent);
    label->setFont(style.font());
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour.name()));
    return label;
}

} // namespace

bool DebugMenu::isAvailable()
{
    // The override wins in both directions: true shows the menu in a production build, false hides
    // it in a development build.
    return debugMenuAvailableOverride().value_or(BuildDecisions::kDevelopmentFeatures);
}

// The value holds for the rest of the process, so a test that sets it has to pass none when it
// ends, or later tests see its answer.
void DebugMenu::setAvailableForTesting(std::optional<bool> available)
{
    debugMenuAvailableOverride() = available;
}

// Each helper below returns a closure with its own copy of the callback, so neither c nor its
// functions need to outlive this call. The order written here is the order on the sheet, and the
// labels are the keys that button() searches by, so they should stay unique.
QList<DebugMenu::Section> DebugMenu::sections(const DebugMenuCallbacks& c)
{
    using std::chrono::seconds;
    // The check runs at the click: an unset callback leaves a button that does nothing, where
    // calling an empty std::function would throw.
    const auto call = [](const std::function<void()>& f) {
        return [f] {
            if (f)
                f();
        };
    };
    // Takes whole seconds, so the five-minute button passes 300. c is captured by reference only
    // for the helper itself; the closure it returns copies onSetTimer.
    const auto timer = [&c](int s) {
        return [f = c.onSetTimer, s] {
            if (f)
                f(seconds(s));
        };
    };
    const auto hearts = [](const std::function<void(double)>& f, double n) {
        return [f, n] {
            if (f)
                f(n);
        };
    };
    // The name becomes a QString while the sections are built, so the closure keeps no pointer to
    // the literal.
    const auto named = [](const std::function<void(const QString&)>& f, const char* name) {
        return [f, name = QString::fromLatin1(name)] {
            if (f)
                f(name);
        };
    };
    return {
        { QStringLiteral("Timer:"),
            { { QStringLiteral("Set timer to 5 sec"), timer(5) }, { QStringLiteral("Set timer to 30 sec"), timer(30) },
                { QStringLiteral("Set timer to 5 min"), timer(300) } } },
        { QStringLiteral("Extension Modal:"),
            { { QStringLiteral("Extension Modal (fresh)"), call(c.onExtensionModalFresh) },
                { QStringLiteral("Extension Modal (already extended)"), call(c.onExtensionModalAlreadyExtended) },
                { QStringLiteral("Extension Modal (max extensions)"), call(c.onExtensionModalMax) } } },
        { QStringLiteral("Extension Modal (Arcade):"),
            { { QStringLiteral("Show Extension Modal"), call(c.onShowExtensionModal) },
                { QStringLiteral("Trigger Time's Up"), call(c.onTriggerTimesUp) } } },
        { QStringLiteral("Partner Events:"),
            { { QStringLiteral("Partner disconnected"), call(c.onPartnerDisconnected) },
                { QStringLiteral("Partner left call"), call(c.onPartnerLeft) },
                { QStringLiteral("Partner extends (triggers modal close)"), call(c.onPartnerExtends) },
                { QStringLiteral("Connection success"), call(c.onConnectionSuccess) } } },
        { QStringLiteral("Hearts:"),
            { { QStringLiteral("Get Hearts Modal"), call(c.onGetHearts) },
                { QStringLiteral("Set hearts to 0"), hearts(c.onSetHearts, 0) },
                { QStringLiteral("Set hearts to 15 (low)"), hearts(c.onSetHearts, 15) },
                { QStringLiteral("Add 50 hearts (free)"), hearts(c.onAddHearts, 50) } } },
        { QStringLiteral("Connection:"),
            { { QStringLiteral("Simulate my disconnect"), call(c.onSimulateDisconnect) },
                { QStringLiteral("Restore connection"), call(c.onRestoreConnection) },
                { QStringLiteral("Set connection: Excellent"), named(c.onSetConnectionQuality, "excellent") },
                { QStringLiteral("Set connection: Fair (warning)"), named(c.onSetConnectionQuality, "fair") },
                { QStringLiteral("Set connection: Poor (warning)"), named(c.onSetConnectionQuality, "poor") } } },
        { QStringLiteral("Controls:"),
            { { QStringLiteral("Toggle my mic"), call(c.onToggleMic) },
                { QStringLiteral("Toggle my video"), call(c.onToggleVideo) },
                { QStringLiteral("Toggle permanent connection"), call(c.onTogglePermanentConnection) } } },
        { QStringLiteral("Partner State:"),
            { { QStringLiteral("Toggle partner mic"), call(c.onTogglePartnerMic) },
                { QStringLiteral("Toggle partner video"), call(c.onTogglePartnerVideo) } } },
        { QStringLiteral("Modals:"),
            { { QStringLiteral("End Call Modal"), call(c.onEndCallModal) },
                { QStringLiteral("Options Modal"), call(c.onOptionsModal) },
                { QStringLiteral("Reactions Picker"), call(c.onReactionsPicker) } } },
        { QStringLiteral("Features:"),
            { { QStringLiteral("Toggle captions"), call(c.onToggleCaptions) },
                { QStringLiteral("Toggle AI assistant"), call(c.onToggleAIAssistant) },
                { QStringLiteral("Toggle in-call messages"), call(c.onToggleMessages) },
                { QStringLiteral("Conversation history"), call(c.onConversationHistory) } } },
        { QStringLiteral("Layout & Participants:"),
            { { QStringLiteral("Layout: PiP (1:1)"), named(c.onSetLayout, "pip") },
                { QStringLiteral("Layout: Grid (group)"), named(c.onSetLayout, "grid") },
                { QStringLiteral("Layout: Split view"), named(c.onSetLayout, "split") },
                { QStringLiteral("Add participant"), call(c.onAddParticipant) },
                { QStringLiteral("Remove participant"), call(c.onRemoveParticipant) } } },
    };
}

// Passes an empty subtitle, which leaves that line out, and asks for the draggable form, since the
// sections are too long for a sheet sized to its content.
DebugMenu* DebugMenu::show(QWidget* context, const DebugMenuCallbacks& callbacks)
{
    return showSections(context, sections(callbacks), QString(), callbacks.statusText, true);
}

DebugMenu* DebugMenu::showSections(QWidget* context, const QList<Section>& sections, const QString& subtitle,
    const QString& statusText, bool draggable)
{
    // show() comes through here too, so this one check covers both ways to open the menu. The
    // constructor has no such check.
    if (!isAvailable())
        return nullptr;
    // A null context and a context without a navigator end the same way: nothing is built and the
    // caller gets null.
    Navigator* navigator = context ? Navigator::of(context) : nullptr;
    if (!navigator)
        return nullptr;
    auto* sheet = new DebugMenu(sections, subtitle, statusText, draggable);
    QPointer<Navigator> guard(navigator);
    // The navigator is the context object of both connections, so they end with it and its pointer
    // is not used after its destruction.
    connect(sheet, &InCallSheet::closeRequested, navigator, [navigator, sheet] { navigator->removeRoute(sheet); });
    // The action is copied into run before the route goes, so it can still be called whatever the
    // removal does to the sheet.
    connect(sheet, &DebugMenu::chosen, navigator, [guard, sheet](const std::function<void()>& action) {
        // Closed first: what the button opens comes above the room, not above the sheet.
        const std::function<void()> run = action;
        if (guard)
            guard->removeRoute(sheet);
        // The action must hold a function. Those from sections() do, as their test for an unset
        // callback is inside the closure; an empty action in a caller's own section would throw
        // here.
        run();
    });
    // The transparent barrier leaves the room visible around the sheet, and a click on it
    // dismisses the menu without choosing an action.
    navigator->pushPopup(sheet,
        { .barrierColor = Qt::transparent,
            .barrierDismissible = true,
            .placement = PopupRouteOptions::Placement::bottomSheet });
    return sheet;
}

// When draggable, the sheet opens at 0.7 and can be dragged between 0.4 and 0.9; otherwise it
// takes the default sizing.
DebugMenu::DebugMenu(
    const QList<Section>& sections, const QString& subtitle, const QString& statusText, bool draggable, QWidget* parent)
    : InCallSheet(true,
        draggable ? InCallSheetSizing { .initial = 0.7, .minimum = 0.4, .maximum = 0.9 } : InCallSheetSizing {}, parent)
    , m_status(statusText)
{
    setObjectName(QStringLiteral("debugMenu"));
    const InCallStyle& style = InCallStyle::standard();
    content()->addWidget(debugMenuLabel(QStringLiteral("🛠 Debug Menu"), style.sheetTitle, style.sheetText, this));
    if (!subtitle.isEmpty())
        content()->addWidget(debugMenuLabel(subtitle, style.sheetBody, style.sheetMuted, this));

    // Created without a parent: the scroll area or the sheet adopts it at the end, and a new
    // branch there must do the same or the list leaks.
    auto* list = new QWidget;
    list->setStyleSheet(QStringLiteral("background: transparent;"));
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    QFont sectionFont = style.sheetBody.font();
    sectionFont.setWeight(QFont::Bold);
    for (const Section& section : sections) {
        m_titles << section.title;
        QLabel* title = debugMenuLabel(section.title, style.sheetBody, style.sheetText, list);
        // Has to follow debugMenuLabel(), which has already set the regular weight.
        title->setFont(sectionFont);
        column->addSpacing(8);
        column->addWidget(title);
        for (const Button& entry : section.buttons) {
            auto* button = new QPushButton(entry.label, list);
            button->setCursor(Qt::PointingHandCursor);
            button->setFont(style.sheetBody.font());
            button->setMinimumHeight(44);
            button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; "
                                                 "border-radius: 10px; padding: 10px 14px; text-align: left; }"
                                                 "QPushButton:pressed { background: %3; }")
                                      .arg(style.sheetField.name(), style.sheetText.name(), style.sheetHandle.name()));
            // The action is copied into the connection, so the caller's list of sections may go
            // once the constructor returns.
            connect(button, &QPushButton::clicked, this, [this, action = entry.action] {
                // Comes before the signal, because the handler of chosen may take the sheet away;
                // nothing after the emit should touch the sheet.
                HapticFeedback::lightImpact();
                emit chosen(action);
            });
            m_buttons << button;
            column->addWidget(button);
        }
    }
    column->addSpacing(12);
    // Part of the list, so it scrolls with the buttons. The text is the one given at opening and
    // is not refreshed while the sheet is up.
    column->addWidget(debugMenuLabel(statusText, style.bubbleTime, style.sheetMuted, list));
    // Takes up spare height, so a short list stays at the top instead of spreading its rows.
    column->addStretch();
    if (draggable) {
        auto* scroll = new QScrollArea(this);
        scroll->setWidget(list);
        // Makes the list follow the viewport's width, so the buttons fill the row and long labels
        // wrap; sideways scrolling is off.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
        // The viewport is a widget of its own and would otherwise be able to paint over the
        // sheet's panel.
        scroll->viewport()->setAutoFillBackground(false);
        content()->addWidget(scroll, 1);
    } else {
        list->setParent(this);
        content()->addWidget(list);
    }
}

QStringList DebugMenu::labels() const
{
    QStringList labels;
    for (const QAbstractButton* button : m_buttons)
        labels << button->text();
    return labels;
}

// Compares the whole label, case included; the first match wins, and null means that no button has
// it.
QAbstractButton* DebugMenu::button(const QString& label) const
{
    for (QAbstractButton* button : m_buttons) {
        if (button->text() == label)
            return button;
    }
    return nullptr;
}
