#include "app/utils/app_module.h"

#include <QDebug>
#include <QFileInfo>
#include <QPluginLoader>

#include <dlfcn.h>
#include <map>
#include <string>

AppModuleLoader::AppModuleLoader(QString name, QStringList candidates)
    : m_name(std::move(name))
    , m_candidates(std::move(candidates))
{
}

// The module stays loaded: QPluginLoader unloads only when asked to.
AppModuleLoader::~AppModuleLoader() = default;

QStringList AppModuleLoader::besideApp(const char* file)
{
    static const char anchor = 0;
    Dl_info info {};
    if (!dladdr(&anchor, &info) || !info.dli_fname)
        return {};
    const QString folder = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    return { folder + QStringLiteral("/talvio/") + QString::fromLatin1(file) };
}

void* AppModuleLoader::load(const char* iid)
{
    if (m_tried)
        return m_instance;
    m_tried = true;
    QStringList reasons;
    for (const QString& candidate : std::as_const(m_candidates)) {
        auto loader = std::make_unique<QPluginLoader>(candidate);
        QObject* root = loader->instance();
        if (void* instance = root ? root->qt_metacast(iid) : nullptr) {
            m_loader = std::move(loader);
            m_instance = instance;
            return m_instance;
        }
        // Qt's reason names the file only for some failures.
        reasons << candidate + QStringLiteral(": ")
                + (root ? QStringLiteral("not the module of %1").arg(QLatin1String(iid)) : loader->errorString());
    }
    m_error = reasons.isEmpty() ? QStringLiteral("no module to load") : reasons.join(QStringLiteral("; "));
    qWarning().noquote() << QStringLiteral("[%1] Unavailable: ").arg(m_name) + m_error;
    return nullptr;
}

std::unique_ptr<AppModuleLoader>& AppModuleLoader::sharedSlot(const char* iid)
{
    // A map keeps every slot where it is while others are added.
    static std::map<std::string, std::unique_ptr<AppModuleLoader>> modules;
    return modules[iid];
}
