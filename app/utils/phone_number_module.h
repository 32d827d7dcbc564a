#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class PhoneNumberEngine;
class QPluginLoader;

// Loads the phone-number module (talvio-phone-numbers.so) on the first use and keeps it. When no
// candidate loads, it says why and the App goes without phone numbers (PhoneNumberParser).
class PhoneNumberModule {
public:
    static constexpr auto kFile = "talvio-phone-numbers.so";

    // candidates: the module's files, tried in turn.
    explicit PhoneNumberModule(QStringList candidates = defaultCandidates());
    ~PhoneNumberModule();

    // In the folder "talvio" beside the App library, in the build tree as where it is installed.
    static QStringList defaultCandidates();

    // The module's engine, loaded on the first call; null when it cannot be loaded.
    PhoneNumberEngine* engine();
    bool isLoaded() const { return m_engine != nullptr; }
    // Why the module could not be loaded; empty while it has not been tried or has loaded.
    QString error() const { return m_error; }

    // The one the App uses. setShared replaces it (null restores the default) and returns the
    // one it replaced, which the caller then owns.
    static PhoneNumberModule& shared();
    static std::unique_ptr<PhoneNumberModule> setShared(std::unique_ptr<PhoneNumberModule> module);

private:
    QStringList m_candidates;
    std::unique_ptr<QPluginLoader> m_loader;
    PhoneNumberEngine* m_engine = nullptr;
    bool m_tried = false;
    QString m_error;
};
