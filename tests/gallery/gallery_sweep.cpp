#include "tests/gallery/gallery_sweep.h"

#include "app/core/design/app_theme.h"
#include "tests/gallery/gallery_registry.h"
#include "tests/support/virtual_clock.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

void GallerySweep::addScreenRows()
{
    QTest::addColumn<QString>("screen");
    for (const QString& name : GalleryRegistry::instance().names())
        QTest::newRow(qPrintable(name)) << name;
}

bool GallerySweep::visitWindows(const QString& name, const std::function<void(QWidget* window)>& visit)
{
    if (!m_platform) {
        m_platform = std::make_unique<TestEnvironment>();
        AppTheme::apply();
    }
    VirtualClock clock;
    const GalleryRegistry::Entry* entry = GalleryRegistry::instance().find(name);
    if (!entry)
        return false;
    const QWidgetList before = QApplication::topLevelWidgets();
    const std::unique_ptr<QWidget> widget(entry->create());
    widget->resize(entry->size);
    widget->show();
    clock.advance(3000);
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!before.contains(window) || window == widget.get())
            visit(window);
    }
    return true;
}
