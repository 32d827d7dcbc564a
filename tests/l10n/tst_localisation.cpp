/*
 * Checks the localisation layer from the text tables up to the saved language choice. The first
 * tests read tables through the delegate, the lookup function and a widget scope, comparing the
 * texts with literals. The later ones drive a LanguageProvider and then look at the places its
 * result shows up: its own locale, LanguageStore, the stored preferences, the changed signal and
 * the log. LanguageStore and the default QLocale outlive a single test, so init and cleanup reset
 * them around every run.
 */
#include "app/l10n/app_localizations.h"
#include "app/l10n/app_localizations_delegate.h"
#include "app/platform/plugin_registry.h"
#include "app/providers/language_provider.h"
#include "app/utils/language_store.h"
#include "app/utils/preferences.h"
#include "tests/support/in_memory_key_value_store.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_environment.h"

#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

namespace {

// Wraps the lookup for plain literals. Pass only supported codes: the lookup throws
// std::invalid_argument for others, such as "sv".
const AppLocalizations& table(const char* code)
{
    return lookupAppLocalizations(QString::fromLatin1(code));
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs each as a test, except init,
// cleanup and the functions ending in _data, which have special roles.
class TestLocalisation : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> m_env;

private slots:
    // Runs before every test function and again before every data row, so rows cannot see each
    // other's saved language.
    void init()
    {
        m_env = std::make_unique<TestEnvironment>();
        // The store is static, so a code left by an earlier test would otherwise still be there at
        // the next start.
        LanguageStore::setLanguageCode(std::nullopt);
    }
    void cleanup()
    {
        m_env.reset();
        // Applying a language changes the process-wide default locale, as the Korean test shows.
        // Going back to the C locale keeps that from reaching later tests.
        QLocale::setDefault(QLocale::c());
    }

    void everyLanguageHasItsTable()
    {
        AppLocalizationsDelegate delegate;
        for (const QString& code : AppLocalizationsDelegate::kSupportedLanguageCodes) {
            QVERIFY(delegate.isSupported(code));
            QCOMPARE(delegate.load(code).localeName(), code);
        }
        // Pins the number of languages, so adding one means changing this count too, and giving it
        // a row in textsPerLanguage_data.
        QCOMPARE(AppLocalizationsDelegate::kSupportedLanguageCodes.size(), 13);
        // A region suffix is accepted and dropped: "pt_BR" loads the table whose name is "pt".
        QVERIFY(delegate.isSupported("pt_BR"));
        QCOMPARE(delegate.load("pt_BR").localeName(), QString("pt"));
        QVERIFY(!delegate.isSupported("sv"));
        QVERIFY(!delegate.shouldReload(delegate));
        // "iw" is the older ISO 639 code for Hebrew and maps to the current "he".
        QCOMPARE(AppLocalizationsDelegate::canonicalLanguageCode("iw"), QString("he"));
        // The lookup has no fallback of its own. Callers have to test isSupported first, as
        // changeLanguageSavesAndApplies does.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, lookupAppLocalizations("sv"));
    }

    // The translated texts, and English for every key a language does not translate.
    void textsPerLanguage()
    {
        // QFETCH finds a column by its name and type, so these must match the addColumn calls in
        // textsPerLanguage_data.
        QFETCH(QString, code);
        QFETCH(QString, language);
        QFETCH(QString, submit);
        QFETCH(QString, personalData);
        const AppLocalizations& t = lookupAppLocalizations(code);
        QCOMPARE(t.language(), language);
        QCOMPARE(t.submit(), submit);
        QCOMPARE(t.personal_data(), personalData);
        QCOMPARE(t.support_feedback(), QString("Support & Feedback"));
        QCOMPARE(t.please_pick_a_top(),
            QString("Please pick a topic from the dropdown and leave your feedback. We're here to help with any "
                    "questions or issues you might have."));
    }
    void textsPerLanguage_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("submit");
        QTest::addColumn<QString>("personalData");
        // These six share one expectation because all three checked texts are English in their
        // tables. The seven rows below differ in at least one text.
        for (const char* code : { "en", "es", "fr", "de", "zh", "pa" })
            QTest::newRow(code) << code << "Language"
                                << "Submit"
                                << "Personal Data";
        QTest::newRow("ar") << "ar"
                            << "اللغة"
                            << "إرسال"
                            << "Personal Data";
        QTest::newRow("it") << "it"
                            << "Lingua"
                            << "Invia"
                            << "Personal Data";
        QTest::newRow("ja") << "ja"
                            << "言語"
                            << "送信"
                            << "Personal Data";
        QTest::newRow("ko") << "ko"
                            << "언어"
                            << "제출"
                            << "Personal Data";
        QTest::newRow("pt") << "pt"
                            << "Idioma"
                            << "Enviar"
                            << "Personal Data";
        QTest::newRow("ru") << "ru"
                            << "Язык"
                            << "Отправить"
                            << "Personal Data";
        // Hindi is the reverse of the rows above: it keeps the English word for "Language" but
        // translates the personal data text.
        QTest::newRow("hi") << "hi"
                            << "Language"
                            << "जमा करना"
                            << "व्यक्तिगत डेटा";
    }

