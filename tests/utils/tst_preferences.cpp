/*
 * Checks which key, kind and store the preference and session operations use, and what signing out
 * leaves behind. The objects under test are single instances that outlive a test, while the stores
 * and the auth client are fakes set up again by init(). Tests therefore write through the public
 * operations and look into the fakes, or plant values in the fakes and read through the
 * operations. Session calls are tasks, which waitForTask runs to their end before the next check.
 * Time comes from a VirtualClock where age matters.
 */
#include "app/core/session/user_session.h"
#include "app/platform/plugin_registry.h"
#include "app/platform/shared_preferences.h"
#include "app/services/chat_service_result.h"
#include "app/utils/matching_preferences.h"
#include "app/utils/preferences.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/in_memory_key_value_store.h"
#include "tests/support/in_memory_secure_store.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_environment.h"
#include "tests/support/virtual_clock.h"

#include <QTest>

using Read = std::function<QVariant()>;
// Lets a std::function travel in a test data column, so a row can carry the read it is about.
Q_DECLARE_METATYPE(Read)

namespace {

// An absent value becomes an invalid QVariant, which differs from a QVariant holding an empty
// string, so the rows can tell "nothing stored" from "stored empty".
QVariant opt(const std::optional<QString>& v)
{
    return v ? QVariant(*v) : QVariant();
}

// Records the order of removals from the preferences store and the secure store in one list.
QStringList g_removals;

// Passes everything but reload() on to an in-memory store and notes the key of a removal first.
// clear() is not noted, so a sign-out that wiped the whole store would leave the keys out of
// g_removals and fail the comparison there.
class RecordingKeyValueStore final : public KeyValueStore {
public:
    RecordingKeyValueStore()
        : KeyValueStore(QString::fromLatin1(kChannel))
    {
    }
    std::optional<PrefValue> value(const QString& key) const override { return m_inner.value(key); }
    bool setValue(const QString& key, const PrefValue& value) override { return m_inner.setValue(key, value); }
    bool remove(const QString& key) override
    {
        g_removals << key;
        return m_inner.remove(key);
    }
    bool clear() override { return m_inner.clear(); }
    QStringList keys() const override { return m_inner.keys(); }
    void reload() override { }

private:
    InMemoryKeyValueStore m_inner;
};

// Keeps its values in a public hash so that a test can inspect them directly. Its coroutines await
// nothing, so they finish without suspending.
class RecordingSecureStore final : public SecureStore {
public:
    RecordingSecureStore()
        : SecureStore(QString::fromLatin1(kChannel))
    {
    }
    QHash<QString, QString> values;
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        // Looks for the key first, so that a stored empty string is returned as a value and not
        // taken for a missing one.
        co_return values.contains(key) ? std::optional<QString>(values.value(key)) : std::nullopt;
    }
    QCoro::Task<bool> write(QString key, QString value) override
    {
        values.insert(key, value);
        co_return true;
    }
    QCoro::Task<bool> remove(QString key) override
    {
        // The prefix tells this store's removals from those of the preferences store in the shared
        // list. The key is noted even if nothing was stored under it.
        g_removals << "secure:" + key;
        values.remove(key);
        co_return true;
    }
    bool isPersistent() const override { return false; }
};

} // namespace

// Holds one environment per test or data row. Tests reach the preferences store and the secure
// store through m_env and steer sign-in through m_auth.
class TestPreferences : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> m_env;
    // Not owned: init() hands the client over to the plugin registry and keeps this pointer to
    // steer it.
    FakeAuthClient* m_auth = nullptr;
    Preferences& prefs() { return Preferences::instance(); }

