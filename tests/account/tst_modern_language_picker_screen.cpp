/*
 * Opens the language picker, mostly inside a whole app, and checks that a click on a card changes
 * the stored language, the visible texts and the chosen card at once. The picker closes only after
 * a delay, so the tests move the fixture's clock by hand to just before, at or well past that
 * moment. One test uses a bare navigator, where the change has to fail, and one draws every
 * language name to see that the fonts can show it.
 */
#include "app/core/design/app_fonts.h"
#include "app/core/navigation/navigator.h"
#include "app/features/account/language_card.h"
#include "app/features/account/language_picker_style.h"
#include "app/features/account/model_languages.h"
#include "app/features/account/modern_language_picker_screen.h"
#include "app/l10n/app_localizations.h"
#include "app/main/my_app.h"
#include "app/providers/language_provider.h"
#include "app/utils/preferences.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_wake_lock.h"
#include "tests/support/log_capture.h"
#include "tests/support/widget_test_helpers.h"

#include <QGlyphRun>
#include <QLabel>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>

class TestModernLanguagePickerScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<ApiTestFixture> m_f;
    std::unique_ptr<MyApp> m_app;

    // Starts in English, which the expected "Language" and "Selected" texts depend on.
    void startApp()
    {
        m_app = std::make_unique<MyApp>(QStringLiteral("en"));
        m_app->resize(420, 860);
        m_app->show();
    }
    ModernLanguagePickerScreen* openPicker()
    {
        auto* picker = new ModernLanguagePickerScreen;
        m_app->navigator().push(picker);
        return picker;
    }
    static LanguageCard* card(ModernLanguagePickerScreen* picker, const QString& code)
    {
        // Cards are found by object name. A code without a card gives null, so callers pass only
        // codes that the picker offers.
        return picker->findChild<LanguageCard*>(QStringLiteral("languageCard_") + code);
    }
    static QStringList chosenCodes(ModernLanguagePickerScreen* picker)
    {
        // A list, and not a single code, lets a test see that no card is chosen or that an old
        // choice was left behind.
        QStringList codes;
        for (LanguageCard* c : picker->cards()) {
            if (c->isChosen())
                codes << c->code();
        }
        return codes;
    }
    static QString titleOf(ModernLanguagePickerScreen* picker)
    {
        // Reading the text as a Qt property spares the test from knowing the title's widget class.
        return picker->findChild<QWidget*>(QStringLiteral("languageTitle"))->property("text").toString();
    }

