/*
 * Lets the user type a new handle, checks it locally and with the backend, and saves it on
 * confirmation. onEdited() strips characters that are not allowed, while onChanged() picks a
 * status and, if the text could be valid, schedules a delayed checkAvailability(). Status changes
 * go through setStatus(), which calls refresh() to bring the status line, the field border and the
 * button into step with m_status and m_saving. Both backend calls run in coroutines that may
 * outlive the screen, so after each wait they test a QPointer before touching it.
 */
#include "app/features/account/username_change_screen.h"

#include "app/core/design/styled_text.h"
#include "app/core/navigation/navigator.h"
#include "app/core/session/user_session.h"
#include "app/features/account/username_change_style.h"
#include "app/services/api/user_service.h"
#include "app/utils/iso_date_time.h"
#include "app/utils/preferences.h"
#include "app/widgets/centered_title_bar.h"
#include "packages/core/clock/clock.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"
#include "packages/design_system/foundation/filled_button.h"
#include "packages/design_system/foundation/material_icons.h"
#include "packages/design_system/foundation/plain_label.h"
#include "packages/design_system/foundation/round_icon_button.h"

#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QRegularExpression>
#include <QVBoxLayout>

// The input's frame: filled, with a border that takes the status colour while focused.
class UsernameField : public QWidget {
public:
    explicit UsernameField(QWidget* parent)
        : QWidget(parent)
    {
    }

    // The colour is kept even while the field has no focus and shows up once setFocused(true) is
    // called.
    void setFocusBorder(const QColor& color)
    {
        m_focusBorder = color;
        update();
    }
    void setFocused(bool focused)
    {
        m_focused = focused;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const UsernameChangeStyle& s = UsernameChangeStyle::standard();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double width = m_focused ? 2.0 : 1.0;
        // A pen is centred on its path, so the box is inset by half the pen width to keep the
        // stroke inside the widget: 1 pixel for the focused border of 2, half a pixel otherwise.
        const QRectF box = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
        painter.setPen(QPen(m_focused ? m_focusBorder : s.fieldBorder, width));
        painter.setBrush(s.fieldFill);
        painter.drawRoundedRect(box, s.fieldRadius, s.fieldRadius);
    }

private:
    QColor m_focusBorder;
    bool m_focused = false;
};