    void englishTextsOfEveryKey()
    {
        const AppLocalizations& en = table("en");
        // The order matters, since texts are picked by position below: index 8 is
        // error_enabling_notifications and index 28 the last entry.
        const QStringList texts = { en.action_cannot_done(), en.choose_language_message(), en.contact_support(),
            en.data_collection(), en.data_collection_des(), en.data_sharing(), en.data_sharing_des(), en.delete_data(),
            en.error_enabling_notifications(), en.language(), en.manage_subscription(), en.maybe_later(),
            en.notification_permission_denied(), en.notification_permission_denied_message(), en.notifications(),
            en.notifications_enabled_success(), en.notifications_message(), en.ok(), en.permanently_delete_data(),
            en.personal_data(), en.personal_data_message(), en.please_add_info(), en.please_pick_a_top(),
            en.please_select_feature(), en.skip(), en.submit(), en.support_feedback(), en.terms_privacy(),
            en.why_did_you_choose_this_rating() };
        QCOMPARE(texts.size(), 29);
        QCOMPARE(texts[0], QString("This action cannot be undone."));
        QCOMPARE(texts[8], QString("Error enabling notifications. You can enable them later in settings."));
        QCOMPARE(texts[15], QString("Notifications enabled! We'll send you gentle reminders."));
        QCOMPARE(texts[28], QString("Why did you choose this rating? (optional)"));
        // Hindi translates fourteen keys; the other fifteen are English.
        const AppLocalizations& hi = table("hi");
        // Must list the keys in the same order as the English list, because the two are compared
        // index by index.
        const QStringList hindi = { hi.action_cannot_done(), hi.choose_language_message(), hi.contact_support(),
            hi.data_collection(), hi.data_collection_des(), hi.data_sharing(), hi.data_sharing_des(), hi.delete_data(),
            hi.error_enabling_notifications(), hi.language(), hi.manage_subscription(), hi.maybe_later(),
            hi.notification_permission_denied(), hi.notification_permission_denied_message(), hi.notifications(),
            hi.notifications_enabled_success(), hi.notifications_message(), hi.ok(), hi.permanently_delete_data(),
            hi.personal_data(), hi.personal_data_message(), hi.please_add_info(), hi.please_pick_a_top(),
            hi.please_select_feature(), hi.skip(), hi.submit(), hi.support_feedback(), hi.terms_privacy(),
            hi.why_did_you_choose_this_rating() };
        int translated = 0;
        // Each comparison adds 1 when the texts differ and 0 when they match, so a translation
        // spelled exactly like the English would not be counted.
        for (int i = 0; i < texts.size(); ++i)
            translated += hindi[i] != texts[i];
        QCOMPARE(translated, 14);
        QCOMPARE(hi.terms_privacy(), QString("नियम एवं गोपनीयता"));
    }

    void theNearestScopeGivesTheTable()
    {
        QWidget root;
        // The child sits two levels below root, so finding the scope takes a walk up through a
        // parent that has none. Root owns both widgets and deletes them.
        auto* child = new QWidget(new QWidget(&root));
        QVERIFY(!AppLocalizations::of(child));
        AppLocalizations::setScope(&root, &table("ja"));
        QCOMPARE(AppLocalizations::of(child)->submit(), QString("送信"));
        QWidget outside;
        // A widget outside the scoped tree gets null, not a default table, so callers must be
        // ready for that.
        QVERIFY(!AppLocalizations::of(&outside));
    }

    void aFirstStartUsesEnglishAndWritesNothing()
    {
        LanguageProvider provider;
        // The spy records only from its construction on, so it has to exist before
        // initializeLanguage runs.
        QSignalSpy changed(&provider, &LanguageProvider::changed);
        provider.initializeLanguage();
        QCOMPARE(provider.locale(), QString("en"));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(LanguageStore::languageCode(), std::optional<QString>("en"));
        // English is applied in memory but not stored, so a missing key stays missing.
        QVERIFY(m_env->preferences().keys().isEmpty());
    }

