/*
 * Checks the intake feature's lists, id mapping, deferral store, date rules and search by calling
 * them directly, with no widget or server. The larger checks are tables: a slot ending in _data
 * fills columns and rows, and Qt Test then runs the slot of the same name once per row, which
 * fetches the columns by name. A column renamed in one of the two slots must be renamed in the
 * other. The deferral rows go through the shared preferences and a virtual clock; the date rows
 * pass their "today" in as an argument and need no clock.
 */
#include "app/features/intake/date_of_birth.h"
#include "app/features/intake/deferral_service.h"
#include "app/features/intake/intake_question.h"
#include "app/features/intake/intake_select_search.h"
#include "app/features/intake/matching_signal_options.h"
#include "app/platform/shared_preferences.h"
#include "tests/support/test_environment.h"
#include "tests/support/test_registration.h"
#include "tests/support/virtual_clock.h"

#include <QTest>

namespace {

// Keeps the order of the questions, so comparing the result with a QStringList checks order, count
// and spelling in one go.
QStringList questionIds(const QList<IntakeQuestion>& questions)
{
    QStringList ids;
    for (const IntakeQuestion& question : questions)
        ids << question.id;
    return ids;
}

// Searches with no category open: std::nullopt means the top level, where the query reaches the
// categories and their sub-categories alike.
QStringList searchTopLevel(const QString& query)
{
    return IntakeSelectSearch::visibleItems(
        IntakeOptions::ethnicityCategories(), IntakeOptions::ethnicitySubCategories(), std::nullopt, query);
}

} // namespace

// The questionnaire's data: the phase lists, the backend ids of the matching signals, the
// deferrals, the date-of-birth rules and the search of the cultural-background list.
class TestIntakeQuestions : public QObject {
    Q_OBJECT

private slots:
    // The two phase lists joined give the full list, 2 + 5 = 7 ids. A question that is added,
    // moved or renamed has to change in the full list and in its phase list here.
    void phaseListsKeepTheQuestionOrder()
    {
        QCOMPARE(questionIds(kIntakeQuestions()),
            QStringList(
                { "dob", "gender", "ethnicity", "faithJourney", "vibePreference", "lifeStage", "denomination" }));
        QCOMPARE(questionIds(kPhase1Questions()), QStringList({ "dob", "gender" }));
        QCOMPARE(questionIds(kPhase2Questions()),
            QStringList({ "ethnicity", "faithJourney", "vibePreference", "lifeStage", "denomination" }));
        QCOMPARE(IntakeOptions::ethnicityCategories().size(), 8);
        QCOMPARE(IntakeSelectSearch::subCategoriesOf(IntakeOptions::ethnicitySubCategories(), "Mixed or Multiracial"),
            QStringList({ "Mixed - specify in bio" }));
    }

