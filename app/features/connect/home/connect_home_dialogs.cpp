/*
 * Builds the community guidelines card and four alerts of the match search, and turns the way each
 * closes into the result its coroutine awaits. The buttons share closeDialogWith(), which pops the
 * navigator's top popup with true or false, and that value resumes the awaiting function. The
 * alerts go through connectAlert() to BaseDialog, while the guidelines card is pushed as a popup
 * of its own. A popup that closes with no value counts as a refusal, because an invalid QVariant
 * converts to false.
 */
#include "app/features/connect/home/connect_home_dialogs.h"

#include "app/core/design/styled_text.h"
#include "app/core/navigation/navigator.h"
#include "app/features/connect/home/connect_home_style.h"
#include "app/features/connect/home/connect_tile.h"
#include "app/services/call/video_permissions_helper.h"
#include "app/widgets/modals/base_dialog.h"
#include "packages/design_system/foundation/filled_button.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// Closes the top popup of context's navigator with result.
std::function<void()> closeDialogWith(QWidget* context, QVariant result)
{
    // The callback can outlive the widget it was made for, so it holds a QPointer, which turns
    // null when the widget is destroyed; a late tap then does nothing.
    QPointer<QWidget> guard(context);
    return [guard, result] {
        if (guard) {
            // The navigator is looked up at the tap, not when the callback is made: the guidelines
            // card makes its callback in its constructor, before it has been pushed into a
            // navigator. Whatever popup is on top gets popped, so the dialog must be the top one
            // when its button fires.
            if (Navigator* navigator = Navigator::of(guard))
                navigator->pop(result);
        }
    };
}

// The guidelines card: a dark rounded panel with the header, the three rules and the button.
class GuidelinesCard : public QWidget {
public:
    // Has no parent at construction; the navigator receives it through pushPopup(). The button
    // passes the card itself as context, so the card must sit below a navigator for "I Understand"
    // to close it with true.
    GuidelinesCard()
    {
        const ConnectHomeStyle& s = ConnectHomeStyle::standard();
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(24, 28, 24, 24);
        column->setSpacing(14);
        auto* emoji = new StyledText(QStringLiteral("🤝"), s.guidelinesTitle.withSize(40), this);
        column->addWidget(emoji, 0, Qt::AlignHCenter);
        auto* title = new StyledText(QStringLiteral("Community Guidelines"), s.guidelinesTitle, this);
        column->addWidget(title, 0, Qt::AlignHCenter);
        auto* line = new StyledText(QStringLiteral("for meaningful connections"), s.guidelinesLine, this);
        column->addWidget(line, 0, Qt::AlignHCenter);
        column->addSpacing(6);
        const std::pair<const char*, const char*> rules[] = {
            { "💝",
                "Treat everyone with kindness and respect. We have zero tolerance for harassment or inappropriate "
                "behavior." },
            { "✨", "Be honest about who you are. Authentic connections start with truthfulness." },
            { "🔒", "Protect your privacy. Don't share personal details (phone, address) until you've built trust." },
        };
        // The rules are UTF-8 literals with emoji, hence fromUtf8() for both the mark and the
        // text.
        for (const auto& [mark, text] : rules)
            column->addWidget(guidelineItem(QString::fromUtf8(mark), QString::fromUtf8(text)));
        column->addSpacing(6);
        FilledButton::Style button;
        // Enabled and disabled colors are equal, so the button would look the same in both states.
        button.fill = s.primaryFill;
        button.disabledFill = s.primaryFill;
        button.foreground = s.primaryText;
        button.disabledForeground = s.primaryText;
        button.height = s.buttonHeight;
        button.radius = 14;
        button.label = s.buttonLabel.withColor(s.primaryText);
        button.fullWidth = true;
        button.haptic = true;
        column->addWidget(new FilledButton(QStringLiteral("I Understand"), closeDialogWith(this, true), button, this));
        // With the width fixed, the wrapped rule texts decide the card's height.
        setFixedWidth(360);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The card draws its own rounded panel behind its children, with no pen so that no outline
        // shows.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(ConnectHomeStyle::standard().sheetPanel);
        p.drawRoundedRect(QRectF(rect()), 24, 24);
    }

private:
    QWidget* guidelineItem(const QString& mark, const QString& text)
    {
        const ConnectHomeStyle& s = ConnectHomeStyle::standard();
        auto* row = new QWidget(this);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        // The rule's emoji in a rounded translucent square.
        auto* tile = new ConnectTile(40, s.guidelineTile,
            [mark, style = s.guidelineText](QPainter& p, const QRectF& square) {
                p.setFont(style.withSize(20).font());
                p.setPen(style.color);
                p.drawText(square, Qt::AlignCenter, mark);
            },
            row);
        auto* label = new StyledText(text, s.guidelineText, row);
        label->setWordWrap(true);
        // Top alignment keeps the emoji level with the first line when the rule wraps over
        // several; the label's stretch of 1 gives it the remaining width.
        layout->addWidget(tile, 0, Qt::AlignTop);
        layout->addWidget(label, 1);
        return row;
    }
};