private slots:
    // Runs before every test and every data row. The environment comes first, then the auth
    // client, and the token is loaded last, so that the session reads from the new stores.
    void init()
    {
        m_env = std::make_unique<TestEnvironment>();
        auto auth = std::make_unique<FakeAuthClient>();
        // Taken before the move below, which leaves auth empty.
        m_auth = auth.get();
        PluginRegistry::instance().registerPlugin(std::move(auth));
        // The single instance outlives each test's stores: forget what it loaded.
        TaskTest::waitForTask(UserSession::instance().loadStoredToken());
    }
    // Destroys the environment before init() builds the next one. Assigning over a live one would
    // construct the new environment first and destroy the old one after it, so the old one's
    // teardown would run on top of the new setup.
    void cleanup() { m_env.reset(); }

    // Every read of both stores on an empty store, then after a write through the named operation.
    void readsGiveTheirDefaultsAndReadBackWrites()
    {
        QFETCH(Read, read);
        QFETCH(QVariant, absent);
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        // The store is still empty here, since init() has just made it, so this read has to give
        // the default.
        QCOMPARE(read(), absent);
        const QVariant v = stored;
        SharedPreferences& store = SharedPreferences::instance();
        // The kind of the row's value picks the setter. Whole numbers have to be qint64 in the
        // table: a plain int matches no case and would be stored as text by the default branch.
        switch (v.metaType().id()) {
        case QMetaType::Bool:
            store.setBool(key, v.toBool());
            break;
        case QMetaType::LongLong:
            store.setInt(key, v.toLongLong());
            break;
        case QMetaType::Double:
            store.setDouble(key, v.toDouble());
            break;
        default:
            store.setString(key, v.toString());
        }
        // In every row the stored value differs from the default, so a read that ignored the
        // store, or looked under another key, would fail here.
        QCOMPARE(read(), stored);
    }
    // QtTest builds this table before init() runs for a row, so the rows carry functions to call
    // later instead of values read now.
    void readsGiveTheirDefaultsAndReadBackWrites_data()
    {
        QTest::addColumn<Read>("read");
        QTest::addColumn<QVariant>("absent");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        // The lambdas below capture p and m by reference and run after this function has returned.
        // That works because both refer to single instances; a local object captured this way
        // would be gone.
        Preferences& p = Preferences::instance();
        MatchingPreferences& m = MatchingPreferences::instance();
        // Turns the plain arguments into the column types. An empty pair of braces for absent
        // becomes an invalid QVariant, which is what opt() gives for no value.
        const auto row = [](const char* name, Read read, QVariant absent, const char* key, QVariant stored) {
            QTest::newRow(name) << read << absent << QString(key) << stored;
        };
        row(
            "getEmail", [&] { return opt(p.getEmail()); }, {}, "user_email", "a@b.c");
        row(
            "getName", [&] { return opt(p.getName()); }, {}, "user_name", "Ada L");
        row(
            "getLoginStatus", [&] { return QVariant(p.getLoginStatus()); }, false, "login_status", true);
        row(
            "getInTakeStatus", [&] { return QVariant(p.getInTakeStatus()); }, false, "In_take_status", true);
        row(
            "getIsPaidUser", [&] { return QVariant(p.getIsPaidUser()); }, false, "is_paid_user", true);
        row(
            "getPremiumStatus", [&] { return QVariant(p.getPremiumStatus()); }, false, "is_premium_user", true);
        row(
            "getVerifiedStatus", [&] { return QVariant(p.getVerifiedStatus()); }, false, "is_verified_user", true);
        row(
            "getHasRatedApp", [&] { return QVariant(p.getHasRatedApp()); }, false, "has_rated_app", true);
        row(
            "getCommunicationMode", [&] { return opt(getCommunicationMode()); }, {}, "communication_mode", "voice");
        row(
            "getActiveSession", [&] { return opt(p.getActiveSession()); }, {}, "active_session", "{}");
        row(
            "getLanguageCode", [&] { return QVariant(p.getLanguageCode()); }, "en", "selected_language", "hi");
        row(
            "getMockMatchingMode", [&] { return QVariant(m.getMockMatchingMode()); }, false,
            "connect_mock_matching_mode", true);
        row(
            "getDismissedUpdateVersion", [&] { return opt(m.getDismissedUpdateVersion()); }, {},
            "dismissed_update_version", "2.0.0");
        // opt() takes only optional strings, so the number is unpacked by hand. The value does not
        // fit in 32 bits, so a read or write that narrowed it to int would fail.
        row(
            "getLastUpdateCheckTime",
            [&] { return m.getLastUpdateCheckTime() ? QVariant(*m.getLastUpdateCheckTime()) : QVariant(); }, {},
            "last_update_check_time", qint64(1'767'225'600'000));
        row(
            "getUserGender", [&] { return QVariant(m.getUserGender()); }, "", "user_gender", "female");
        row(
            "getPreferredLanguage", [&] { return QVariant(m.getPreferredLanguage()); }, "english", "preferred_language",
            "hindi");
        row(
            "getPreferredAgeMin", [&] { return QVariant(m.getPreferredAgeMin()); }, qint64(18), "preferred_age_min",
            qint64(21));
        row(
            "getPreferredAgeMax", [&] { return QVariant(m.getPreferredAgeMax()); }, qint64(65), "preferred_age_max",
            qint64(40));
        row(
            "getIntentionText", [&] { return QVariant(m.getIntentionText()); }, "", "intention_text", "chat");
        row(
            "getGenderPreference", [&] { return QVariant(m.getGenderPreference()); }, "everyone", "gender_preference",
            "more_women");
        row(
            "getLocalRadiusMiles", [&] { return QVariant(m.getLocalRadiusMiles()); }, 10.0, "local_radius_miles", 25.5);
    }

    // Each write operation writes its own key with its own kind.
    void writesGoToTheirKeys()
    {
        // The results are checked in the store itself and not through the getters, so a wrong key
        // shared by a getter and its setter cannot hide.
        Preferences& p = prefs();
        p.saveEmail("a@b.c");
        p.saveName("Ada");
        // A saved false still has to create the key; it is not the same as an absent one.
        p.saveLoginStatus(false);
        p.saveInTakeStatus(true);
        p.saveIsPaidUser(true);
        p.saveActiveSession("{\"session_id\":\"s\"}");
        p.saveReferralCode("REF1");
        p.savePartyJoinId("p1");
        p.savePartyJoinIntent("make_friends");
        p.savePartyJoinShareCode("ABC123");
        p.saveTermsAccepted();
        p.setTermsAcceptedDate("2026-01-15T12:00:00.000");
        p.saveNotificationEnabled(true);
        p.saveNotificationPermissionAsked();
        p.saveLanguageCode("ko");
        p.setStringList("user_interests", { "art" });
        MatchingPreferences::instance().saveLastUpdateCheckTime(42);
        // PrefValue is a variant, so the kind counts as well as the content: 42 has to be held as
        // qint64, and the interests as a string list.
        const QList<QPair<QString, PrefValue>> expected = {
            { "user_email", QString("a@b.c") },
            { "user_name", QString("Ada") },
            { "login_status", false },
            { "In_take_status", true },
            { "is_paid_user", true },
            { "active_session", QString("{\"session_id\":\"s\"}") },
            { "referral_code", QString("REF1") },
            { "pending_party_join_id", QString("p1") },
            { "pending_party_join_intent", QString("make_friends") },
            { "pending_party_join_share_code", QString("ABC123") },
            { "terms_accepted", true },
            { "terms_accepted_date", QString("2026-01-15T12:00:00.000") },
            { "notifications_enabled", true },
            { "notification_permission_asked", true },
            { "selected_language", QString("ko") },
            { "user_interests", QStringList { "art" } },
            { "last_update_check_time", qint64(42) },
        };
        for (const auto& [key, value] : expected) {
            // The presence test comes first, so a missing key fails with its name instead of
            // dereferencing an empty optional.
            const std::optional<PrefValue> stored = m_env->preferences().value(key);
            QVERIFY2(stored && *stored == value, qPrintable(key));
        }
        // The calls above write 17 keys, so an 18th written on the side would fail here.
        QCOMPARE(m_env->preferences().keys().size(), expected.size());
    }

    // A value of the wrong kind raises PreferenceTypeError instead of falling back to the default.
    // The values are planted straight in the store, past the typed setters.
    void aValueOfAnotherKindReachesTheCaller()
    {
        m_env->preferences().setValue("login_status", QString("yes"));
        QVERIFY_THROWS_EXCEPTION(PreferenceTypeError, prefs().getLoginStatus());
        // No conversion between numbers: the integer 10 is refused where a double is expected,
        // even though it equals the default radius of 10.0.
        m_env->preferences().setValue("local_radius_miles", qint64(10));
        QVERIFY_THROWS_EXCEPTION(PreferenceTypeError, MatchingPreferences::instance().getLocalRadiusMiles());
    }

    // Follows one token through its three places: the secure store, the copy that heldToken()
    // gives at once, and the answer of the token() task. The preferences store must have no entry
    // for it.
    void theSessionTokenIsKeptInTheSecureStoreOnly()
    {
        TaskTest::waitForTask(UserSession::instance().saveToken(QString("tok-1")));
        QCOMPARE(m_env->secureStore().values.value("user_token"), QString("tok-1"));
        QVERIFY(!m_env->preferences().value("user_token"));
        QCOMPARE(UserSession::instance().heldToken().value_or(QString()), QString("tok-1"));
        QCOMPARE(TaskTest::waitForTask(UserSession::instance().token()), std::optional<QString>("tok-1"));

        // Saving no token deletes the entry instead of storing an empty string.
        TaskTest::waitForTask(UserSession::instance().saveToken(std::nullopt));
        QVERIFY(!m_env->secureStore().values.contains("user_token"));
        QCOMPARE(TaskTest::waitForTask(UserSession::instance().token()), std::optional<QString>());
    }

    void aStoredTokenIsLoadedAtStartUp()
    {
        m_env->secureStore().values.insert("user_token", "from-last-run");
        // init() has already loaded once, from an empty store. This second load plays the part of
        // the next start, with a token left from before.
        TaskTest::waitForTask(UserSession::instance().loadStoredToken());
        QCOMPARE(TaskTest::waitForTask(UserSession::instance().token()), std::optional<QString>("from-last-run"));
    }

    // Three steps that build on each other: a fresh token replaces the stale one, then two kinds
    // of refresh failure each have to give back the token kept by the first step.
    void aSignedInSessionOverwritesTheStoredToken()
    {
        TaskTest::waitForTask(UserSession::instance().saveToken(QString("stale")));
        m_auth->signIn("cognito-id-token");
        // Has to be set before the call that logs. It also fails the test if the message does not
        // come, so it checks the log line as well.
        QTest::ignoreMessage(QtDebugMsg, "Preferences: Got fresh token from Cognito");
        QCOMPARE(TaskTest::waitForTask(UserSession::instance().token()), std::optional<QString>("cognito-id-token"));
        QCOMPARE(m_env->secureStore().values.value("user_token"), QString("cognito-id-token"));

        // First failure: fetching the session itself fails, and the token from the last good fetch
        // is returned.
        m_auth->fetchError = AuthException("NetworkException", "offline");
        QTest::ignoreMessage(QtDebugMsg, "Preferences: Cognito token refresh failed: NetworkException: offline");
        QCOMPARE(TaskTest::waitForTask(UserSession::instance().token()), std::optional<QString>("cognito-id-token"));

        // Second failure: the session is fetched, but it carries an error in place of its tokens.
        // fetchError is cleared first so that this path is reached and not the previous one.
        m_auth->fetchError.reset();
        m_auth->session.userPoolTokens.reset();
        m_auth->session.userPoolTokensError = AuthException("SessionExpiredException", "Session expired");
        QTest::ignoreMessage(
            QtDebugMsg, "Preferences: Cognito token refresh failed: SessionExpiredException: Session expired");
        QCOMPARE(TaskTest::waitForTask(UserSession::instance().token()), std::optional<QString>("cognito-id-token"));
    }

    void getUserIdFollowsTheTokensSub()
    {
        // Plants a different id so that there is something to replace; the expected log line
        // quotes both the new id and this one.
        prefs().setString("user_id", "old-user");
        m_auth->signIn(FakeAuthClient::idTokenWithPayload(R"({"sub":"user-42","exp":1})"));
        QTest::ignoreMessage(QtDebugMsg, "Preferences: Syncing userId from Cognito: user-42 (was: old-user)");
        QCOMPARE(TaskTest::waitForTask(UserSession::instance().userId()), std::optional<QString>("user-42"));
        // The id taken from the token is also written back to the store, so it replaces old-user
        // there.
        QCOMPARE(prefs().getString("user_id"), std::optional<QString>("user-42"));
        // The bridge was refreshed with the new id.
        QCOMPARE(UserSession::instance().heldUserId(), std::optional<QString>("user-42"));
        QCOMPARE(TaskTest::waitForTask(UserSession::instance().userId()), std::optional<QString>("user-42"));
    }

    // Tokens that give no usable sub: the stored id is returned and stays as it was. Malformed
    // tokens must neither fail the call nor erase the id.
    void getUserIdFallsBackToTheStoredId()
    {
        QFETCH(QString, idToken);
        QFETCH(QString, log);
        prefs().setString("user_id", "stored-user");
        m_auth->signIn(idToken);
        // A row with an empty log text sets no expectation, because ignoreMessage would fail the
        // row if its message never came.
        if (!log.isEmpty())
            QTest::ignoreMessage(QtDebugMsg, qPrintable(log));
        QCOMPARE(TaskTest::waitForTask(UserSession::instance().userId()), std::optional<QString>("stored-user"));
        QCOMPARE(prefs().getString("user_id"), std::optional<QString>("stored-user"));
    }
    void getUserIdFallsBackToTheStoredId_data()
    {
        QTest::addColumn<QString>("idToken");
        QTest::addColumn<QString>("log");
        // A JWT has three parts separated by dots, so this one is given up before any payload is
        // read.
        QTest::newRow("two parts, silently") << "a.b"
                                             << "";
        QTest::newRow("no sub") << FakeAuthClient::idTokenWithPayload(R"({"email":"x"})") << "";
        QTest::newRow("empty sub") << FakeAuthClient::idTokenWithPayload(R"({"sub":""})") << "";
        // Here sub is present but a number, which is logged as an error, while a missing or empty
        // sub is passed over quietly.
        QTest::newRow("sub not text") << FakeAuthClient::idTokenWithPayload(R"({"sub":7})")
                                      << "Preferences: Failed to sync userId from Cognito: JWT.sub: expected a string, "
                                         "found integer";
        // Has three parts, so it gets as far as the JSON parser. The parser's whole message is
        // compared, so a change of wording in the JSON library breaks this row.
        QTest::newRow("payload not JSON") << "a.bm90IGpzb24.c"
                                          << "Preferences: Failed to sync userId from Cognito: invalid JSON: "
                                             "[json.exception.parse_error.101] parse error at line 1, column 2: syntax "
                                             "error while parsing value - invalid literal; last read: 'no'";
    }

    // Without a session the store is the only source: no id at first, then the one saved.
    // saveUserId also updates the held id, with no task to wait for.
    void getUserIdWhileSignedOutReadsTheStore()
    {
        m_auth->signOutLocally();
        QCOMPARE(TaskTest::waitForTask(UserSession::instance().userId()), std::optional<QString>());
        UserSession::instance().saveUserId("u-9");
        QCOMPARE(TaskTest::waitForTask(UserSession::instance().userId()), std::optional<QString>("u-9"));
        QCOMPARE(UserSession::instance().heldUserId(), std::optional<QString>("u-9"));
    }

    // Whole minutes since the save, truncated: 30 minutes 59 seconds is still 30.
    void theLastRequestIsKeptForThirtyWholeMinutes()
    {
        QFETCH(qint64, ageMs);
        QFETCH(bool, kept);
        // Has to exist before the save, which stamps the request with the current time; savedAt is
        // read from the same clock to predict that stamp.
        VirtualClock clock;
        const qint64 savedAt = clock.nowMs();
        prefs().saveLastApiRequest("s-1", "hello", "3");
        clock.advance(ageMs);
        const auto request = prefs().getLastApiRequest();
        QCOMPARE(request.has_value(), kept);
        if (kept) {
            const QMap<QString, QString> expected { { "sessionId", "s-1" }, { "message", "hello" },
                { "messageIndex", "3" }, { "timestamp", QString::number(savedAt) } };
            QCOMPARE(*request, expected);
        }
        // Reading an expired request also deletes it: its four keys are all there while it is kept
        // and all gone afterwards.
        QCOMPARE(m_env->preferences().keys().size(), kept ? 4 : 0);
    }
    void theLastRequestIsKeptForThirtyWholeMinutes_data()
    {
        QTest::addColumn<qint64>("ageMs");
        QTest::addColumn<bool>("kept");
        QTest::newRow("just saved") << qint64(0) << true;
        // 1,859,000 ms divided by 60,000 is 30.98, cut to 30, which is still within the limit.
        QTest::newRow("30 min 59 s") << qint64(30 * 60'000 + 59'000) << true;
        // 1,860,000 ms is exactly 31 minutes, the first age at which the request is dropped.
        QTest::newRow("31 min") << qint64(31 * 60'000) << false;
    }

    // With one of its four keys gone the request is not returned, but the other three stay. An
    // hour has passed as well, so this shows that the completeness check comes before the age
    // check: the other order would have deleted them.
    void anIncompleteLastRequestIsIgnoredAndKept()
    {
        VirtualClock clock;
        prefs().saveLastApiRequest("s-1", "hello", "3");
        prefs().remove("last_api_message_index");
        clock.advance(60 * 60'000);
        QVERIFY(!prefs().getLastApiRequest());
        QCOMPARE(m_env->preferences().keys().size(), 3);
    }

    // Each getAndClear call returns the value and removes its key, so a second call finds nothing.
    // The last check confirms that none of the three keys is left.
    void partyJoinIsReadOnce()
    {
        QVERIFY(!prefs().getAndClearPartyJoinId());
        prefs().savePartyJoinId("party-7");
        QCOMPARE(prefs().getAndClearPartyJoinId(), std::optional<QString>("party-7"));
        QVERIFY(!prefs().getAndClearPartyJoinId());
        prefs().savePartyJoinShareCode("ABC");
        prefs().savePartyJoinIntent("make_friends");
        QCOMPARE(prefs().getAndClearPartyJoinShareCode(), std::optional<QString>("ABC"));
        QCOMPARE(prefs().getAndClearPartyJoinIntent(), std::optional<QString>("make_friends"));
        QVERIFY(m_env->preferences().keys().isEmpty());
    }

    // Of the seven entries the four booleans are stored under their own names. The number and the
    // two times of day are skipped without an error.
    void setUserPreferencesWritesOnlyBooleans()
    {
        Preferences::setUserPreferences({ { "notificationsEnabled", true }, { "sessionReminders", true },
            { "progressAlerts", true }, { "personalInsights", true }, { "frequency", 3 },
            { "quietHoursStart", "22:00" }, { "quietHoursEnd", "08:00" } });
        // Sorted so that the comparison does not depend on the order in which the store lists its
        // keys.
        QStringList keys = m_env->preferences().keys();
        keys.sort();
        QCOMPARE(
            keys, (QStringList { "notificationsEnabled", "personalInsights", "progressAlerts", "sessionReminders" }));
    }

    // clearAll removes exactly its keys, in order (the token from the secure store), and nothing else.
    void clearAllRemovesExactlyTheSessionKeys()
    {
        // The recording stores take the place of the ones from init() and have to be registered
        // before anything is saved, so that the token and the keys land where removals are noted.
        PluginRegistry& registry = PluginRegistry::instance();
        registry.registerPlugin(std::make_unique<RecordingKeyValueStore>());
        auto secure = std::make_unique<RecordingSecureStore>();
        // The registry owns the store after the move; this pointer is kept to look at its values
        // at the end.
        RecordingSecureStore* secureStore = secure.get();
        registry.registerPlugin(std::move(secure));
        TaskTest::waitForTask(UserSession::instance().saveToken(QString("tok")));

        // The keys sign-out clears, in their order: a key renamed in the code must fail here.
        const QStringList signOutKeys = { "user_token", "user_id", "user_email", "user_phone", "user_name",
            "active_session", "is_premium_user", "is_verified_user", "seen_friend_request_ids",
            "pending_party_join_id", "pending_party_join_intent", "pending_party_join_share_code",
            "profile_image_url", "profile_image_local_path", "user_location", "user_bio", "user_interests",
            "sms_reminder_enabled", "In_take_status", "is_paid_user" };
        SharedPreferences& store = SharedPreferences::instance();
        for (const QString& key : signOutKeys) {
            // The token belongs to the secure store and was saved there above. Planting it here
            // too would leave a key that sign-out is not expected to remove from this store.
            if (key != "user_token")
                store.setString(key, "x");
        }
        // Keys that have to survive. Some resemble removed ones, such as userName beside
        // user_name, so removal by a loose match on names would show up.
        const QStringList kept = { "login_status", "selected_language", "referral_code", "last_api_session_id",
            "last_api_timestamp", "terms_accepted", "notifications_enabled", "user_gender", "preferred_age_min",
            "ff_dm_mock_data", "intake_phase1_complete_u1", "api_endpoint_version", "userName" };
        for (const QString& key : kept)
            store.setString(key, "keep");

        // The list is global and may already hold removals made during the setup above, so it is
        // emptied just before the call being measured.
        g_removals.clear();
        TaskTest::waitForTask(UserSession::instance().signOut());
        QStringList expected = signOutKeys;
        // The token is expected first and from the secure store, hence the prefix that
        // RecordingSecureStore adds.
        expected[0] = "secure:user_token";
        // Compares ordered lists, so a missing key, an extra one, a repeated removal or a changed
        // order all fail.
        QCOMPARE(g_removals, expected);
        QStringList remaining = store.getKeys();
        remaining.sort();
        QStringList sortedKept = kept;
        sortedKept.sort();
        QCOMPARE(remaining, sortedKept);
        QVERIFY(secureStore->values.isEmpty());
        QCOMPARE(TaskTest::waitForTask(UserSession::instance().token()), std::optional<QString>());
        // The paid flag and the intake status of the previous user are gone.
        QVERIFY(!prefs().getIsPaidUser());
        QVERIFY(!prefs().getInTakeStatus());
    }

    // Signing out stops the chat bridge from handing out the previous user's token and id.
    void signingOutEmptiesTheChatBridge()
    {
        TaskTest::waitForTask(UserSession::instance().saveToken(QString("tok-out")));
        UserSession::instance().saveUserId("u-out");
        // Checks that both values are held before signing out; otherwise the checks after it would
        // pass even if nothing had been cleared.
        QCOMPARE(UserSession::instance().heldToken().value_or(QString()), QString("tok-out"));
        QCOMPARE(UserSession::instance().heldUserId(), std::optional<QString>("u-out"));

        TaskTest::waitForTask(UserSession::instance().signOut());
        QCOMPARE(UserSession::instance().heldToken().value_or(QString()), QString());
        // The line above would also accept a held empty string; this one requires that no token is
        // held at all.
        QCOMPARE(UserSession::instance().heldToken(), std::nullopt);
        QCOMPARE(UserSession::instance().heldUserId(), std::nullopt);
        QVERIFY(!UserSession::instance().isPremium());
    }

    // A result carries one side or the other: an error has no data and a success has no message,
    // and the unused side reads as nullopt and not as an empty string.
    void chatServiceResultsHoldAValueOrAMessage()
    {
        const auto error = ChatServiceResult<QString>::error("Session expired. Please login again.");
        QVERIFY(!error.isSuccess());
        QCOMPARE(error.errorMessage(), std::optional<QString>("Session expired. Please login again."));
        QCOMPARE(error.data(), std::nullopt);
        const auto success = ChatServiceResult<QString>::success("fresh-token");
        QVERIFY(success.isSuccess());
        QCOMPARE(success.data(), std::optional<QString>("fresh-token"));
        QCOMPARE(success.errorMessage(), std::nullopt);
    }

    // A latitude alone gives no pin. Once both coordinates are there the pin exists even without a
    // name, which then reads as an empty string.
    void localPinNeedsBothCoordinates()
    {
        MatchingPreferences& m = MatchingPreferences::instance();
        QVERIFY(!m.getLocalPin());
        SharedPreferences::instance().setDouble("local_pin_latitude", 60.17);
        QVERIFY(!m.getLocalPin());
        SharedPreferences::instance().setDouble("local_pin_longitude", 24.94);
        QCOMPARE(m.getLocalPin(), (MatchingPreferences::LocalPin { 60.17, 24.94, "" }));
        // Overwrites the coordinates planted above and adds the name, so all three fields of the
        // pin have to change.
        m.saveLocalPin("Helsinki", 60.2, 24.9);
        QCOMPARE(m.getLocalPin(), (MatchingPreferences::LocalPin { 60.2, 24.9, "Helsinki" }));
    }

    void seenFriendRequestIdsRoundTripAsASet()
    {
        MatchingPreferences& m = MatchingPreferences::instance();
        QVERIFY(m.getSeenFriendRequestIds().isEmpty());
        m.saveSeenFriendRequestIds({ "r1", "r2" });
        QCOMPARE(m.getSeenFriendRequestIds(), (QSet<QString> { "r1", "r2" }));
        // The ids are a set to the caller but a string list in the store. The kind matters,
        // because a typed read refuses a value of another kind.
        QVERIFY(std::holds_alternative<QStringList>(*m_env->preferences().value("seen_friend_request_ids")));
        // Written through MatchingPreferences and read through Preferences: both work on the same
        // store, so a key used by one is visible to the other.
        m.setBool("general_guidelines_acknowledged", true);
        QCOMPARE(prefs().getBool("general_guidelines_acknowledged"), std::optional<bool>(true));
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_GUILESS_MAIN(TestPreferences)
#include "tst_preferences.moc"
