#include "app/utils/log_redaction.h"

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
};

#include "tests/support/test_registration.h"
TALVIO_TEST_GUILESS_MAIN(TestLogRedaction)
#include "tst_log_redaction.moc"
