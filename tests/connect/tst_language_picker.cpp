/*
 * Checks the language picker in two layers: the static LanguageOptions lookups, and the screen
 * that filters, marks and returns a language. A query set on the screen narrows the list's
 * options, and the checked row is worked out against that narrowed list, so row numbers hold only
 * for the current query. Filtering and the check mark are tested on a picker built on its own;
 * choosing and leaving need a navigator, since they close the screen.
 */
#include "app/features/connect/home/language_list.h"
#include "app/features/connect/home/language_options.h"
#include "app/features/connect/home/language_picker_screen.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/root_navigator.h"
#include "tests/support/test_registration.h"

#include <QLineEdit>
#include <QTest>

namespace {

// Keeps the order of the options, so comparing the result with an expected list checks the sorting
// as well as the contents.
QStringList languageNames(const QList<LanguageOption>& options)
{
    QStringList names;
    for (const LanguageOption& option : options)
        names << option.name;
    return names;
}

} // namespace

class TestLanguagePicker : public QObject {
    Q_OBJECT

private slots:
    // The query is lower-cased but not trimmed; names and codes both match; the order stays.
    void filter_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("upper case") << "ENG" << QStringList { "English" };
        // "an" may sit anywhere in the name: at the end of "Korean", in the middle of "Spanish".
        QTest::newRow("inside names") << "an"
                                      << QStringList { "Spanish", "Korean", "Japanese", "German", "Italian", "Russian",
                                             "Indonesian" };
        // The space is part of the search text, so "thai " is found in no name or code although
        // "thai" alone would be.
        QTest::newRow("trailing space") << "thai " << QStringList {};
        QTest::newRow("nothing matches") << "klingon" << QStringList {};
    }
    void filter()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, shown);
        ApiTestFixture f;
        // No callback is needed here, because no row is tapped.
        LanguagePickerScreen picker(QStringLiteral("english"), {});
        picker.resize(400, 700);
        // Typed, as a person would.
        QTest::keyClicks(picker.searchField(), query);
        // The query is kept as it was typed: "ENG" stays "ENG", and lower-casing happens only for
        // the comparison.
        QCOMPARE(picker.query(), query);
        QCOMPARE(languageNames(picker.list()->options()), shown);
    }

    void everyLanguageWithoutAQuery()
    {
        // The first and last names pin the order, and check() relies on it: with twenty entries,
        // Swedish is at row 19.
        QCOMPARE(LanguageOptions::all().size(), 20);
        QCOMPARE(languageNames(LanguageOptions::filtered(QString())).constFirst(), QString("English"));
        QCOMPARE(languageNames(LanguageOptions::filtered(QString())).constLast(), QString("Swedish"));
    }

    // The check sits only on the language the screen was opened with, wherever it is listed.
    void check_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("checked"); // empty: no row carries it
        QTest::newRow("Swedish") << "swedish" << QString() << "Swedish";
        // "span" leaves Spanish in the list but not Swedish. The check must disappear then and not
        // move to another row.
        QTest::newRow("Swedish filtered away") << "swedish"
                                               << "span" << QString();
        QTest::newRow("Swedish found") << "swedish"
                                       << "SWE"
                                       << "Swedish";
        // "any" is a valid choice elsewhere but has no row of its own, so no row is checked.
        QTest::newRow("any") << "any" << QString() << QString();
    }
    void check()
    {
        QFETCH(QString, selected);
        QFETCH(QString, query);
        QFETCH(QString, checked);
        ApiTestFixture f;
        LanguagePickerScreen picker(selected, {});
        picker.setQuery(query);
        // An index into the options now shown, negative when the selected language is not among
        // them. It has to be tested before at(), which does not accept a negative index.
        const int row = picker.list()->checkedRow();
        QCOMPARE(row < 0 ? QString() : picker.list()->options().at(row).name, checked);
        // Clearing the query brings all twenty back, the check where it was.
        picker.setQuery(QString());
        QCOMPARE(picker.list()->options().size(), 20);
        QCOMPARE(picker.list()->checkedRow(), selected == QLatin1String("swedish") ? 19 : -1);
    }

    // A tap hands the row's code back (the current one too) and closes; back closes without.
    void chooseOrLeave_data()
    {
        QTest::addColumn<QString>("tapped"); // empty: the back arrow
        QTest::addColumn<QStringList>("chosen");
        QTest::newRow("another language") << "korean" << QStringList { "korean" };
        QTest::newRow("the same language") << "swedish" << QStringList { "swedish" };
        QTest::newRow("back") << QString() << QStringList {};
    }
    void chooseOrLeave()
    {
        QFETCH(QString, tapped);
        QFETCH(QStringList, chosen);
        ApiTestFixture f;
        RootNavigator root;
        // Collects each call, so a callback that ran twice for one tap would fail the comparison
        // as surely as one that did not run.
        QStringList calls;
        auto* picker = new LanguagePickerScreen(QStringLiteral("swedish"), [&](const QString& code) { calls << code; });
        root.navigator.push(picker);
        root.navigator.show();
        // The clicks below aim at positions inside widgets, so the screen must be shown first.
        QTRY_VERIFY(picker->isVisible());
        if (tapped.isEmpty()) {
            QTest::mouseClick(picker->findChild<QWidget*>(QStringLiteral("backButton")), Qt::LeftButton);
        } else {
            // Rows are drawn inside one list widget, so there is no child to click. The code is
            // turned into a row index, and the click goes to the middle of that row's rectangle.
            int row = -1;
            for (int i = 0; i < picker->list()->options().size(); ++i) {
                if (picker->list()->options().at(i).code == tapped)
                    row = i;
            }
            QTest::mouseClick(picker->list(), Qt::LeftButton, {}, picker->list()->rowRect(row).center());
        }
        // The callback has run by the time the click returns, so this needs no waiting. Leaving
        // the screen may take longer, hence the retrying check after it.
        QCOMPARE(calls, chosen);
        QTRY_COMPARE(root.top(), QString("home"));
    }

    // An unknown code is used as its own name, so "klingon" shows as "klingon" with the globe.
    // "any" shares the globe but has a proper name.
    void namesAndFlagsForTheSheet_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("flag");
        QTest::newRow("english") << "english"
                                 << "English"
                                 << "🇺🇸";
        QTest::newRow("any") << "any"
                             << "Any Language"
                             << "🌐";
        QTest::newRow("unknown") << "klingon"
                                 << "klingon"
                                 << "🌐";
    }
    void namesAndFlagsForTheSheet()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, flag);
        QCOMPARE(LanguageOptions::displayName(code), name);
        QCOMPARE(LanguageOptions::flag(code), flag);
    }
};

TALVIO_TEST_MAIN(TestLanguagePicker)
#include "tst_language_picker.moc"
