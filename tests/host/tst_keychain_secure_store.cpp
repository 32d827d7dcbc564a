#include "app/core/notices/app_notices.h"
#include "app/core/session/user_session.h"
#include "app/platform/plugin_registry.h"
#include "host/plugins/keychain_secure_store.h"
#include "host/plugins/keyring.h"
#include "tests/support/in_memory_key_value_store.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_environment.h"
#include "tests/support/test_registration.h"

#include <QHash>
#include <QSignalSpy>
#include <QTest>

#include <deque>
#include <memory>

namespace {

// The desktop's keyring as it outlives the program: entries survive every store made on it, and
// the next answers can be made to fail.
struct KeyringDisk {
    QHash<QString, QString> entries;
    // Outcomes to answer instead of doing the call, one per call, first in first out.
    std::deque<Keyring::Outcome> failures;
    int calls = 0;
};

class FakeKeyring final : public Keyring {
public:
    explicit FakeKeyring(std::shared_ptr<KeyringDisk> disk)
        : m_disk(std::move(disk))
    {
    }

    QCoro::Task<Answer> read(QString key) override
    {
        if (const std::optional<Answer> failure = nextFailure())
            co_return *failure;
        if (!m_disk->entries.contains(key))
            co_return Answer { Outcome::notFound, std::nullopt, QStringLiteral("not found") };
        co_return Answer { Outcome::done, m_disk->entries.value(key), {} };
    }
    QCoro::Task<Answer> write(QString key, QString value) override
    {
        if (const std::optional<Answer> failure = nextFailure())
            co_return *failure;
        m_disk->entries.insert(key, value);
        co_return Answer { Outcome::done, std::nullopt, {} };
    }
    QCoro::Task<Answer> remove(QString key) override
    {
        if (const std::optional<Answer> failure = nextFailure())
            co_return *failure;
        const bool found = m_disk->entries.remove(key) > 0;
        co_return Answer { found ? Outcome::done : Outcome::notFound, std::nullopt, {} };
    }

private:
    std::optional<Answer> nextFailure()
    {
        ++m_disk->calls;
        if (m_disk->failures.empty())
            return std::nullopt;
        const Outcome outcome = m_disk->failures.front();
        m_disk->failures.pop_front();
        return Answer { outcome, std::nullopt, QStringLiteral("The name org.freedesktop.secrets was not provided") };
    }

    std::shared_ptr<KeyringDisk> m_disk;
};

// One start of the program: a store on the keyring, registered where the session finds it.
KeychainSecureStore& start(const std::shared_ptr<KeyringDisk>& disk, const char* channel = SecureStore::kChannel)
{
    auto store = std::make_unique<KeychainSecureStore>(
        QString::fromLatin1(channel), QStringLiteral("Talvio"), std::make_unique<FakeKeyring>(disk));
    KeychainSecureStore& registered = *store;
    PluginRegistry::instance().registerPlugin(std::move(store));
    return registered;
}

template <class T> T keyringWait(QCoro::Task<T> task)
{
    return TaskTest::waitForTask(std::move(task));
}

} // namespace

Q_DECLARE_METATYPE(Keyring::Outcome)

// The secure store over the system keyring: a passing keyring error costs one call, never the
// rest of the run, and a sign-out never leaves a session behind that signs the user back in.
class TestKeychainSecureStore : public QObject {
    Q_OBJECT

private slots:
    // A keyring that fails once, then answers again: the sign-out that follows removes the
    // token from the keyring, so the next start finds no session.
    void aPassingErrorCostsOneCall()
    {
        TestEnvironment env;
        const auto disk = std::make_shared<KeyringDisk>();
        KeychainSecureStore& store = start(disk);
        QVERIFY(keyringWait(store.write(QStringLiteral("user_token"), QStringLiteral("jwt-1"))));
        disk->failures.push_back(Keyring::Outcome::unavailable);
        QCOMPARE(keyringWait(store.read(QStringLiteral("user_token"))), std::nullopt);
        QVERIFY(!store.isPersistent());
        // The keyring is back for the next call.
        QCOMPARE(keyringWait(store.read(QStringLiteral("user_token"))), std::optional<QString>("jwt-1"));
        QVERIFY(store.isPersistent());
        QVERIFY(keyringWait(store.remove(QStringLiteral("user_token"))));
        QVERIFY(!disk->entries.contains(QStringLiteral("user_token")));

        KeychainSecureStore& nextStart = start(disk);
        QCOMPARE(keyringWait(nextStart.read(QStringLiteral("user_token"))), std::nullopt);
        QVERIFY(!nextStart.hasPendingRemovals());
    }

    // Values the keyring cannot take are kept for this run only, and win over an older value
    // still in the keyring; they are never written anywhere else.
    void withoutAKeyringValuesLastTheRun()
    {
        TestEnvironment env;
        const auto disk = std::make_shared<KeyringDisk>();
        KeychainSecureStore& store = start(disk);
        disk->failures.push_back(Keyring::Outcome::unavailable);
        QVERIFY(keyringWait(store.write(QStringLiteral("user_token"), QStringLiteral("jwt-1"))));
        QVERIFY(disk->entries.isEmpty());
        QCOMPARE(keyringWait(store.read(QStringLiteral("user_token"))), std::optional<QString>("jwt-1"));
        // Never in the clear: the preferences name keys, not values.
        for (const QString& key : env.preferences().keys()) {
            const PrefValue value = *env.preferences().value(key);
            const QString text = std::holds_alternative<QString>(value) ? std::get<QString>(value)
                : std::holds_alternative<QStringList>(value)            ? std::get<QStringList>(value).join(' ')
                                                                        : QString();
            QVERIFY2(!text.contains(QStringLiteral("jwt")), qPrintable(key));
        }
        // A sign-out of a value held only in memory is complete, whatever the keyring says.
        disk->failures.push_back(Keyring::Outcome::unavailable);
        QVERIFY(keyringWait(store.remove(QStringLiteral("user_token"))));
        QVERIFY(!store.hasPendingRemovals());
        QCOMPARE(keyringWait(store.read(QStringLiteral("user_token"))), std::nullopt);
    }