namespace {

// "Confirm Change": a magenta gradient with a glow while it can be pressed, flat faded magenta
// while not; the look changes over the style's transition.
class UsernameConfirmButton : public FilledButton {
public:
    UsernameConfirmButton(std::function<void()> onPressed, const Style& style, QWidget* parent)
        : FilledButton(QStringLiteral("Confirm Change"), std::move(onPressed), style, parent)
        , m_look(new AnimationController(UsernameChangeStyle::standard().transitionMs, this))
    {
        connect(m_look, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    }

    // refresh() calls this on every update, so an unchanged state returns early and leaves a
    // running transition alone. Before the button is visible the look jumps straight to its end
    // value, so nothing animates when the screen first appears.
    void setActive(bool active)
    {
        if (active == m_active)
            return;
        m_active = active;
        if (!isVisible())
            m_look->setValue(active ? 1.0 : 0.0);
        else if (active)
            m_look->forward();
        else
            m_look->reverse();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        const UsernameChangeStyle& s = UsernameChangeStyle::standard();
        const double t = m_look->value();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The bottom 6 pixels are left for the glow. They match the 6 that usernameButtonStyle()
        // adds to the height, so with a style height of 56 the widget is 62 tall and the button
        // face is still 56.
        const QRectF box = QRectF(rect()).adjusted(0, 0, 0, -6);
        if (t > 0.0) {
            QColor glow = s.buttonGlow;
            glow.setAlphaF(glow.alphaF() * static_cast<float>(t));
            // Each ring gets the glow's alpha divided by 4, 3 and 2 from the outside in. With the
            // style's 0.35 at full strength the innermost ring has 0.175, and halfway through the
            // transition half of that.
            for (int i = 3; i >= 1; --i) {
                QColor ring = glow;
                ring.setAlphaF(glow.alphaF() / static_cast<float>(i + 1));
                painter.setPen(Qt::NoPen);
                painter.setBrush(ring);
                painter.drawRoundedRect(
                    box.adjusted(-i * 1.5, -i * 0.5 + 2, i * 1.5, i * 2.0 + 2), s.buttonRadius + i, s.buttonRadius + i);
            }
        }
        QLinearGradient gradient(box.topLeft(), box.topRight());
        gradient.setColorAt(0, s.buttonStart);
        gradient.setColorAt(1, s.buttonEnd);
        painter.setPen(Qt::NoPen);
        // The flat fill is painted in full and the gradient is laid over it with opacity t, which
        // gives a cross-fade: at 0 only the flat colour shows, at 1 the gradient is at full
        // strength.
        painter.setBrush(s.buttonDisabled);
        painter.drawRoundedRect(box, s.buttonRadius, s.buttonRadius);
        painter.setOpacity(t);
        painter.setBrush(gradient);
        painter.drawRoundedRect(box, s.buttonRadius, s.buttonRadius);
        // Qt allows only one active painter on a widget, so this one must end before the base
        // class paints on the same widget.
        painter.end();
        FilledButton::paintEvent(event);
    }

private:
    AnimationController* m_look;
    bool m_active = false;
};

// Both fills are transparent because UsernameConfirmButton paints its own background before
// calling the base class; an opaque fill here would cover the gradient. The label keeps the same
// colour when disabled, so only the background shows the difference.
FilledButton::Style usernameButtonStyle()
{
    const UsernameChangeStyle& s = UsernameChangeStyle::standard();
    FilledButton::Style style;
    style.fill = Qt::transparent;
    style.disabledFill = Qt::transparent;
    style.foreground = s.buttonLabel.color;
    style.disabledForeground = s.buttonLabel.color;
    style.height = s.buttonHeight + 6; // room for the glow below
    style.radius = s.buttonRadius;
    style.label = s.buttonLabel;
    style.fullWidth = true;
    style.loaderColor = s.buttonLabel.color;
    return style;
}

// Idle shares the colour of an unchanged handle, but refresh() hides the status row then. The
// switch has no default, so compilers that check enum switches can point out a status added later.
QColor usernameStatusColor(UsernameChangeScreen::AvailabilityStatus status)
{
    using Status = UsernameChangeScreen::AvailabilityStatus;
    const UsernameChangeStyle& s = UsernameChangeStyle::standard();
    switch (status) {
    case Status::sameAsCurrent:
        return s.statusSame;
    case Status::tooShort:
        return s.statusShort;
    case Status::checking:
        return s.statusChecking;
    case Status::available:
        return s.statusAvailable;
    case Status::taken:
        return s.statusTaken;
    case Status::error:
        return s.statusError;
    case Status::idle:
        break;
    }
    return s.statusSame;
}

// The default serves the unchanged handle. Idle and checking land there too, but their icon is not
// seen: refresh() hides the row for the first and shows the spinner instead for the second.
MaterialIcon usernameStatusIcon(UsernameChangeScreen::AvailabilityStatus status)
{
    using Status = UsernameChangeScreen::AvailabilityStatus;
    switch (status) {
    case Status::tooShort:
        return MaterialIcon::warning_rounded;
    case Status::available:
        return MaterialIcon::check_circle_rounded;
    case Status::taken:
        return MaterialIcon::cancel;
    case Status::error:
        return MaterialIcon::error_outline;
    default:
        return MaterialIcon::remove_circle_outline;
    }
}

// Serves both the "@" label and the line edit: a label draws with WindowText, a line edit with
// Text and PlaceholderText, so all three roles are set.
void usernameTextColours(QWidget* widget, const TextStyle& style, const QColor& hint)
{
    widget->setFont(style.font());
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Text, style.color);
    palette.setColor(QPalette::WindowText, style.color);
    palette.setColor(QPalette::PlaceholderText, hint);
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Highlight, argb(BrandColors::magenta));
    widget->setPalette(palette);
}

} // namespace

