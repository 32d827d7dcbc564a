#include "host/plugins/keychain_secure_store.h"

#include "app/platform/shared_preferences.h"
#include "app/utils/exception_text.h"
#include "host/plugins/keyring.h"

#include <QDebug>

KeychainSecureStore::KeychainSecureStore(QString channel, QString serviceName, QObject* parent)
    : KeychainSecureStore(channel, serviceName, std::make_unique<QtKeychainKeyring>(serviceName), parent)
{
}

KeychainSecureStore::KeychainSecureStore(
    QString channel, QString serviceName, std::unique_ptr<Keyring> keyring, QObject* parent)
    : SecureStore(std::move(channel), parent)
    , m_serviceName(std::move(serviceName))
    , m_keyring(std::move(keyring))
{
}

KeychainSecureStore::~KeychainSecureStore() = default;

QString KeychainSecureStore::entryName(const QString& key) const
{
    return m_serviceName + QLatin1Char('/') + key;
}

bool KeychainSecureStore::isListed(const char* list, const QString& key) const
{
    try {
        return SharedPreferences::instance()
            .getStringList(QString::fromLatin1(list))
            .value_or(QStringList())
            .contains(entryName(key));
    } catch (...) {
        return false;
    }
}

void KeychainSecureStore::setListed(const char* list, const QString& key, bool listed)
{
    try {
        SharedPreferences& preferences = SharedPreferences::instance();
        const QString name = QString::fromLatin1(list);
        QStringList entries = preferences.getStringList(name).value_or(QStringList());
        if (entries.contains(entryName(key)) == listed)
            return;
        if (listed)
            entries.append(entryName(key));
        else
            entries.removeAll(entryName(key));
        if (entries.isEmpty())
            preferences.remove(name);
        else
            preferences.setStringList(name, entries);
    } catch (...) {
        qWarning().noquote() << "[SecureStore] the list of keyring entries is not kept: "
                + exceptionText(std::current_exception());
    }
}

bool KeychainSecureStore::hasPendingRemovals() const
{
    try {
        const QStringList pending = SharedPreferences::instance()
                                        .getStringList(QString::fromLatin1(kPendingRemovalsKey))
                                        .value_or(QStringList());
        const QString prefix = m_serviceName + QLatin1Char('/');
        return std::any_of(
            pending.cbegin(), pending.cend(), [&prefix](const QString& entry) { return entry.startsWith(prefix); });
    } catch (...) {
        return false;
    }
}

void KeychainSecureStore::noteAnswer(bool answered, const QString& error)
{
    m_keyringAnswers = answered;
    if (answered || m_warnedMissing)
        return;
    m_warnedMissing = true;
    qWarning().noquote() << "[SecureStore] no secret service (" + error + "); what it cannot take of" << m_serviceName
                         << "is kept in memory for this run only";
}

QCoro::Task<bool> KeychainSecureStore::removeFromKeyring(QString key)
{
    const Keyring::Answer answer = co_await m_keyring->remove(key);
    noteAnswer(answer.outcome != Keyring::Outcome::unavailable, answer.error);
    if (answer.outcome == Keyring::Outcome::done || answer.outcome == Keyring::Outcome::notFound) {
        setListed(kPendingRemovalsKey, key, false);
        setListed(kKeyringEntriesKey, key, false);
        co_return true;
    }
    co_return false;
}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key)
{
    if (const auto kept = m_memory.constFind(key); kept != m_memory.constEnd())
        co_return *kept;
    if (isListed(kPendingRemovalsKey, key)) {
        // What a sign-out meant to delete is never handed out again, removed or not.
        if (!co_await removeFromKeyring(key))
            qWarning() << "[SecureStore] an entry meant to be removed is still in the keyring";
        co_return std::nullopt;
    }
    const Keyring::Answer answer = co_await m_keyring->read(key);
    noteAnswer(answer.outcome != Keyring::Outcome::unavailable, answer.error);
    if (answer.outcome == Keyring::Outcome::done)
        co_return answer.value;
    if (answer.outcome == Keyring::Outcome::failed)
        qWarning().noquote() << "[SecureStore] read failed: " + answer.error;
    co_return std::nullopt;
}

QCoro::Task<bool> KeychainSecureStore::write(QString key, QString value)
{
    const Keyring::Answer answer = co_await m_keyring->write(key, value);
    noteAnswer(answer.outcome != Keyring::Outcome::unavailable, answer.error);
    switch (answer.outcome) {
    case Keyring::Outcome::done:
    case Keyring::Outcome::notFound:
        m_memory.remove(key);
        setListed(kKeyringEntriesKey, key, true);
        // The new value replaced the one a removal was waiting for.
        setListed(kPendingRemovalsKey, key, false);
        co_return true;
    case Keyring::Outcome::unavailable:
        m_memory.insert(key, value);
        co_return true;
    case Keyring::Outcome::failed:
        break;
    }
    qWarning().noquote() << "[SecureStore] write failed: " + answer.error;
    co_return false;
}

QCoro::Task<bool> KeychainSecureStore::remove(QString key)
{
    m_memory.remove(key);
    if (co_await removeFromKeyring(key))
        co_return true;
    // Only what was written to the keyring can be left there; a value kept in memory is gone now.
    if (!isListed(kKeyringEntriesKey, key))
        co_return true;
    setListed(kPendingRemovalsKey, key, true);
    qWarning() << "[SecureStore] the keyring did not remove an entry; it is removed at the next start";
    co_return false;
}
