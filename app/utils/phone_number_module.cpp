#include "app/utils/phone_number_module.h"

#include "app/utils/phone_number_engine.h"

#include <QDebug>
#include <QFileInfo>
#include <QPluginLoader>

#include <dlfcn.h>

namespace {

std::unique_ptr<PhoneNumberModule>& sharedModule()
{
    static std::unique_ptr<PhoneNumberModule> module;
    return module;
}

} // namespace

PhoneNumberModule::PhoneNumberModule(QStringList candidates)
    : m_candidates(std::move(candidates))
{
}

// The module stays loaded: QPluginLoader unloads only when asked to.
PhoneNumberModule::~PhoneNumberModule() = default;

QStringList PhoneNumberModule::defaultCandidates()
{
    // Every program that uses the App library finds the module the same way: the tests, the
    // gallery and the installed program alike.
    static const char anchor = 0;
    Dl_info info {};
    if (!dladdr(&anchor, &info) || !info.dli_fname)
        return {};
    const QString folder = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    return { folder + QStringLiteral("/talvio/") + QString::fromLatin1(kFile) };
}

PhoneNumberEngine* PhoneNumberModule::engine()
{
    if (m_tried)
        return m_engine;
    m_tried = true;
    QStringList reasons;
    for (const QString& candidate : std::as_const(m_candidates)) {
        auto loader = std::make_unique<QPluginLoader>(candidate);
        if (auto* engine = qobject_cast<PhoneNumberEngine*>(loader->instance())) {
            m_loader = std::move(loader);
            m_engine = engine;
            return m_engine;
        }
        // Qt's reason names the file only for some failures.
        reasons << candidate + QStringLiteral(": ")
                + (loader->isLoaded() ? QStringLiteral("not the phone-number module") : loader->errorString());
    }
    m_error = reasons.isEmpty() ? QStringLiteral("no module to load") : reasons.join(QStringLiteral("; "));
    qWarning().noquote() << QStringLiteral("[PhoneNumbers] Unavailable: ") + m_error;
    return nullptr;
}

PhoneNumberModule& PhoneNumberModule::shared()
{
    std::unique_ptr<PhoneNumberModule>& module = sharedModule();
    if (!module)
        module = std::make_unique<PhoneNumberModule>();
    return *module;
}

std::unique_ptr<PhoneNumberModule> PhoneNumberModule::setShared(std::unique_ptr<PhoneNumberModule> module)
{
    std::swap(sharedModule(), module);
    return module;
}