UsernameChangeScreen::UsernameChangeScreen(QString currentHandle, QWidget* parent)
    : QWidget(parent)
    , m_currentHandle(std::move(currentHandle))
{
    const UsernameChangeStyle& s = UsernameChangeStyle::standard();
    setObjectName(QStringLiteral("UsernameChangeScreen"));

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    page->addWidget(new CenteredTitleBar(QStringLiteral("Change Username"), s.title, s.headerIcon, this));

    auto* body = new QHBoxLayout;
    body->setContentsMargins(24, 16, 24, 16);
    auto* column = new QWidget(this);
    column->setMaximumWidth(s.maxContentWidth);
    body->addWidget(column);
    page->addLayout(body, 1);

    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new StyledText(QStringLiteral("Current username"), s.label, column));
    layout->addSpacing(6);
    auto* current = new StyledText(QStringLiteral("@") + m_currentHandle, s.currentHandle, column);
    current->setObjectName(QStringLiteral("currentHandle"));
    layout->addWidget(current);
    layout->addSpacing(28);
    layout->addWidget(new StyledText(QStringLiteral("New username"), s.label, column));
    layout->addSpacing(8);

    m_field = new UsernameField(column);
    m_field->setFixedHeight(s.fieldHeight);
    auto* fieldRow = new QHBoxLayout(m_field);
    fieldRow->setContentsMargins(16, 0, 16, 0);
    fieldRow->setSpacing(2);
    // The "@" is a label of its own, so it is not part of the input's text and does not count
    // towards the length limits or reach the backend.
    auto* at = plainLabel(QStringLiteral("@"), m_field);
    usernameTextColours(at, s.fieldText.withColor(s.prefix), s.hint);
    fieldRow->addWidget(at);
    m_input = new QLineEdit(m_field);
    m_input->setObjectName(QStringLiteral("usernameInput"));
    m_input->setFrame(false);
    m_input->setPlaceholderText(QStringLiteral("Enter new username"));
    m_input->setMaxLength(kMaximumLength);
    m_input->setAttribute(Qt::WA_MacShowFocusRect, false);
    usernameTextColours(m_input, s.fieldText, s.hint);
    // The frame paints the fill; the editor itself stays clear.
    m_input->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; "
                                          "selection-background-color: %2; }")
                               .arg(cssColor(s.fieldText.color), cssColor(s.focusBorder)));
    fieldRow->addWidget(m_input, 1);
    layout->addWidget(m_field);
    layout->addSpacing(12);

    m_statusRow = new QWidget(column);
    m_statusRow->setObjectName(QStringLiteral("usernameStatus"));
    auto* statusLayout = new QHBoxLayout(m_statusRow);
    statusLayout->setContentsMargins(2, 0, 0, 0);
    statusLayout->setSpacing(8);
    m_statusIcon
        = new MaterialIconView(MaterialIcon::remove_circle_outline, s.statusIconSize, s.statusSame, m_statusRow);
    m_statusSpinner = new CircularProgressIndicator(s.statusChecking, 2.0, s.statusIconSize, m_statusRow);
    m_statusLabel = new StyledText(QString(), s.statusText, m_statusRow);
    m_statusLabel->setObjectName(QStringLiteral("usernameStatusText"));
    statusLayout->addWidget(m_statusIcon);
    statusLayout->addWidget(m_statusSpinner);
    statusLayout->addWidget(m_statusLabel, 1);
    layout->addWidget(m_statusRow);
    // The stretch takes the spare height and pushes the confirm button to the bottom of the
    // column.
    layout->addStretch(1);

    auto* confirm = new UsernameConfirmButton([this] { confirmChange(); }, usernameButtonStyle(), column);
    m_confirm = confirm;
    m_confirm->setObjectName(QStringLiteral("confirmButton"));
    layout->addWidget(m_confirm);
    layout->addSpacing(10);

    // The pre-filled handle is no change: listen only from here on.
    m_input->setText(m_currentHandle);
    m_input->installEventFilter(this);
    // textEdited fires for user edits only, not for setText(), so the correction made in
    // onEdited() does not call onEdited() again.
    connect(m_input, &QLineEdit::textEdited, this, &UsernameChangeScreen::onEdited);
    connect(m_input, &QLineEdit::textChanged, this, &UsernameChangeScreen::onChanged);
    // Moving the cursor or selecting text reruns onChanged() as well, so a handle shown as
    // available goes back to checking and is asked about again after the delay.
    connect(m_input, &QLineEdit::cursorPositionChanged, this, &UsernameChangeScreen::onChanged);
    connect(m_input, &QLineEdit::selectionChanged, this, &UsernameChangeScreen::onChanged);
    // This must come last, since refresh() uses the field, the status widgets and the button. The
    // status is still idle here, so the row starts hidden and the button disabled.
    refresh();
}

UsernameChangeScreen::~UsernameChangeScreen()
{
    // The scheduled callback captures this, so it must not run once the screen is gone.
    if (m_debounceTimer)
        Clock::instance().cancel(m_debounceTimer);
}

// Keeps ASCII letters, digits, dots and underscores in their order and drops the rest: "jo hn-7"
// becomes "john7". The cut to the maximum length comes after the filtering, so dropped characters
// do not use up room.
QString UsernameChangeScreen::allowedHandleText(const QString& text)
{
    static const QRegularExpression allowed(QStringLiteral("[a-zA-Z0-9._]"));
    QString kept;
    for (QRegularExpressionMatchIterator it = allowed.globalMatch(text); it.hasNext();)
        kept += it.next().captured();
    return kept.left(kMaximumLength);
}