    // Every option of the four matching signals, and labels outside the lists.
    void toBackendId_data()
    {
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("id");
        const QList<std::tuple<const char*, const char*, const char*>> table = {
            { "faithJourney", "Exploring", "exploring" },
            { "faithJourney", "New believer", "new_believer" },
            { "faithJourney", "Growing", "growing" },
            { "faithJourney", "Lifelong", "lifelong" },
            { "faithJourney", "Rediscovering", "rediscovering" },
            { "vibePreference", "Deep & reflective", "deep_reflective" },
            { "vibePreference", "Fun & lighthearted", "fun_lighthearted" },
            { "vibePreference", "Encouraging & supportive", "encouraging_supportive" },
            { "vibePreference", "Intellectual & theological", "intellectual_theological" },
            { "vibePreference", "Quiet Walks Outside", "quiet_walks_outside" },
            { "lifeStage", "College student", "college" },
            { "lifeStage", "Young professional", "young_professional" },
            { "lifeStage", "Parent", "parent" },
            { "lifeStage", "Career change", "career_change" },
            { "lifeStage", "Retired", "retired" },
            { "lifeStage", "college student", "college_student" },
            { "denomination", "Non-denominational", "non_denominational" },
            { "denomination", "Baptist", "baptist" },
            { "denomination", "Catholic", "catholic" },
            { "denomination", "Methodist", "methodist" },
            { "denomination", "Presbyterian", "presbyterian" },
            { "denomination", "Pentecostal", "pentecostal" },
            { "denomination", "Lutheran", "lutheran" },
            { "denomination", "Anglican / Episcopal", "anglican" },
            { "denomination", "Orthodox", "orthodox" },
            { "denomination", "I don't know", "idk" },
            { "gender", "Non-binary person", "non-binary_person" },
        };
        // Question and label together name the row, so a failure tells which list the label was
        // looked up in.
        for (const auto& [question, label, id] : table)
            QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(question, label))) << question << label << id;
    }
    void toBackendId()
    {
        QFETCH(QString, question);
        QFETCH(QString, label);
        QFETCH(QString, id);
        QCOMPARE(MatchingSignalOptions::toBackendId(question, label), id);
    }

    // Deferring keeps one entry per question with its latest time; unreadable contents count as
    // none; two deferrals right after each other both stay.
    void deferrals_data()
    {
        // Here "stored" is the raw preference text before the test, "deferred" the ids in the
        // order they are deferred, and "kept" the ids expected afterwards, in alphabetical order
        // because the test sorts the keys.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("deferred");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("nothing stored") << QString() << QStringList { "dob" } << QStringList { "dob" };
        QTest::newRow("same question twice") << QString() << QStringList { "dob", "dob" } << QStringList { "dob" };
        QTest::newRow("two quick deferrals")
            << QString() << QStringList { "dob", "gender" } << QStringList { "dob", "gender" };
        QTest::newRow("an earlier one stays")
            << R"({"ethnicity":1700000000000})" << QStringList { "gender" } << QStringList { "ethnicity", "gender" };
        QTest::newRow("a value that is not a number")
            << R"({"ethnicity":"soon"})" << QStringList { "gender" } << QStringList { "gender" };
        QTest::newRow("text that is not JSON") << "not json" << QStringList { "gender" } << QStringList { "gender" };
        QTest::newRow("a JSON list") << "[1,2]" << QStringList { "gender" } << QStringList { "gender" };
        // The explicit length of 35 is needed: 27 characters of JSON, the NUL and 7 of garbage.
        // Without it the conversion would end at the NUL and leave valid JSON, and "ethnicity"
        // would rightly be kept.
        QTest::newRow("garbage after a NUL") << QString::fromLatin1("{\"ethnicity\":1700000000000}\0garbage", 35)
                                             << QStringList { "gender" } << QStringList { "gender" };
        // A qint64 ends near 9.2e18, so 1e300 cannot be converted to a time; the entry has to be
        // dropped rather than cast.
        QTest::newRow("a time no count can hold")
            << R"({"ethnicity":1e300})" << QStringList { "gender" } << QStringList { "gender" };
    }
    void deferrals()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, deferred);
        QFETCH(QStringList, kept);
        TestEnvironment env;
        VirtualClock clock(QDateTime(QDate(2026, 3, 4), QTime(10, 0)));
        // An empty column leaves the key unset, so those rows start from a missing preference and
        // not from an empty text.
        if (!stored.isEmpty())
            SharedPreferences::instance().setString(QString::fromLatin1(DeferralService::kStorageKey), stored);
        qint64 lastAt = 0;
        for (const QString& id : deferred) {
            // The step of one second gives each deferral its own time. For "dob" deferred twice
            // the times are 10:00:01 and 10:00:02, and the map must hold the second.
            clock.advance(1000);
            lastAt = clock.nowMs();
            // A new service object for each call: what an earlier deferral left can reach the next
            // one, and load() below, through the preferences alone.
            DeferralService().defer(id);
        }
        const QHash<QString, qint64> map = DeferralService().load();
        // QHash gives its keys in no fixed order, so they are sorted before the comparison.
        QStringList keys = map.keys();
        keys.sort();
        QCOMPARE(keys, kept);
        // value() gives 0 for a missing key, which can't equal lastAt, so this also fails if the
        // last deferral was lost.
        QCOMPARE(map.value(deferred.constLast()), lastAt);
    }

    void dateOfBirth_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("year");
        // The outcome is the answer text in the form yyyy-MM-dd, "invalid" when no date can be
        // built, or "too young" when the date is real but the age is not reached.
        QTest::addColumn<QString>("outcome");
        const QDate may2026(2026, 5, 20);
        // Month comes before day: "1" and "5" are 5 January, and the answer pads both to two
        // digits.
        QTest::newRow("single digits") << may2026 << "1"
                                       << "5"
                                       << "1990"
                                       << "1990-01-05";
        QTest::newRow("1 May 1990") << may2026 << "05"
                                    << "01"
                                    << "1990"
                                    << "1990-05-01";
        QTest::newRow("29 Feb 2000") << may2026 << "02"
                                     << "29"
                                     << "2000"
                                     << "2000-02-29";
        QTest::newRow("29 Feb 2001") << may2026 << "02"
                                     << "29"
                                     << "2001"
                                     << "invalid";
        QTest::newRow("31 April") << may2026 << "04"
                                  << "31"
                                  << "1990"
                                  << "invalid";
        QTest::newRow("month 13") << may2026 << "13"
                                  << "01"
                                  << "1990"
                                  << "invalid";
        QTest::newRow("day 0") << may2026 << "01"
                               << "0"
                               << "1990"
                               << "invalid";
        QTest::newRow("not a number") << may2026 << "ab"
                                      << "01"
                                      << "1990"
                                      << "invalid";
        QTest::newRow("1899") << may2026 << "12"
                              << "31"
                              << "1899"
                              << "invalid";
        // The lower bound is inclusive: 1 January 1900 passes, and the day before it, in the row
        // above, does not.
        QTest::newRow("1900") << may2026 << "01"
                              << "01"
                              << "1900"
                              << "1900-01-01";
        // A date after today is no date of birth at all and counts as invalid; 1 January 2026,
        // already past, is refused for the age instead.
        QTest::newRow("next year") << may2026 << "01"
                                   << "01"
                                   << "2027"
                                   << "invalid";
        // 20 May 2026 less 18 years is 20 May 2008. Being born on that day is enough, one day
        // later is not.
        QTest::newRow("18th birthday today") << may2026 << "05"
                                             << "20"
                                             << "2008"
                                             << "2008-05-20";
        QTest::newRow("18th birthday tomorrow") << may2026 << "05"
                                                << "21"
                                                << "2008"
                                                << "too young";
        QTest::newRow("this year") << may2026 << "01"
                                   << "01"
                                   << "2026"
                                   << "too young";
        // On 29 February the cut-off of a common year is 1 March.
        const QDate leapDay(2028, 2, 29);
        // 2028 less 18 is 2010, which has no 29 February. QDate::addYears would settle on 28
        // February 2010 and turn this row into "too young", so the cut-off can't be a plain
        // addYears(-18).
        QTest::newRow("leap day: born 1 March") << leapDay << "03"
                                                << "01"
                                                << "2010"
                                                << "2010-03-01";
        QTest::newRow("leap day: born 2 March") << leapDay << "03"
                                                << "02"
                                                << "2010"
                                                << "too young";
    }
    void dateOfBirth()
    {
        QFETCH(QDate, today);
        QFETCH(QString, month);
        QFETCH(QString, day);
        QFETCH(QString, year);
        QFETCH(QString, outcome);
        const std::optional<QDate> date = DateOfBirth::tryBuild(month, day, year, today);
        // tryBuild has one empty result for letters, impossible days and years out of range alike;
        // the age is looked at only once there is a date.
        if (!date) {
            QCOMPARE(QStringLiteral("invalid"), outcome);
            return;
        }
        QCOMPARE(
            DateOfBirth::isAdult(*date, today) ? DateOfBirth::answer(*date) : QStringLiteral("too young"), outcome);
    }

    void searchOrdering_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("listed");
        // A query of nothing but spaces counts as empty and lists the categories in their own
        // order.
        QTest::newRow("empty: the categories") << "  " << IntakeOptions::ethnicityCategories();
        // Upper case finds the same entries as lower case, and the matching category stands ahead
        // of the sub-categories that match.
        QTest::newRow("other: the category first")
            << "OTHER"
            << QStringList { "Other", "Other Asian", "Other Black or African", "Other Hispanic or Latino",
                   "Other Middle Eastern", "Other Pacific Islander", "Other European", "Other - specify in bio" };
        QTest::newRow("african") << "african"
                                 << QStringList { "Black or African", "African American", "South African",
                                        "Other Black or African" };
        QTest::newRow("accents are not folded") << "maori" << QStringList {};
        // The narrow literal holds the letter with the macron as UTF-8 bytes, so it has to go
        // through fromUtf8. Case is still ignored: the small "m" finds the capital one.
        QTest::newRow("with the macron") << QString::fromUtf8("m\u0101ori")
                                         << QStringList { QString::fromUtf8("M\u0101ori") };
    }
    void searchOrdering()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, listed);
        QCOMPARE(searchTopLevel(query), listed);
    }

    void searchInsideACategory()
    {
        const auto& map = IntakeOptions::ethnicitySubCategories();
        const QStringList categories = IntakeOptions::ethnicityCategories();
        // With a category open the search stays inside it: "Mixed - specify in bio" contains "in"
        // as well, but belongs to another category and is not listed.
        QCOMPARE(IntakeSelectSearch::visibleItems(categories, map, QStringLiteral("Asian"), QStringLiteral("in")),
            QStringList({ "Chinese", "Filipino", "Indian", "Indonesian", "Singaporean" }));
        // An unknown category gives an empty list even for an empty query; it does not fall back
        // to the top level.
        QCOMPARE(
            IntakeSelectSearch::visibleItems(categories, map, QStringLiteral("Nowhere"), QString()), QStringList());
    }
};

// The moc include has to follow the class: Q_OBJECT stands in a .cpp file, and the generated code
// needs the full class definition.
TALVIO_TEST_GUILESS_MAIN(TestIntakeQuestions)
#include "tst_intake_questions.moc"
