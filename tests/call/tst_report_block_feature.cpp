#include "app/config/env_config.h"
#include "app/features/call/in_call/report_block_feature.h"
#include "app/features/call/in_call/report_user_dialog.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_registration.h"
#include "tools/fake-backend/account_area.h"
#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/fake_backend.h"
#include "tools/fake-backend/safety_area.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QTest>

#include <memory>
#include <stdexcept>

namespace {

const QString kReporterEmail = QStringLiteral("reporter@talvio.app");

QString safetyJsonText(const Json& json)
{
    return QString::fromStdString(json.dump());
}

// A room as the options sheet sees it: the partner, the notices shown and when the call ended.
struct SafetyRoom {
    std::optional<QString> partnerId = QStringLiteral("partner-1");
    std::optional<QString> partnerName = QStringLiteral("Mia");
    std::optional<QString> roomId = QStringLiteral("room-7");
    QList<QVariantMap> participants;
    QStringList notices;
    int hides = 0;
    int ends = 0;

    std::unique_ptr<ReportBlockFeature> make()
    {
        ReportBlockFeature::Hooks hooks;
        hooks.getPartnerUserId = [this] { return partnerId; };
        hooks.getSessionToken = [] { return std::optional<QString>(); };
        hooks.getRoomId = [this] { return roomId; };
        hooks.onEndCall = [this] { ++ends; };
        hooks.getHost = [] { return nullptr; };
        hooks.getParticipants = [this] { return participants; };
        hooks.getPartnerName = [this] { return partnerName; };
        hooks.onStateChanged = [] {};
        hooks.showNotice = [this](const InCallNotice& notice) { notices << notice.text; };
        hooks.hideNotice = [this] { ++hides; };
        return std::make_unique<ReportBlockFeature>(std::move(hooks));
    }
};

// The fake backend with a signed-in reporter whose profile exists.
struct SafetyBackend {
    FakeBackend backend;
    QString userId;

    explicit SafetyBackend(ApiTestFixture& f)
    {
        backend.listen();
        EnvConfig::setApiBaseUrlOverride(backend.baseUrl().toString());
        userId = backend.area<CognitoArea>().addAccount(kReporterEmail, QStringLiteral("Secret123!"));
        backend.area<AccountArea>().profileOf(userId, kReporterEmail);
        f.auth->signIn(backend.area<CognitoArea>().signInIdToken(kReporterEmail));
    }
};

} // namespace

// The call's options sheet: the name it shows, the reports it files and the block that ends the
// call; and the report dialog of the screens outside the call.
class TestReportBlockFeature : public QObject {
    Q_OBJECT

private slots:
    void partnerName_data()
    {
        QTest::addColumn<std::optional<QString>>("given");
        QTest::addColumn<QString>("participant");
        QTest::addColumn<QString>("name");
        QTest::newRow("the partner's name") << std::optional<QString>("Mia") << "Ana"
                                            << "Mia";
        QTest::newRow("first participant") << std::optional<QString>() << "Ana"
                                           << "Ana";
        QTest::newRow("nobody") << std::optional<QString>() << ""
                                << "Partner";
    }
    void partnerName()
    {
        QFETCH(std::optional<QString>, given);
        QFETCH(QString, participant);
        SafetyRoom room;
        room.partnerName = given;
        if (!participant.isEmpty())
            room.participants << QVariantMap { { "name", participant } };
        QTEST(room.make()->partnerName(), "name");
    }

