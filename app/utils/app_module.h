#pragma once

#include <QString>
#include <QStringList>
#include <QtPlugin>

#include <memory>

class QPluginLoader;

// Loads a module of the App's (a Qt plugin in the folder "talvio" beside the App library) on the
// first use and keeps it, so that a library only one feature needs costs no start. When no
// candidate loads, it logs why once and the feature goes without it.
class AppModuleLoader {
public:
    AppModuleLoader(QString name, QStringList candidates);
    virtual ~AppModuleLoader();

    // The module's file in the folder "talvio" beside the App library: where the build puts it and
    // where it is installed, for the program, the tests and the gallery alike.
    static QStringList besideApp(const char* file);

    bool isLoaded() const { return m_instance != nullptr; }
    // Why the module could not be loaded; empty while it has not been tried or has loaded.
    QString error() const { return m_error; }

protected:
    // The module's object cast to the interface iid, loaded on the first call; null when none loads.
    void* load(const char* iid);
    // The one the App uses of each interface (see AppModule::shared).
    static std::unique_ptr<AppModuleLoader>& sharedSlot(const char* iid);

private:
    QString m_name;
    QStringList m_candidates;
    std::unique_ptr<QPluginLoader> m_loader;
    void* m_instance = nullptr;
    bool m_tried = false;
    QString m_error;
};

// The module that implements Interface, which names its file (kModuleFile) and what the log calls
// it (kModuleName).
template <class Interface> class AppModule final : public AppModuleLoader {
public:
    explicit AppModule(QStringList candidates = besideApp(Interface::kModuleFile))
        : AppModuleLoader(QString::fromLatin1(Interface::kModuleName), std::move(candidates))
    {
    }

    Interface* get() { return static_cast<Interface*>(load(qobject_interface_iid<Interface*>())); }

    // The one the App uses. setShared replaces it (null restores the default) and returns the one
    // it replaced.
    static AppModule& shared()
    {
        std::unique_ptr<AppModuleLoader>& slot = sharedSlot(qobject_interface_iid<Interface*>());
        if (!slot)
            slot = std::make_unique<AppModule>();
        return static_cast<AppModule&>(*slot);
    }
    static std::unique_ptr<AppModule> setShared(std::unique_ptr<AppModule> module)
    {
        std::unique_ptr<AppModuleLoader> previous = std::exchange(
            sharedSlot(qobject_interface_iid<Interface*>()), std::unique_ptr<AppModuleLoader>(std::move(module)));
        return std::unique_ptr<AppModule>(static_cast<AppModule*>(previous.release()));
    }
};
