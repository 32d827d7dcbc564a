#include "app/main/app_view.h"

#include "app/main/app_main.h"
#include "app/platform/plugin_registry.h"

#include <QEvent>
#include <QPointer>
#include <QStackedLayout>
#include <QTimer>
#include <QWindow>

namespace {

AppView::EntryPoint& entryPoint()
{
    static AppView::EntryPoint entry = [](AppView& view) { appMain(view); };
    return entry;
}

// Holds work until its window's next expose has been handled (which paints a frame), or until the
// wait runs out (a window started minimised is never exposed).
class FirstFrameWait final : public QObject {
public:
    FirstFrameWait(QWindow* window, QObject* owner, std::function<void()> work)
        : QObject(owner)
        , m_window(window)
        , m_work(std::move(work))
    {
        window->installEventFilter(this);
        QTimer::singleShot(AppView::kFirstFrameWaitMs, this, [this] { release(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::Expose && m_window->isExposed())
            QTimer::singleShot(0, this, [this] { release(); });
        return false;
    }

private:
    void release()
    {
        if (m_window)
            m_window->removeEventFilter(this);
        auto work = std::move(m_work);
        deleteLater();
        if (work)
            work();
    }

    QPointer<QWindow> m_window;
    std::function<void()> m_work;
};

} // namespace

AppView::AppView(QWidget* parent)
    : QWidget(parent)
    , m_layout(new QStackedLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSizeConstraint(QLayout::SetNoConstraint);
    QTimer::singleShot(0, this, [this, entry = entryPoint()] {
        entry(*this);
        emit started();
    });
}

AppView::~AppView() = default;

PluginRegistry& AppView::pluginRegistry()
{
    return PluginRegistry::instance();
}

void AppView::setRootWidget(QWidget* widget)
{
    if (m_root == widget)
        return;
    if (m_root) {
        m_layout->removeWidget(m_root);
        m_root->deleteLater();
    }
    m_root = widget;
    if (m_root) {
        m_layout->addWidget(m_root);
        m_layout->setCurrentWidget(m_root);
    }
}

QWidget* AppView::rootWidget() const
{
    return m_root;
}

void AppView::afterFirstFrame(std::function<void()> work)
{
    QWindow* handle = window()->windowHandle();
    if (!window()->isVisible() || !handle) {
        QTimer::singleShot(0, this, std::move(work));
        return;
    }
    new FirstFrameWait(handle, this, std::move(work));
}

void AppView::setEntryPoint(EntryPoint entry)
{
    entryPoint() = std::move(entry);
}
