#include "app/core/design/transient_scroll_bars.h"

#include "packages/core/clock/clock_timer.h"

#include <QApplication>
#include <QEvent>
#include <QScrollBar>
#include <QStyle>

namespace {

constexpr auto kTakenProperty = "transientScrollBar";
constexpr auto kLingerName = "transientScrollBarLinger";

} // namespace

TransientScrollBars::TransientScrollBars(QObject* parent)
    : QObject(parent)
{
}

void TransientScrollBars::install()
{
    static TransientScrollBars* installed = nullptr;
    if (installed || !qApp)
        return;
    installed = new TransientScrollBars(qApp);
    qApp->installEventFilter(installed);
}

bool TransientScrollBars::isActive(const QScrollBar* bar)
{
    return bar->property(kActiveProperty).toBool();
}

bool TransientScrollBars::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Polish:
        if (auto* bar = qobject_cast<QScrollBar*>(watched))
            take(bar);
        break;
    case QEvent::Enter:
    case QEvent::Leave:
        // Under the pointer the bar shows; once the pointer leaves, it lingers as after a move.
        if (auto* bar = qobject_cast<QScrollBar*>(watched); bar && bar->property(kTakenProperty).toBool()) {
            if (auto* linger = bar->findChild<ClockTimer*>(QString::fromLatin1(kLingerName))) {
                linger->stop();
                if (event->type() == QEvent::Leave)
                    linger->start(kLingerMs);
            }
            if (event->type() == QEvent::Enter)
                setActive(bar, true);
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void TransientScrollBars::take(QScrollBar* bar)
{
    if (bar->property(kTakenProperty).toBool())
        return;
    bar->setProperty(kTakenProperty, true);
    auto* linger = new ClockTimer(bar);
    linger->setObjectName(QString::fromLatin1(kLingerName));
    linger->setSingleShot(true);
    connect(linger, &ClockTimer::timeout, bar, [bar] { setActive(bar, false); });
    connect(bar, &QAbstractSlider::valueChanged, bar, [bar, linger] {
        setActive(bar, true);
        linger->start(kLingerMs);
    });
}

void TransientScrollBars::setActive(QScrollBar* bar, bool active)
{
    if (isActive(bar) == active)
        return;
    bar->setProperty(kActiveProperty, active);
    // The style sheet reads the property when the bar is polished again.
    bar->style()->unpolish(bar);
    bar->style()->polish(bar);
    bar->update();
}