private slots:
    void init()
    {
        m_f = std::make_unique<ApiTestFixture>();
        FakeWakeLock::install();
    }
    void cleanup()
    {
        // The app goes first, while the fixture it runs on still exists.
        m_app.reset();
        m_f.reset();
    }

    void opensOnTheStoredLanguage_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("chosen");
        QTest::newRow("nothing stored") << QString() << QStringList { "en" };
        QTest::newRow("Japanese") << "ja" << QStringList { "ja" };
        // A stored language without a card leaves every card unchosen; it does not fall back to
        // English as the empty row does.
        QTest::newRow("Punjabi, which has no card") << "pa" << QStringList {};
    }
    void opensOnTheStoredLanguage()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, chosen);
        // The null string of the first row means that nothing is saved at all, which differs from
        // saving an empty code.
        if (!stored.isNull())
            Preferences::instance().saveLanguageCode(stored);
        ModernLanguagePickerScreen picker;
        QCOMPARE(picker.cards().size(), 12);
        QCOMPARE(chosenCodes(&picker), chosen);
        for (LanguageCard* c : picker.cards())
            QVERIFY2(c->hasFlagImage(), qPrintable(c->code()));
    }

    // A choice changes the whole app at once, the open screens included, and closes the picker
    // half a second later; choosing English again brings everything back.
    void aChoiceChangesTheAppAtOnce()
    {
        startApp();
        QWidget* below = m_app->navigator().currentScreen();
        ModernLanguagePickerScreen* picker = openPicker();
        QCOMPARE(titleOf(picker), QStringLiteral("Language"));
        QCOMPARE(card(picker, "en")->badgeText(), QStringLiteral("Selected"));

        card(picker, QStringLiteral("ja"))->click();
        // Checked straight after the click, with no time passed: the change does not wait for the
        // picker to close.
        QCOMPARE(m_app->resolvedLanguageCode(), QStringLiteral("ja"));
        QCOMPARE(Preferences::instance().getLanguageCode(), QStringLiteral("ja"));
        QCOMPARE(chosenCodes(picker), QStringList { "ja" });
        QCOMPARE(titleOf(picker), lookupAppLocalizations(QStringLiteral("ja")).language());
        // Guards the line above, which would also pass if the lookup fell back to English and the
        // title had never changed.
        QVERIFY(titleOf(picker) != QStringLiteral("Language"));
        QCOMPARE(card(picker, "ja")->badgeText(), QString::fromUtf8("選択済み"));
        // The sentence is expected in English although the app is already in Japanese; only the
        // language's name is in its own script.
        QVERIFY(WidgetTest::findByText(m_app.get(), QString::fromUtf8("Language changed to 日本語")));
        const auto events = m_f->events.take(QStringLiteral("settings_language_changed"));
        QCOMPARE(events.size(), 1);
        QCOMPARE(events[0].properties,
            (QVariantMap { { "language_code", "ja" }, { "language_name", QString::fromUtf8("日本語") },
                { "source", "settings_screen" } }));

        // One millisecond short of the delay the picker is still there, and the next one closes
        // it, which pins the delay exactly.
        m_f->clock.advance(ModernLanguagePickerScreen::kCloseDelayMs - 1);
        QCOMPARE(m_app->navigator().currentScreen(), picker);
        m_f->clock.advance(1);
        QCOMPARE(m_app->navigator().currentScreen(), below);

        picker = openPicker();
        QCOMPARE(card(picker, "ja")->badgeText(), QString::fromUtf8("選択済み"));
        card(picker, QStringLiteral("fr"))->click();
        QCOMPARE(card(picker, "fr")->badgeText(), QString::fromUtf8("Sélectionné"));
        // The clock has not moved since French was clicked, so the picker is still open for a
        // second choice.
        card(picker, QStringLiteral("en"))->click();
        QCOMPARE(m_app->resolvedLanguageCode(), QStringLiteral("en"));
        QCOMPARE(titleOf(picker), QStringLiteral("Language"));
        QCOMPARE(card(picker, "en")->badgeText(), QStringLiteral("Selected"));
        QCOMPARE(chosenCodes(picker), QStringList { "en" });
    }

    // Going back before the half second has passed keeps the change and closes nothing else.
    void backBeforeTheCloseLeavesTheOtherScreens()
    {
        startApp();
        // A screen between the picker and the app's first one, which a late close would wrongly
        // take away.
        auto* other = new QLabel(QStringLiteral("other"));
        m_app->navigator().push(other);
        ModernLanguagePickerScreen* picker = openPicker();
        card(picker, QStringLiteral("de"))->click();
        WidgetTest::click(picker->findChild<QWidget*>(QStringLiteral("backButton")));
        QCOMPARE(m_app->navigator().currentScreen(), other);
        // Twice the delay is more than enough for a close still pending from the click to fire.
        m_f->clock.advance(ModernLanguagePickerScreen::kCloseDelayMs * 2);
        QCOMPARE(m_app->navigator().currentScreen(), other);
        QCOMPARE(m_app->languageProvider().locale(), QStringLiteral("de"));
    }

    // Every offered language's own name is drawn in real letters, not boxes: for each character
    // the font the card uses, or a font the system falls back to, has a glyph. The set-up installs
    // the fonts this needs (scripts/setup.sh).
    void everyNameHasItsLetters_data()
    {
        QTest::addColumn<QString>("name");
        // The fonts are loaded before any row runs, since the glyph lookup below needs them.
        AppFonts::load();
        for (const ModelLanguages& language : ModelLanguages::all())
            QTest::newRow(qPrintable(language.code)) << language.name;
    }
    void everyNameHasItsLetters()
    {
        QFETCH(QString, name);
        const LanguagePickerStyle& style = LanguagePickerStyle::standard();
        // Both looks of a card are tried, as a name has to be readable before and after it is
        // chosen.
        for (const QFont& font : { style.name.font(), style.selectedName.font() }) {
            QTextLayout layout(name, font);
            // A QTextLayout has no glyphs to report until its lines have been laid out between
            // these calls.
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            QStringList missing;
            // Each run carries the font that was really used for its part of the text, so fallback
            // fonts are covered too.
            for (const QGlyphRun& run : layout.glyphRuns()) {
                for (const quint32 glyph : run.glyphIndexes()) {
                    // Index 0 is a font's glyph for a missing character, the box.
                    if (glyph == 0)
                        missing << run.rawFont().familyName();
                }
            }
            QVERIFY2(missing.isEmpty(),
                qPrintable(QStringLiteral("no glyph in %1 for part of \"%2\"").arg(missing.join(", "), name)));
        }
    }

    // Outside the app's view there is no provider: the error is shown and the picker stays.
    void aFailedChangeKeepsThePickerOpen()
    {
        LogCapture log;
        // A navigator without MyApp around it gives the picker no language provider to find.
        Navigator navigator;
        auto* picker = new ModernLanguagePickerScreen;
        navigator.push(picker);
        card(picker, QStringLiteral("es"))->click();
        m_f->clock.advance(ModernLanguagePickerScreen::kCloseDelayMs * 2);
        QCOMPARE(navigator.currentScreen(), picker);
        // The clicked card stays marked even though the change failed, and the picker is still
        // open long after the delay.
        QCOMPARE(chosenCodes(picker), QStringList { "es" });
        QCOMPARE(log.toasts().size(), 1);
        QVERIFY2(log.toasts().constFirst().startsWith(QStringLiteral("Error changing language: ")),
            qPrintable(log.toasts().constFirst()));
    }
};

#include "tests/support/test_registration.h"
// The test class is declared in this source file, so its moc output is included below for the
// slots to be known.
TALVIO_TEST_MAIN(TestModernLanguagePickerScreen)
#include "tst_modern_language_picker_screen.moc"