void UsernameChangeScreen::onEdited(const QString& text)
{
    // Typed or pasted characters outside the allowed set are dropped where they were entered.
    const QString kept = allowedHandleText(text);
    if (kept == text)
        return;
    // The new cursor position is the number of kept characters before the old one. If "!" was just
    // typed into "abcd" after the "b", the text is "ab!cd" with the cursor at 3; "ab!" filters to
    // "ab", so the cursor returns to 2. It is read before setText(), which moves it.
    const int cursor = m_input->cursorPosition();
    const int dropped = static_cast<int>(allowedHandleText(text.left(cursor)).size());
    m_input->setText(kept);
    m_input->setCursorPosition(dropped);
}

QString UsernameChangeScreen::trimmedInput() const
{
    return m_input->text().trimmed();
}

// Reads the field itself rather than a signal argument, so it can serve signals with different
// parameters. The status becomes checking at once, before the delay runs out, so an earlier
// available result cannot be used to confirm the new text.
void UsernameChangeScreen::onChanged()
{
    const QString handle = trimmedInput();
    AvailabilityStatus status = AvailabilityStatus::checking;
    // Equality is tested before length, so a current handle of three characters reads as
    // unchanged, not as too short. The comparison is case-sensitive: "Sunny" differs from "sunny"
    // and is sent for checking.
    if (handle == m_currentHandle)
        status = AvailabilityStatus::sameAsCurrent;
    else if (handle.size() < kMinimumLength)
        status = AvailabilityStatus::tooShort;
    setStatus(status);
    // Each change restarts the delay. A request already under way is not stopped;
    // checkAvailability() drops its answer if the field holds something else by then.
    if (m_debounceTimer) {
        Clock::instance().cancel(m_debounceTimer);
        m_debounceTimer = 0;
    }
    if (status == AvailabilityStatus::checking) {
        m_debounceTimer = Clock::instance().schedule(kDebounceMs, this, [this, handle] {
            // Zero means that no timer is pending. It is reset first so that neither a later
            // change nor the destructor cancels a timer that has already fired.
            m_debounceTimer = 0;
            checkAvailability(handle);
        });
    }
}

// Leaving out the message clears the previous one, so an old backend text cannot appear under a
// new status.
void UsernameChangeScreen::setStatus(AvailabilityStatus status, std::optional<QString> message)
{
    m_status = status;
    m_statusMessage = std::move(message);
    refresh();
}

// A stored message is used for taken and error only, with a fixed text as the fallback; the other
// statuses ignore it.
QString UsernameChangeScreen::statusText() const
{
    switch (m_status) {
    case AvailabilityStatus::idle:
        return {};
    case AvailabilityStatus::sameAsCurrent:
        return QStringLiteral("Same as current username");
    case AvailabilityStatus::tooShort:
        return QStringLiteral("At least 4 characters");
    case AvailabilityStatus::checking:
        return QStringLiteral("Checking...");
    case AvailabilityStatus::available:
        return QStringLiteral("Available");
    case AvailabilityStatus::taken:
        return m_statusMessage.value_or(QStringLiteral("Already taken"));
    case AvailabilityStatus::error:
        return m_statusMessage.value_or(QStringLiteral("Error checking availability"));
    }
    return {};
}

// Guards confirmChange() as well as the button's look, so a call that arrives while a save is
// running does nothing.
bool UsernameChangeScreen::canConfirm() const
{
    return m_status == AvailabilityStatus::available && !m_saving;
}

void UsernameChangeScreen::refresh()
{
    const UsernameChangeStyle& s = UsernameChangeStyle::standard();
    const bool shown = m_status != AvailabilityStatus::idle;
    m_statusRow->setVisible(shown);
    const QColor colour = usernameStatusColor(m_status);
    const bool checking = m_status == AvailabilityStatus::checking;
    m_statusSpinner->setVisible(checking);
    m_statusIcon->setVisible(!checking);
    m_statusIcon->setIcon(usernameStatusIcon(m_status));
    m_statusIcon->setColor(colour);
    m_statusLabel->setText(statusText());
    m_statusLabel->setStyle(s.statusText.withColor(colour));

    // Only available and taken have border colours of their own; the other statuses, error
    // included, keep the normal focus colour.
    QColor border = s.focusBorder;
    if (m_status == AvailabilityStatus::available)
        border = s.availableBorder;
    else if (m_status == AvailabilityStatus::taken)
        border = s.takenBorder;
    m_field->setFocusBorder(border);

    m_confirm->setLoading(m_saving);
    // canConfirm() is false during a save, so m_saving is added here and below: the button then
    // counts as neither disabled nor inactive and keeps its gradient while loading.
    m_confirm->setDisabledFlag(!canConfirm() && !m_saving);
    // m_confirm has the base type because the button class is local to this source file. The cast
    // holds because the constructor assigns nothing but a UsernameConfirmButton.
    static_cast<UsernameConfirmButton*>(m_confirm)->setActive(canConfirm() || m_saving);
}

