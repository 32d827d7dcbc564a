/*
 * Exercises Result and the Failure cases it can carry: equality together with hashing, dispatch to
 * callbacks through when and map, and the exact text of toString. Each test builds its values on
 * the spot from the static factories and shares no state with the others, so the order in which
 * they run does not matter. One test is data-driven: its companion _data slot supplies rows that
 * index a list of failures.
 */
#include "packages/core/domain/entities/result.h"

#include <QTest>

class TestResultFailure : public QObject {
    Q_OBJECT
private slots:
    void successesCompareTheirDataDeeply()
    {
        const auto a = Result<QList<int>>::success(QList<int> { 1, 2, 3 });
        const auto b = Result<QList<int>>::success(QList<int> { 1, 2, 3 });
        QCOMPARE(a, b);
        // Equal values must hash alike, or a QHash or QSet keyed by them would miss entries. The
        // two lists are built separately, so equality has to come from their elements; dropping
        // the 3 makes them differ.
        QCOMPARE(qHash(a), qHash(b));
        QVERIFY(a != Result<QList<int>>::success(QList<int> { 1, 2 }));

        const auto nested = Result<QVariant>::success(QVariantMap { { "k", QVariantList { 1, "x" } } });
        const auto nestedCopy = Result<QVariant>::success(QVariantMap { { "k", QVariantList { 1, "x" } } });
        QCOMPARE(nested, nestedCopy);
        QCOMPARE(qHash(nested), qHash(nestedCopy));
        // A list and a set of the same elements are different data.
        QVERIFY(
            Result<QVariant>::success(QVariantList { 1, 2 }) != Result<QVariant>::success(QStringList { "1", "2" }));
    }

    void networkFailuresCompareEveryField()
    {
        const Failure withStatus = Failure::network("Server error", 500);
        // An absent status code is a value of its own: 500 and no status differ although the
        // message is the same.
        QVERIFY(withStatus != Failure::network("Server error"));
        QCOMPARE(withStatus, Failure::network("Server error", 500));
        QCOMPARE(qHash(withStatus), qHash(Failure::network("Server error", 500)));
        // Message and code agree here, so only the content of the original error, [1] against [2],
        // can decide the result.
        QVERIFY(Failure::network("m", 1, QVariantList { 1 }) != Failure::network("m", 1, QVariantList { 2 }));
        QCOMPARE(Failure::network("m", 1, QVariantList { 1 }), Failure::network("m", 1, QVariantList { 1 }));
        // Same message, different case.
        QVERIFY(Failure::server("m") != Failure::cache("m"));
    }

    void validationFailureDefaultsToNoErrors()
    {
        const Failure empty = Failure::validation("Message cannot be empty");
        const ValidationFailure* validation = empty.as<ValidationFailure>();
        // The pointer is checked before it is used: QVERIFY leaves the function when it is null.
        QVERIFY(validation);
        QVERIFY(validation->errors().isEmpty());
        // Leaving out the errors and passing an empty set of them must give the same failure with
        // the same hash; a single entry already makes it different.
        QCOMPARE(empty, Failure::validation("Message cannot be empty", {}));
        QCOMPARE(qHash(empty), qHash(Failure::validation("Message cannot be empty", {})));
        QVERIFY(empty != Failure::validation("Message cannot be empty", { { "text", "required" } }));
    }

    void whenCallsOnlyTheMatchingCallback()
    {
        // This flag shows that the success branch stayed untouched, which the returned text alone
        // would not prove.
        bool successCalled = false;
        const auto failure = Result<int>::failure(Failure::timeout("slow"));
        const QString out = failure.when(
            [&](int) {
                successCalled = true;
                return QString("success");
            },
            [](const Failure& f) { return f.message(); });
        QVERIFY(!successCalled);
        QCOMPARE(out, QString("slow"));
        // 4 goes through the success branch and gives 8, where the failure branch would give -1.
        QCOMPARE(Result<int>::success(4).when([](int v) { return v * 2; }, [](const Failure&) { return -1; }), 8);
    }

    void mapCallsTheCallbackOfItsCase()
    {
        QFETCH(int, index);
        // The order must match names in the _data slot, since index links the two: index 3 is the
        // validation failure here and the row named validation there. Every callback returns a
        // different word, so a mixed-up case shows in the comparison.
        const Failure failures[] = { Failure::network("n"), Failure::server("s"), Failure::cache("c"),
            Failure::validation("v"), Failure::authentication("a"), Failure::notFound("f"), Failure::permission("p"),
            Failure::timeout("t"), Failure::unknown("u") };
        const QString name = failures[index].map([](const NetworkFailure&) { return QString("network"); },
            [](const ServerFailure&) { return QString("server"); },
            [](const CacheFailure&) { return QString("cache"); },
            [](const ValidationFailure&) { return QString("validation"); },
            [](const AuthenticationFailure&) { return QString("authentication"); },
            [](const NotFoundFailure&) { return QString("notFound"); },
            [](const PermissionFailure&) { return QString("permission"); },
            [](const TimeoutFailure&) { return QString("timeout"); },
            [](const UnknownFailure&) { return QString("unknown"); });
        QTEST(name, "expected");
    }
    void mapCallsTheCallbackOfItsCase_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("expected");
        const char* names[] = { "network", "server", "cache", "validation", "authentication", "notFound", "permission",
            "timeout", "unknown" };
        // The bound 9 must follow the length of names here and of failures in the test. A further
        // failure case needs an entry in both arrays, a callback in map and a higher bound.
        for (int i = 0; i < 9; ++i)
            QTest::newRow(names[i]) << i << QString(names[i]);
    }

    void textForms()
    {
        // The text has its own type names, String for QString and List<int> for QList<int>.
        // Strings are compared whole, so spacing and punctuation count.
        QCOMPARE(Result<QString>::success("hi").toString(), QString("Result<String>.success(data: hi)"));
        QCOMPARE(Result<QList<int>>::success({ 1, 2 }).toString(), QString("Result<List<int>>.success(data: [1, 2])"));
        // Optional fields that were not given are still printed, as null.
        QCOMPARE(Result<int>::failure(Failure::network("offline")).toString(),
            QString("Result<int>.failure(error: Failure.network(message: offline, statusCode: null, "
                    "originalError: null))"));
        QCOMPARE(Failure::network("bad", 502, "boom").toString(),
            QString("Failure.network(message: bad, statusCode: 502, originalError: boom)"));
        QCOMPARE(Failure::validation("Invalid", { { "email", "required" } }).toString(),
            QString("Failure.validation(message: Invalid, errors: {email: required})"));
        QCOMPARE(Failure::notFound("gone").toString(), QString("Failure.notFound(message: gone)"));
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_GUILESS_MAIN(TestResultFailure)
#include "tst_result_failure.moc"