    void reasonsMapToTypes_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("type");
        QTest::newRow("inappropriate") << "Inappropriate behavior"
                                       << "inappropriate";
        QTest::newRow("harassment") << "Harassment or bullying"
                                    << "harassment";
        QTest::newRow("spam") << "Spam or scam"
                              << "spam";
        QTest::newRow("fake profile") << "Fake profile"
                                      << "other";
        QTest::newRow("other") << "Other"
                               << "other";
        QTest::newRow("any case") << "SPAM OR SCAM"
                                  << "spam";
        QTest::newRow("unknown") << "Rude"
                                 << "";
    }
    void reasonsMapToTypes()
    {
        QFETCH(QString, label);
        const std::optional<ReportType> type = ReportBlockFeature::reportTypeFor(label);
        QTEST(type ? reportTypeValue(*type) : QString(), "type");
    }

    // Each reason files its type with its own label as the description; a second report of the
    // same partner in the room gets the backend's 409 text; the call goes on.
    void reportsTheLabel()
    {
        ApiTestFixture f;
        SafetyBackend safety(f);
        SafetyRoom room;
        auto feature = room.make();
        TaskTest::waitForTask(feature->submitReport(QStringLiteral("Fake profile")));
        QCOMPARE(room.notices, (QStringList { "Submitting report...", "Report submitted. Thank you." }));
        QCOMPARE(room.hides, 1);
        const QList<Json>& reports = safety.backend.area<SafetyArea>().reports();
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports.first().value("report_type", std::string()), std::string("other"));
        QCOMPARE(reports.first().value("description", std::string()), std::string("Fake profile"));
        QCOMPARE(reports.first().value("reported_user_id", std::string()), std::string("partner-1"));
        QCOMPARE(reports.first().value("room_id", std::string()), std::string("room-7"));
        QCOMPARE(reports.first().value("session_id", std::string()), std::string("room-7"));

        room.notices.clear();
        TaskTest::waitForTask(feature->submitReport(QStringLiteral("Other")));
        QCOMPARE(room.notices, (QStringList { "Submitting report...", "You have already reported this user" }));
        QCOMPARE(room.ends, 0);
    }

    // Without the partner's id (the native room) nothing is sent.
    void reportNeedsThePartner()
    {
        ApiTestFixture f;
        f.auth->signIn(FakeAuthClient::idTokenExpiringIn(3600));
        SafetyRoom room;
        room.partnerId.reset();
        TaskTest::waitForTask(room.make()->submitReport(QStringLiteral("Spam or scam")));
        QCOMPARE(room.notices, (QStringList { "Unable to submit report. Please try again." }));
        QCOMPARE(f.server.requestCount(), 0);
    }

    // A confirmed block says so and ends the call 500 ms later.
    void blockEndsTheCall()
    {
        ApiTestFixture f;
        SafetyBackend safety(f);
        SafetyRoom room;
        auto feature = room.make();
        TaskTest::waitForTask(feature->blockUser(QStringLiteral("Mia")));
        QCOMPARE(room.notices, (QStringList { "Mia has been blocked" }));
        const RecordedRequest sent = safety.backend.server().requestsTo("/blockUser").constFirst();
        QCOMPARE(safetyJsonText(sent.json()),
            safetyJsonText(
                { { "user_id", safety.userId.toStdString() }, { "target_user_id", "partner-1" }, { "block", true } }));
        f.clock.advance(ReportBlockFeature::kEndAfterBlockMs - 1);
        QCOMPARE(room.ends, 0);
        f.clock.advance(1);
        QCOMPARE(room.ends, 1);
        // The call ended: a feature gone with its room ends nothing more.
        feature.reset();
        f.clock.advance(10'000);
        QCOMPARE(room.ends, 1);
    }

    // A block the backend refused, or that failed on the way, says so honestly and still ends
    // the call 500 ms after the request.
    void failedBlockStillEndsTheCall_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("refused") << 500;
        QTest::newRow("no answer") << 0;
    }
    void failedBlockStillEndsTheCall()
    {
        QFETCH(int, status);
        ApiTestFixture f;
        f.auth->signIn(FakeAuthClient::idTokenExpiringIn(3600));
        if (status == 0)
            f.pointAtClosedPort();
        else
            f.server.on("POST", "/blockUser", FakeResponse::json({ { "error", "nope" } }, status));
        SafetyRoom room;
        auto feature = room.make();
        // The request core retries a connection that failed, after a pause on the clock; the
        // clock stops within a step of the request's end.
        TaskTest::Running<void> running(feature->blockUser(QStringLiteral("Mia")));
        const qint64 step = 10;
        QVERIFY(f.clock.advanceUntil([&] { return running.done(); }, 30'000, step));
        QCOMPARE(room.notices, (QStringList { "Couldn't block Mia. Please try again." }));
        QCOMPARE(room.ends, 0);
        f.clock.advance(ReportBlockFeature::kEndAfterBlockMs - 2 * step);
        QCOMPARE(room.ends, 0);
        f.clock.advance(2 * step);
        QCOMPARE(room.ends, 1);
    }

    // Nothing to block without the partner's id: the call ends at once.
    void blockWithoutPartnerEnds()
    {
        ApiTestFixture f;
        f.auth->signIn(FakeAuthClient::idTokenExpiringIn(3600));
        SafetyRoom room;
        room.partnerId.reset();
        TaskTest::waitForTask(room.make()->blockUser(QStringLiteral("Partner")));
        QCOMPARE(room.ends, 1);
        QVERIFY(room.notices.isEmpty());
        QCOMPARE(f.server.requestCount(), 0);
    }

    // The dialog's two checks come before the submit action; a failing action shows its text and
    // keeps the dialog open; a good one finishes it with true.
    void dialogChecks_data()
    {
        QTest::addColumn<bool>("reason");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("submitted");
        QTest::newRow("no reason") << false << "He was rude"
                                   << ""
                                   << "Please select a report type"
                                   << "";
        QTest::newRow("blank description") << true << "   \n "
                                           << ""
                                           << "Please provide a description"
                                           << "";
        QTest::newRow("action fails") << true << "He was rude"
                                      << "Server said no"
                                      << "Server said no"
                                      << "spam|He was rude";
        QTest::newRow("submitted") << true << "  He was rude  "
                                   << ""
                                   << ""
                                   << "spam|He was rude";
        // The limit falls between a flag's two halves: the whole flag is left out.
        QTest::newRow("cut before a flag") << true << QString(497, QLatin1Char('x')) + QString::fromUtf16(u"🇫🇮") << ""
                                           << ""
                                           << "spam|" + QString(497, QLatin1Char('x'));
    }
    void dialogChecks()
    {
        QFETCH(bool, reason);
        QFETCH(QString, description);
        QFETCH(QString, failure);
        QString submitted;
        ReportUserDialog dialog([&](ReportType type, QString text) -> QCoro::Task<> {
            submitted = reportTypeValue(type) + "|" + text;
            if (!failure.isEmpty())
                throw std::runtime_error(failure.toStdString());
            co_return;
        });
        std::optional<bool> finished;
        connect(&dialog, &ReportUserDialog::finished, this, [&](bool ok) { finished = ok; });
        if (reason)
            dialog.selectReason(ReportType::spam);
        dialog.setDescription(description);
        TaskTest::waitForTask(dialog.submitReport());
        QTEST(dialog.errorMessage().value_or(QString()), "error");
        QTEST(submitted, "submitted");
        const bool done = failure.isEmpty() && !submitted.isEmpty();
        QCOMPARE(finished, done ? std::optional<bool>(true) : std::nullopt);
        // A dialog that stays open can be submitted again.
        if (!done)
            QVERIFY(!dialog.isSubmitting());
    }

    // Twelve reasons in order; the description stops at 500 characters; an edit clears the error.
    void dialogLimits()
    {
        ReportUserDialog dialog([](ReportType, QString) -> QCoro::Task<> { co_return; });
        auto* box = dialog.findChild<QComboBox*>();
        QVERIFY(box);
        QCOMPARE(box->count(), 12);
        QCOMPARE(box->itemText(0), "Harassment");
        QCOMPARE(box->itemText(11), "Other");
        QCOMPARE(box->currentIndex(), -1);
        dialog.setDescription(QString(600, 'a'));
        QCOMPARE(dialog.description().size(), ReportUserDialog::kMaxDescription);
        // Pasted at the end across the limit: the cursor stays at the end of what is kept.
        auto* field = dialog.findChild<QPlainTextEdit*>();
        field->setPlainText(QString(498, QLatin1Char('a')));
        field->moveCursor(QTextCursor::End);
        field->insertPlainText(QString::fromUtf16(u"b😀c"));
        QCOMPARE(dialog.description(), QString(498, QLatin1Char('a')) + "b");
        QCOMPARE(field->textCursor().position(), 499);
        TaskTest::waitForTask(dialog.submitReport());
        QCOMPARE(dialog.errorMessage(), "Please select a report type");
        dialog.setDescription("b");
        QVERIFY(!dialog.errorMessage());
    }
};

TALVIO_TEST_MAIN(TestReportBlockFeature)
#include "tst_report_block_feature.moc"