    void aSavedEmptyCodeBecomesEnglish()
    {
        // The key exists here but holds an empty code. Unlike a missing key, this makes the
        // provider write "en" back to the preferences.
        m_env->preferences().setValue("selected_language", QString());
        LanguageProvider provider;
        LogCapture log;
        provider.initializeLanguage();
        QCOMPARE(provider.locale(), QString("en"));
        QCOMPARE(Preferences::instance().getLanguageCode(), QString("en"));
        QVERIFY(log.lines().contains("🌍 LanguageProvider: No saved language, defaulting to English"));
        QVERIFY(log.lines().contains("🌍 LanguageProvider: Saved English as default language"));
    }

    void aSavedLanguageIsApplied()
    {
        m_env->preferences().setValue("selected_language", QString("ko"));
        LanguageProvider provider;
        LogCapture log;
        provider.initializeLanguage();
        QCOMPARE(provider.locale(), QString("ko"));
        // A default-constructed QLocale takes the process default, so this shows that initialising
        // sets that default as well as the provider's own code.
        QCOMPARE(QLocale().language(), QLocale::Korean);
        QCOMPARE(LanguageStore::languageCode(), std::optional<QString>("ko"));
        // Checking the first and last lines fixes where the log starts and ends: a new message
        // before or after them fails the test.
        QCOMPARE(log.lines().first(), QString("🌍 LanguageProvider: Initializing with saved language: ko"));
        QCOMPARE(log.lines().last(), QString("🌍 LanguageProvider: Initialization complete - listeners notified"));
    }

    void anUnreadableSavedLanguageFallsBackToEnglish()
    {
        // Stores a bool where a language code is expected. Initialising must still finish in
        // English and notify once, without letting an error out.
        m_env->preferences().setValue("selected_language", true);
        LanguageProvider provider;
        QSignalSpy changed(&provider, &LanguageProvider::changed);
        provider.initializeLanguage();
        QCOMPARE(provider.locale(), QString("en"));
        QCOMPARE(LanguageStore::languageCode(), std::optional<QString>("en"));
        QCOMPARE(changed.size(), 1);
    }

    void changeLanguageSavesAndApplies()
    {
        QFETCH(QString, code);
        QFETCH(QString, personalData);
        LanguageProvider provider;
        QSignalSpy changed(&provider, &LanguageProvider::changed);
        provider.changeLanguage(code);
        QCOMPARE(provider.locale(), code);
        // Holds for the "sv" row too: the provider saves and applies the code as given, without
        // checking it against the supported list.
        QCOMPARE(Preferences::instance().getLanguageCode(), code);
        QCOMPARE(LanguageStore::languageCode(), std::optional<QString>(code));
        QCOMPARE(changed.size(), 1);
        // The view resolves an unsupported code to English.
        AppLocalizationsDelegate delegate;
        const AppLocalizations& shown = delegate.load(delegate.isSupported(code) ? code : QString("en"));
        QCOMPARE(shown.personal_data(), personalData);
        // One literal serves every row: Hindi, Spanish and Punjabi leave this key in English, and
        // "sv" is shown with the English table.
        QCOMPARE(shown.language(), QString("Language"));
    }
    void changeLanguageSavesAndApplies_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("personalData");
        QTest::newRow("hi") << "hi"
                            << "व्यक्तिगत डेटा";
        QTest::newRow("es") << "es"
                            << "Personal Data";
        QTest::newRow("pa") << "pa"
                            << "Personal Data";
        QTest::newRow("sv, outside the thirteen") << "sv"
                                                  << "Personal Data";
    }

    void aFailingSaveKeepsTheOldLanguageAndRaises()
    {
        LanguageProvider provider;
        provider.changeLanguage("it");
        // Removed only after "it" has been saved, so the first change succeeds and the next one
        // fails while saving.
        PluginRegistry::instance().unregisterPlugin(KeyValueStore::kChannel);
        LogCapture log;
        QVERIFY_THROWS_EXCEPTION(PlatformException, provider.changeLanguage("ru"));
        // Both places still hold "it", so the save has to come before the new code is applied.
        // Applying first would leave "ru" active though it was never stored.
        QCOMPARE(provider.locale(), QString("it"));
        QCOMPARE(LanguageStore::languageCode(), std::optional<QString>("it"));
        QCOMPARE(log.linesStartingWith("🌍 LanguageProvider: ERROR changing language: ").size(), 1);
    }
};

#include "tests/support/test_registration.h"
// The .moc include after this is needed because a Q_OBJECT class is defined in a .cpp file;
// without it the class's meta-object code would be missing at link time.
TALVIO_TEST_MAIN(TestLocalisation)
#include "tst_localisation.moc"