// The buttons of an alert: a plain one answering false (when named) and the primary one
// answering true.
QList<DialogAction> alertActions(QWidget* context, const QString& cancel, const QString& confirm)
{
    // An empty cancel text leaves out the first button, which is how the "OK" alerts get a single
    // one.
    QList<DialogAction> actions;
    if (!cancel.isEmpty())
        actions.append(DialogAction(cancel, closeDialogWith(context, false)));
    actions.append(DialogAction(confirm, closeDialogWith(context, true), true));
    return actions;
}

// Takes its strings by value so that the coroutine frame owns them, whatever happens to the
// caller's strings while the alert is open.
QCoro::Task<QVariant> connectAlert(QWidget* context, QString title, QString message, QString cancel, QString confirm)
{
    co_return co_await BaseDialog::show(
        context, std::move(title), std::move(message), nullptr, alertActions(context, cancel, confirm));
}

} // namespace

namespace ConnectHomeDialogs {

QCoro::Task<bool> showGuidelines(QWidget* context)
{
    Navigator* navigator = Navigator::of(context);
    // With no navigator nothing can be shown, and the answer is the same as a refusal.
    if (!navigator)
        co_return false;
    PopupRouteOptions options;
    options.barrierColor = ConnectHomeStyle::standard().guidelinesBarrier;
    // A tap on the barrier closes the card without a value, which the check below reads as false.
    options.barrierDismissible = true;
    const QVariant accepted = co_await navigator->pushPopup(new GuidelinesCard, options);
    co_return accepted.isValid() && accepted.toBool();
}

QCoro::Task<> showPermissions(QWidget* context)
{
    const QVariant open = co_await connectAlert(context, QStringLiteral("Permissions Required"),
        QStringLiteral("Video chat requires camera and microphone access. Please enable these permissions in your "
                       "device settings."),
        QStringLiteral("Cancel"), QStringLiteral("Open Settings"));
    // "Cancel" gives false and ends here; "Open Settings" gives true, and the task then lasts
    // until openSettings() completes.
    if (open.toBool())
        co_await VideoPermissionsHelper::openSettings();
}

QCoro::Task<> showMatchmakingUnavailable(QWidget* context)
{
    // The answer is dropped: callers only learn that the alert has closed.
    co_await connectAlert(context, QStringLiteral("Matchmaking Unavailable"),
        QStringLiteral("Unable to start matchmaking. Please try again in a moment."), QString(), QStringLiteral("OK"));
}

QCoro::Task<bool> askAlreadySearching(QWidget* context)
{
    const QVariant answer = co_await connectAlert(context, QStringLiteral("Already Searching"),
        QStringLiteral("You're currently searching on another device. Starting here will end that search. Continue?"),
        QStringLiteral("Cancel"), QStringLiteral("Continue Here"));
    co_return answer.toBool();
}

QCoro::Task<> showSessionExpired(QWidget* context)
{
    // Completes once the alert has closed; going to the sign-in screen is left to the caller.
    co_await connectAlert(context, QStringLiteral("Session Expired"), QStringLiteral("Please log in to find a match."),
        QString(), QStringLiteral("OK"));
}

} // namespace ConnectHomeDialogs
