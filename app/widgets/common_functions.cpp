#include "app/widgets/common_functions.h"

#include "app/core/navigation/app_navigator.h"
#include "app/core/navigation/navigator.h"
#include "app/core/navigation/scaffold_messenger.h"
#include "packages/core/clock/clock.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"
#include "packages/design_system/tokens/app_colors.h"

#include <QApplication>
#include <QLocale>

namespace {

Navigator* navigatorOf(QWidget* context)
{
    Navigator* navigator = Navigator::of(context);
    return navigator ? navigator : AppNavigator::state();
}

} // namespace

void CommonFunction::showToast(const QString& message)
{
    QWidget* context = AppNavigator::context();
    ScaffoldMessenger* messenger = ScaffoldMessenger::maybeOf(context);
    if (!context || !messenger) {
        logUnshownToast(message);
        return;
    }
    ScaffoldMessenger::SnackBar snackBar;
    snackBar.message = message;
    snackBar.durationMs = kToastDurationMs;
    messenger->showSnackBar(snackBar);
}

void CommonFunction::logUnshownToast(const QString& message)
{
    qDebug().noquote() << "Toast (macOS): " + message;
}

void CommonFunction::showLoadingDialog(QWidget* context)
{
    Navigator* navigator = navigatorOf(context);
    if (!navigator)
        return;
    auto* spinner = new CircularProgressIndicator(argb(AppColors::primary));
    spinner->setObjectName(QStringLiteral("loadingDialog"));
    PopupRouteOptions options;
    options.barrierDismissible = false;
    // Its caller closes it with a pop: Escape must not take it away first.
    Navigator::setClosesOnEscape(spinner, false);
    navigator->pushPopup(spinner, options);
}

void CommonFunction::hideLoadingDialog(QWidget* context)
{
    if (Navigator* navigator = navigatorOf(context))
        navigator->pop();
}

double CommonFunction::getTimeStamp()
{
    return static_cast<double>(Clock::instance().nowMs());
}

QString CommonFunction::formatTimeFromMilliseconds(double milliseconds)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(milliseconds), Qt::LocalTime);
    return QLocale().toString(local, QStringLiteral("hh:mm AP")).toLower();
}

QString CommonFunction::capitalizeFirstLetter(const QString& text)
{
    if (text.isEmpty())
        return text;
    return text.left(1).toUpper() + text.mid(1).toLower();
}

void CommonFunction::dismissKeyboard()
{
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
}
