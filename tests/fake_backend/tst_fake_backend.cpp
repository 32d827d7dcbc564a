#include "tools/fake-backend/fake_backend.h"
#include "tools/fake-backend/health_area.h"
#include "tools/fake-backend/text_to_speech_area.h"
#include "app/utils/wire_json.h"
#include "tests/support/widget_test_helpers.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

class TestFakeBackend : public QObject {
    Q_OBJECT
private slots:
    void everyAreaIsInstalledAndServes()
    {
        FakeBackend backend;
        QVERIFY(backend.listen());
        (void)backend.area<HealthArea>();

        QNetworkAccessManager nam;
        QNetworkRequest request(QUrl(backend.server().url("/health")));
        request.setTransferTimeout(5000);
        QNetworkReply* reply = nam.get(request);
        QVERIFY(WidgetTest::waitFor([reply] { return reply->isFinished(); }));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QVERIFY(reply->readAll().contains("\"status\":\"ok\""));
        reply->deleteLater();
    }

    void speaksWithTheSampleAndPlausibleTimings()
    {
        FakeBackend backend;
        QVERIFY(backend.listen());
        QNetworkAccessManager nam;
        const auto post = [&](const QByteArray& body) {
            const QString path = QStringLiteral("/v1/text-to-speech/cgSgspJ2msm6clMCkdW9/with-timestamps");
            QNetworkRequest request(QUrl(backend.server().url(path)));
            request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
            request.setTransferTimeout(5000);
            QNetworkReply* reply = nam.post(request, body);
            reply->setParent(this);
            WidgetTest::waitFor([reply] { return reply->isFinished(); });
            return reply;
        };

        const QString text = QStringLiteral("Hi there. How are you?");
        QNetworkReply* reply = post(WireJson::dumpUtf8(Json {{"text", text}, {"model_id", "eleven_turbo_v2_5"}}));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        const Json answer = WireJson::parse(reply->readAll());
        const std::string encoded = answer["audio_base64"].get<std::string>();
        const QByteArray audio = QByteArray::fromBase64(QByteArray::fromStdString(encoded));
        QCOMPARE(audio, TextToSpeechArea::sampleMp3());
        QVERIFY(audio.size() > 10'000 && audio.size() < 50'000);
        const Json& alignment = answer["normalized_alignment"];
        QCOMPARE(alignment["characters"].size(), std::size_t(text.size()));
        QCOMPARE(alignment["character_start_times_seconds"].size(), std::size_t(text.size()));
        double last = -1;
        for (std::size_t i = 0; i < alignment["characters"].size(); ++i) {
            const double start = alignment["character_start_times_seconds"][i].get<double>();
            const double end = alignment["character_end_times_seconds"][i].get<double>();
            QVERIFY(start > last && end > start);
            last = start;
        }
        QVERIFY(last > 1.0 && last < 3.0); // a calm pace for 22 characters
        QCOMPARE(backend.area<TextToSpeechArea>().synthesisCount(), 1);

        QNetworkReply* empty = post(WireJson::dumpUtf8(Json {{"text", "  "}}));
        QCOMPARE(empty->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 400);
        QCOMPARE(backend.area<TextToSpeechArea>().synthesisCount(), 1);
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_GUILESS_MAIN(TestFakeBackend)
#include "tst_fake_backend.moc"
