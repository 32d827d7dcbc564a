#include "app/utils/log_redaction.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

namespace {

// expected with each [[part]] as identifier() writes it.
QString withIdentifiers(QString expected)
{
    static const QRegularExpression part(QStringLiteral("\\[\\[(.*?)\\]\\]"));
    QRegularExpressionMatch match;
    while ((match = part.match(expected)).hasMatch())
        expected.replace(match.capturedStart(), match.capturedLength(), LogRedaction::identifier(match.captured(1)));
    return expected;
}

} // namespace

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

    // Ids reach a production log as short hashes: the same id gives the same hash within a run, so
    // its lines still match up; nothing of the id shows.
    void identifiersInProduction()
    {
        LogRedaction::setKeepsPrefixes(false);
        const auto restore = qScopeGuard([] { LogRedaction::setKeepsPrefixes(std::nullopt); });
        const QString maya = LogRedaction::identifier(QStringLiteral("3f2c9a71-user-maya"));
        QVERIFY2(QRegularExpression(QStringLiteral("^#[0-9a-f]{8}$")).match(maya).hasMatch(), qPrintable(maya));
        QCOMPARE(LogRedaction::identifier(QStringLiteral("3f2c9a71-user-maya")), maya);
        QVERIFY(LogRedaction::identifier(QStringLiteral("3f2c9a71-user-jonah")) != maya);
        QVERIFY(LogRedaction::identifier(QStringLiteral("ABC")) != LogRedaction::identifier(QStringLiteral("ABD")));
        QCOMPARE(LogRedaction::identifier(QString()), QString());
        QCOMPARE(LogRedaction::body(QStringLiteral(R"({"user_id":"u-1","partnerId":"u-2","channel_arn":"arn:x",)"
                                                   R"("member_ids":["u-1","u-3"],"sub":"u-1","paid":true,)"
                                                   R"("valid":"yes","room":{"id":7},"count":2})")),
            withIdentifiers(QStringLiteral(R"({"user_id":"[[u-1]]","partnerId":"[[u-2]]","channel_arn":"[[arn:x]]",)"
                                           R"("member_ids":["[[u-1]]","[[u-3]]"],"sub":"[[u-1]]","paid":true,)"
                                           R"("valid":"yes","room":{"id":"[[7]]"},"count":2})")));
    }

    // Request paths and links keep their route and lose their ids in production; development
    // builds keep them whole.
    void paths()
    {
        QFETCH(QString, text);
        QFETCH(QString, production);
        const auto restore = qScopeGuard([] { LogRedaction::setKeepsPrefixes(std::nullopt); });
        LogRedaction::setKeepsPrefixes(true);
        QCOMPARE(LogRedaction::path(text), text);
        QCOMPARE(LogRedaction::identifier(QStringLiteral("ABC")), QStringLiteral("ABC"));
        LogRedaction::setKeepsPrefixes(false);
        QCOMPARE(LogRedaction::path(text), withIdentifiers(production));
    }
    void paths_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("production");
        QTest::newRow("route only") << "/checkAppVersion"
                                    << "/checkAppVersion";
        QTest::newRow("share code") << "party/info/ABC"
                                    << "party/info/[[ABC]]";
        QTest::newRow("user id") << "/users/3f2c9a71-0b1e-4c55-9d1a-7e6f5a4b3c2d/profile"
                                 << "/users/[[3f2c9a71-0b1e-4c55-9d1a-7e6f5a4b3c2d]]/profile";
        QTest::newRow("voice and version") << "/v1/text-to-speech/cgSgspJ2msm6clMCkdW9/with-timestamps"
                                           << "/v1/text-to-speech/[[cgSgspJ2msm6clMCkdW9]]/with-timestamps";
        QTest::newRow("encoded id") << "dm/channels/AB%2F12%20x"
                                    << "dm/channels/[[AB%2F12%20x]]";
        QTest::newRow("link with query") << "https://talvio.app/join/ABC?ref=TALVIO-AB12#top"
                                         << "https://talvio.app/join/[[ABC]]?[[ref=TALVIO-AB12]]#[[top]]";
        QTest::newRow("app link") << "talvio://app.talvio.app/dev/match-history"
                                  << "talvio://app.talvio.app/dev/match-history";
        QTest::newRow("address with user") << "https://maya:pw@cdn.example.com/avatars/u-1.png"
                                           << "https://cdn.example.com/avatars/[[u-1.png]]";
        QTest::newRow("e-mail") << "/users/by-email/maya@example.com"
                                << "/users/by-email/[[maya@example.com]]";
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_GUILESS_MAIN(TestLogRedaction)
#include "tst_log_redaction.moc"
