#include "app/utils/log_redaction.h"

#include <QScopeGuard>
#include <QTest>

// Debug lines carry bodies, never the secrets in them.
class TestLogRedaction : public QObject {
    Q_OBJECT

private slots:
    void bodies()
    {
        QFETCH(QString, body);
        QFETCH(QString, logged);
        QCOMPARE(LogRedaction::body(body), logged);
    }
    void bodies_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("logged");
        QTest::newRow("secrets")
            << R"({"email":"a@b.c","password":"hunter2","code":"123456","id_token":"x"})"
            << R"({"email":"a@b.c","password":"<redacted>","code":"<redacted>","id_token":"<redacted>"})";
        QTest::newRow("personal data keeps a short start in development")
            << R"({"email":"maya.k@example.com","phone_number":"+15550100","first_name":"Maya","message":"see you at 5 on Elm Street","user_id":"u-1"})"
            << R"({"email":"maya.k@e…","phone_number":"+1555010…","first_name":"Maya","message":"see you …","user_id":"u-1"})";
        QTest::newRow("nested credentials")
            << R"({"credentials":{"AccessKeyId":"AK"},"items":[{"invite_code":"ZX12"}]})"
            << R"({"credentials":"<redacted>","items":[{"invite_code":"<redacted>"}]})";
        QTest::newRow("harmless codes stay") << R"({"error_code":"PHONE_ALREADY_EXISTS","status_code":409})"
                                             << R"({"error_code":"PHONE_ALREADY_EXISTS","status_code":409})";
        QTest::newRow("null secret stays null") << R"({"refresh_token":null})"
                                                << R"({"refresh_token":null})";
        QTest::newRow("signed URL")
            << R"({"upload_url":"https://b.s3.amazonaws.com/k?X-Amz-Credential=AK&X-Amz-Signature=ab"})"
            << R"({"upload_url":"https://b.s3.amazonaws.com/k?<redacted>"})";
        QTest::newRow("plain URL stays") << R"({"avatar_url":"https://cdn.example/a.png?w=64"})"
                                         << R"({"avatar_url":"https://cdn.example/a.png?w=64"})";
        QTest::newRow("the user's speech") << R"({"transcript":"I miss my sister","session_id":"room-7"})"
                                           << R"({"transcript":"<redacted>","session_id":"room-7"})";
        QTest::newRow("not JSON") << "<html>Bad gateway</html>"
                                  << "<html>Bad gateway</html>";
        QTest::newRow("signed URL in text") << "see https://x/y?Signature=abc&Expires=1"
                                            << "see https://x/y?<redacted>";
    }

    // Values nested past the limit are cut off, not walked: a hostile value built in memory
    // cannot exhaust the stack.
    void deepValuesAreCutOff()
    {
        Json deep = Json::array();
        for (int i = 0; i < 100000; ++i)
            deep = Json::array({ std::move(deep) });
        Json redacted = LogRedaction::redact(deep);
        int depth = 0;
        const Json* at = &redacted;
        while (at->is_array()) {
            at = &at->at(0);
            ++depth;
        }
        QCOMPARE(depth, LogRedaction::kMaxDepth);
        QVERIFY(*at == Json(LogRedaction::kTooDeep));
    }

    // A production build's log holds no personal data: only its length.
    void personalDataInProduction()
    {
        LogRedaction::setKeepsPrefixes(false);
        const auto restore = qScopeGuard([] { LogRedaction::setKeepsPrefixes(std::nullopt); });
        QCOMPARE(LogRedaction::body(QStringLiteral(R"({"email":"maya.k@example.com","phone":"+15550100",)"
                                                   R"("display_name":"Maya K","bio":"I love hiking","content":)"
                                                   R"("call me","items":[{"sender_name":"Jonah"}],"count":2})")),
            QStringLiteral(R"({"email":"<18 characters>","phone":"<9 characters>","display_name":"<6 characters>",)"
                           R"("bio":"<13 characters>","content":"<7 characters>","items":[{"sender_name":)"
                           R"("<5 characters>"}],"count":2})"));
        QCOMPARE(LogRedaction::personal(QStringLiteral("Maya")), QStringLiteral("<4 characters>"));
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_GUILESS_MAIN(TestLogRedaction)
#include "tst_log_redaction.moc"
