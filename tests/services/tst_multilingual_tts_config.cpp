/*
 * Checks the lookup of voice ids by language and gender, and of the speech parameters by language,
 * including what is returned for input the tables do not know. Each check is a pair of slots: the
 * one ending in _data fills a table, and Qt Test then runs the other once per row, fetching the
 * columns by name. The expected values are written out here in full, so a change to the
 * configuration has to be made in both places.
 */
#include "app/services/multilingual_tts_config.h"

#include <QTest>

class TestMultilingualTTSConfig : public QObject {
    Q_OBJECT
private slots:
    void voices()
    {
        QFETCH(QString, language);
        QFETCH(QString, gender);
        QFETCH(QString, voice);
        QCOMPARE(MultilingualTTSConfig::getVoiceForLanguage(language, gender), voice);
    }
    void voices_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("gender");
        QTest::addColumn<QString>("voice");
        // Language, then the female voice, then the male one. Swapping the last two would still
        // compile, as all three are plain text.
        const QList<std::tuple<const char*, const char*, const char*>> table {
            { "en", "cgSgspJ2msm6clMCkdW9", "nPczCjzI2devNBz1zQrb" },
            { "es", "XrExE9yKIg1WjnnlVkGX", "pqHfZKP75CvOlQylNhV4" },
            { "fr", "cjVigY5qzO86Huf0OWal", "pqHfZKP75CvOlQylNhV4" },
            { "de", "MF3mGyEYCl7XYWbV9V6O", "ErXwobaYiN019PkySvjV" },
            { "zh", "XB0fmUnXU3q5xqVj1dbw", "nPczCjzI2devNBz1zQrb" },
            { "ja", "pFZP5JQG7iQjIQuC4Gr7", "nPczCjzI2devNBz1zQrb" },
            { "ko", "cjSmYUMPqoBrVivTshWp", "nPczCjzI2devNBz1zQrb" },
            { "hi", "cjSmYUMPqoBrVivTshWp", "nPczCjzI2devNBz1zQrb" },
            { "pt", "XrExE9yKIg1WjnnlVkGX", "Yko7PKHZNXotIFUBG7I9" },
            { "it", "cjVigY5qzO86Huf0OWal", "onwK4e9ZLuTAKqWW03F9" },
            { "ru", "MF3mGyEYCl7XYWbV9V6O", "nPczCjzI2devNBz1zQrb" },
            { "ar", "cjSmYUMPqoBrVivTshWp", "jBpbML51flPSIXGB5VNv" },
        };
        // Each entry gives two rows, so the 12 languages make 24, named for example "en female".
        // The four rows after the loop cover the fallbacks.
        for (const auto& [language, female, male] : table) {
            QTest::addRow("%s female", language) << language << "female" << female;
            QTest::addRow("%s male", language) << language << "male" << male;
        }
        QTest::newRow("unknown language: English row") << "sv"
                                                       << "male"
                                                       << "nPczCjzI2devNBz1zQrb";
        QTest::newRow("empty language: English row") << ""
                                                     << "female"
                                                     << "cgSgspJ2msm6clMCkdW9";
        // The two fallbacks are separate: an unknown gender stays within the language's own row
        // and takes its female voice, so "de" with "other" gives the German one and not the
        // English.
        QTest::newRow("unknown gender: the row's female") << "de"
                                                          << "other"
                                                          << "MF3mGyEYCl7XYWbV9V6O";
        QTest::newRow("language codes are exact") << "EN"
                                                  << "male"
                                                  << "nPczCjzI2devNBz1zQrb";
    }

    void parameters()
    {
        QFETCH(QString, language);
        QFETCH(double, stability);
        QFETCH(double, similarityBoost);
        const TTSLanguageParams params = MultilingualTTSConfig::getLanguageParams(language);
        // The model is the same for every language in the table; only the two numbers vary.
        QCOMPARE(params.modelId, QString("eleven_turbo_v2_5"));
        // QCOMPARE compares doubles with a small relative tolerance, so rounding in the last
        // digits does not fail a row.
        QCOMPARE(params.stability, stability);
        QCOMPARE(params.similarityBoost, similarityBoost);
    }
    void parameters_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<double>("stability");
        QTest::addColumn<double>("similarityBoost");
        const QList<std::tuple<const char*, double, double>> table {
            { "en", 0.5, 0.75 },
            { "es", 0.6, 0.8 },
            { "fr", 0.55, 0.75 },
            { "de", 0.5, 0.7 },
            { "zh", 0.6, 0.8 },
            { "ja", 0.65, 0.85 },
            { "ko", 0.6, 0.8 },
            { "hi", 0.6, 0.8 },
            { "pt", 0.55, 0.75 },
            { "it", 0.5, 0.75 },
            { "ru", 0.6, 0.8 },
            { "ar", 0.65, 0.85 },
        };
        for (const auto& [language, stability, boost] : table)
            QTest::addRow("%s", language) << language << stability << boost;
        // "fi" is not in the table above and gets the numbers of the "en" row, 0.5 and 0.75.
        QTest::newRow("unknown language: English") << "fi" << 0.5 << 0.75;
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_APPLESS_MAIN(TestMultilingualTTSConfig)
#include "tst_multilingual_tts_config.moc"
