#pragma once

#include "app/platform/secure_store.h"

#include <QHash>

#include <memory>

class Keyring;

// Secrets in the desktop's Secret Service (a Keyring). Every call asks the keyring afresh: a
// value it cannot take now is kept in memory for this run only, never written in the clear. A
// removal the keyring refuses is remembered (by key name, in the preferences) and tried again
// whenever the key is next read; until it succeeds the key reads as absent, so a sign-out that
// could not delete a session never signs the user back in at the next start.
class KeychainSecureStore final : public SecureStore {
    Q_OBJECT
public:
    // The preference keys that list, as "<service>/<key>", the entries the keyring may hold and
    // the entries whose removal it refused.
    static constexpr auto kKeyringEntriesKey = "secure_store_keyring_entries";
    static constexpr auto kPendingRemovalsKey = "secure_store_pending_removals";

    KeychainSecureStore(QString channel, QString serviceName, QObject* parent = nullptr);
    KeychainSecureStore(
        QString channel, QString serviceName, std::unique_ptr<Keyring> keyring, QObject* parent = nullptr);
    ~KeychainSecureStore() override;

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString value) override;
    QCoro::Task<bool> remove(QString key) override;
    // False while the keyring's last answer was that it is not there.
    bool isPersistent() const override { return m_keyringAnswers; }
    bool hasPendingRemovals() const override;

private:
    QString entryName(const QString& key) const;
    bool isListed(const char* list, const QString& key) const;
    void setListed(const char* list, const QString& key, bool listed);
    void noteAnswer(bool answered, const QString& error);
    // Removes key from the keyring; true once it is gone (or was never there).
    QCoro::Task<bool> removeFromKeyring(QString key);

    QString m_serviceName;
    std::unique_ptr<Keyring> m_keyring;
    bool m_keyringAnswers = true;
    bool m_warnedMissing = false;
    // Values the keyring did not take, for this run.
    QHash<QString, QString> m_memory;
};