// The handle is taken by value so that it lives in the coroutine's frame across the waits; a
// reference could dangle. It also serves as the key that tells whether an answer still fits the
// field.
QCoro::Task<> UsernameChangeScreen::checkAvailability(QString handle)
{
    QPointer<UsernameChangeScreen> self(this);
    const std::optional<QString> token = co_await UserSession::instance().token();
    if (!self)
        co_return;
    // Without a session nothing can be asked: say so rather than spin.
    if (!token || token->isEmpty()) {
        if (self->trimmedInput() == handle)
            self->setStatus(AvailabilityStatus::error, QStringLiteral("Could not check availability"));
        co_return;
    }
    std::optional<HandleAvailabilityResult> result;
    // A failed request leaves result empty, which is reported as an error further down, provided
    // the field still holds this handle.
    try {
        result = co_await UserService::checkHandleAvailability(handle, token);
    } catch (...) {
        qDebug().noquote() << "[UsernameChangeScreen] Availability check failed";
    }
    // Only an answer about what the field still holds counts; the last matching one wins.
    if (!self || self->trimmedInput() != handle)
        co_return;
    if (!result)
        self->setStatus(AvailabilityStatus::error, QStringLiteral("Could not check availability"));
    else if (result->available)
        self->setStatus(AvailabilityStatus::available);
    else
        self->setStatus(AvailabilityStatus::taken, result->reason);
}

QCoro::Task<> UsernameChangeScreen::confirmChange()
{
    if (!canConfirm())
        co_return;
    QPointer<UsernameChangeScreen> self(this);
    // The input stays editable during the save, so the handle is fixed before the first wait, and
    // the same value is sent and later stored.
    const QString handle = trimmedInput();
    // Busy from the tap on, so a second tap while the token is fetched sends nothing.
    m_saving = true;
    refresh();
    const std::optional<QString> token = co_await UserSession::instance().token();
    if (!self)
        co_return;
    if (!token || token->isEmpty()) {
        self->m_saving = false;
        self->refresh();
        co_return;
    }

    std::optional<SetHandleResult> result;
    try {
        result = co_await UserService::setHandle(handle, token);
    } catch (...) {
        qDebug().noquote() << "[UsernameChangeScreen] Handle change failed";
    }
    if (!self)
        co_return;
    // Each failure path has to clear m_saving, or canConfirm() would stay false. It is cleared
    // before setStatus() because that call redraws the button from it.
    if (!result) {
        self->m_saving = false;
        self->setStatus(AvailabilityStatus::error, QStringLiteral("Something went wrong. Try again."));
        co_return;
    }
    if (result->success) {
        // The backend's form of the handle takes precedence over the typed one, both in the
        // preferences and as the screen's result. m_saving stays set on this path, so the button
        // cannot start another save while the screen is being popped.
        const QString stored = result->handle.value_or(handle);
        Preferences::instance().setString(QString::fromLatin1(kUserHandleKey), stored);
        Preferences::instance().setString(
            QString::fromLatin1(kLastUsernameChangeDateKey), IsoDateTime::now().toUtc().toString());
        if (Navigator* navigator = Navigator::of(self))
            navigator->pop(stored);
        co_return;
    }
    self->m_saving = false;
    // Taken gets its own status, which also colours the border. The other two cases are both
    // errors and differ only in the fallback text, chosen by whether a cooldown end came back.
    if (result->taken)
        self->setStatus(
            AvailabilityStatus::taken, result->error.value_or(QStringLiteral("This username is already taken")));
    else if (!result->cooldownEnd)
        self->setStatus(AvailabilityStatus::error, result->error.value_or(QStringLiteral("Username update failed")));
    else
        self->setStatus(
            AvailabilityStatus::error, result->error.value_or(QStringLiteral("Username change cooldown active")));
}

// Focus goes to the line edit, not to the frame around it, so its focus events are watched here
// and passed on to the frame. The base class result is returned so that the line edit still
// handles them itself.
bool UsernameChangeScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_input && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        m_field->setFocused(event->type() == QEvent::FocusIn);
    return QWidget::eventFilter(watched, event);
}

void UsernameChangeScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_input->setFocus();
}

void UsernameChangeScreen::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), UsernameChangeStyle::standard().background);
}