    void aRefusedRemovalIsTriedAgainAtTheNextStart_data()
    {
        QTest::addColumn<Keyring::Outcome>("refusal");
        QTest::newRow("no keyring at the sign-out") << Keyring::Outcome::unavailable;
        QTest::newRow("the keyring refuses") << Keyring::Outcome::failed;
    }

    // A sign-out whose removal the keyring refuses says so; at the next start the session reads
    // as absent and is removed, so the user is not signed back in.
    void aRefusedRemovalIsTriedAgainAtTheNextStart()
    {
        QFETCH(Keyring::Outcome, refusal);
        TestEnvironment env;
        const auto disk = std::make_shared<KeyringDisk>();
        start(disk);
        KeychainSecureStore& auth = start(disk, SecureStore::kAuthChannel);
        keyringWait(UserSession::instance().saveToken(QStringLiteral("jwt-1")));
        QVERIFY(keyringWait(auth.write(QStringLiteral("tokens"), QStringLiteral("{...}"))));

        QSignalSpy notices(&AppNotices::instance(), &AppNotices::notice);
        disk->failures.push_back(refusal);
        QVERIFY(!keyringWait(auth.remove(QStringLiteral("tokens"))));
        keyringWait(UserSession::instance().signOut());
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.at(0).at(0).value<AppNotices::Kind>(), AppNotices::Kind::Warning);
        QVERIFY(notices.at(0).at(1).toString().contains(QStringLiteral("next start")));
        QVERIFY(disk->entries.contains(QStringLiteral("tokens")));

        // The next start: the keyring answers again.
        KeychainSecureStore& nextAuth = start(disk, SecureStore::kAuthChannel);
        QVERIFY(nextAuth.hasPendingRemovals());
        QCOMPARE(keyringWait(nextAuth.read(QStringLiteral("tokens"))), std::nullopt);
        QVERIFY(!disk->entries.contains(QStringLiteral("tokens")));
        QVERIFY(!nextAuth.hasPendingRemovals());
        // Signed in again later: the new session is kept as usual.
        QVERIFY(keyringWait(nextAuth.write(QStringLiteral("tokens"), QStringLiteral("{new}"))));
        QCOMPARE(keyringWait(nextAuth.read(QStringLiteral("tokens"))), std::optional<QString>("{new}"));
    }

    void removingWhatTheKeyringNeverHeldIsComplete_data()
    {
        QTest::addColumn<Keyring::Outcome>("refusal");
        QTest::newRow("no keyring") << Keyring::Outcome::unavailable;
        QTest::newRow("the keyring refuses") << Keyring::Outcome::failed;
    }

    // A sign-out on a machine without a keyring removes a session that was never written to one
    // (or that an earlier removal already took from memory): nothing waits for the next start and
    // no warning says the keyring kept it.
    void removingWhatTheKeyringNeverHeldIsComplete()
    {
        QFETCH(Keyring::Outcome, refusal);
        TestEnvironment env;
        const auto disk = std::make_shared<KeyringDisk>();
        KeychainSecureStore& store = start(disk);
        disk->failures = { Keyring::Outcome::unavailable, refusal, refusal };
        QVERIFY(keyringWait(store.write(QStringLiteral("user_token"), QStringLiteral("jwt-1"))));
        QVERIFY(keyringWait(store.remove(QStringLiteral("user_token"))));
        QVERIFY(keyringWait(store.remove(QStringLiteral("user_token"))));
        QVERIFY(!store.hasPendingRemovals());

        QSignalSpy notices(&AppNotices::instance(), &AppNotices::notice);
        disk->failures = { refusal, refusal };
        keyringWait(UserSession::instance().signOut());
        QCOMPARE(notices.size(), 0);
        QVERIFY(!start(disk).hasPendingRemovals());
    }

    // While the keyring stays away, the entry still reads as absent and waits for its removal.
    void aPendingRemovalOutlastsAnAbsentKeyring()
    {
        TestEnvironment env;
        const auto disk = std::make_shared<KeyringDisk>();
        KeychainSecureStore& store = start(disk);
        QVERIFY(keyringWait(store.write(QStringLiteral("user_token"), QStringLiteral("jwt-1"))));
        disk->failures = { Keyring::Outcome::unavailable, Keyring::Outcome::unavailable };
        QVERIFY(!keyringWait(store.remove(QStringLiteral("user_token"))));

        KeychainSecureStore& nextStart = start(disk);
        QCOMPARE(keyringWait(nextStart.read(QStringLiteral("user_token"))), std::nullopt);
        QVERIFY(nextStart.hasPendingRemovals());
        QCOMPARE(keyringWait(nextStart.read(QStringLiteral("user_token"))), std::nullopt);
        QVERIFY(!nextStart.hasPendingRemovals());
        QVERIFY(disk->entries.isEmpty());
    }
};

TALVIO_TEST_GUILESS_MAIN(TestKeychainSecureStore)
#include "tst_keychain_secure_store.moc"
