/*
 * Checks the clean-up of speech-to-text results through direct calls to TranscriptionFilter, with
 * no service, recorder or server involved. It covers the dropping of doubtful segments, the
 * mending of wrongly decoded characters and the recognition of phantom phrases. The table-driven
 * tests each pair with a _data slot, and Qt Test runs the test once per row, fetching columns by
 * name and type. Several limits are pinned by rows close to either side, so a changed threshold or
 * comparison shows up as a failing named row.
 */
#include "app/services/transcription_filter.h"

#include <QTest>

namespace {

// The default no-speech value of 0.05 lies far below the 0.8 limit, so rows that leave it out are
// decided by log-probability and text length alone.
Json segment(const QString& text, double avgLogProb, double noSpeechProb = 0.05)
{
    return Json { { "text", text }, { "avg_logprob", avgLogProb }, { "no_speech_prob", noSpeechProb } };
}

} // namespace

// Lets addColumn and QFETCH carry Json values inside a QVariant; the macro has to stand outside
// any namespace.
Q_DECLARE_METATYPE(Json)

class TestTranscriptionFilter : public QObject {
    Q_OBJECT
private slots:
    void segmentsAreFiltered()
    {
        QFETCH(QString, fullText);
        QFETCH(Json, segments);
        QFETCH(QString, text);
        QFETCH(QString, error);
        const TranscriptionFilter::Outcome outcome = TranscriptionFilter::filterSegments(fullText, segments);
        // An absent error compares equal to an empty column. When an error is expected the text is
        // not compared, so those rows leave their text column empty.
        QCOMPARE(outcome.error.value_or(QString()), error);
        if (error.isEmpty())
            QCOMPARE(outcome.text, text);
    }
    void segmentsAreFiltered_data()
    {
        QTest::addColumn<QString>("fullText");
        QTest::addColumn<Json>("segments");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        const QString poor = TranscriptionFilter::kPoorQuality;
        const QString unclear = TranscriptionFilter::kNoClearSpeech;
        const QString tooShort = TranscriptionFilter::kTooShort;
        const QString sentence = "I think we should go home now"; // 29 characters

        QTest::newRow("log-probability below -3.5 is dropped")
            << "" << Json::array({ segment("Hello there everyone", -3.6), segment("and welcome back today", -0.2) })
            << "and welcome back today"
            << "";
        QTest::newRow("log-probability of -3.5 is kept")
            << "" << Json::array({ segment("Hello there everyone", -3.5) }) << "Hello there everyone"
            << "";
        QTest::newRow("no-speech above 0.8 is dropped")
            << ""
            << Json::array({ segment("Hello there everyone", -0.1, 0.81), segment("and welcome back today", -0.1) })
            << "and welcome back today"
            << "";
        // Two conditions have to meet here: at -2.1 the segment would pass the -3.5 limit, and
        // only its shortness makes it an artifact.
        QTest::newRow("a short unsure segment is an artifact")
            << "" << Json::array({ segment("Uh", -2.1), segment("I think we should go", -0.5) })
            << "I think we should go"
            << "";
        QTest::newRow("a short sure segment is kept")
            << "" << Json::array({ segment("Okay", -1.9), segment("I think we should go", -0.5) })
            << "Okay I think we should go"
            << "";
        // Each segment fails for a different reason, -4.0 by log-probability and 0.95 by
        // no-speech. The full text is not used as a fallback once nothing survives.
        QTest::newRow("nothing kept") << sentence
                                      << Json::array({ segment("Hello", -4.0), segment("there", -0.1, 0.95) }) << ""
                                      << poor;
        // The kept text is measured after trimming: 17 characters against half of 29, which is
        // 14.5.
        QTest::newRow("kept text longer than half replaces the full text")
            << sentence << Json::array({ segment(" I think we should ", -0.2) }) << "I think we should"
            << "";
        // Here 11 characters fall short of 14.5, so the result is the complete sentence, not the
        // fragment.
        QTest::newRow("kept text of half or less leaves the full text")
            << sentence << Json::array({ segment("go home now", -0.2) }) << sentence << "";
        // A value of 0.75 survives the 0.8 limit for single segments but still counts as unclear
        // when the text is short: 15 characters fail here, while the 37 of the next row pass.
        QTest::newRow("mostly no speech and short")
            << "" << Json::array({ segment("Is anyone there", -0.2, 0.75) }) << "" << unclear;
        QTest::newRow("mostly no speech but long")
            << "" << Json::array({ segment("This is a rather long sentence indeed", -0.2, 0.75) })
            << "This is a rather long sentence indeed"
            << "";
        // "Hi there" has 8 characters. Its low no-speech value keeps the unclear-speech error out
        // of the way, so the length error is the one reported.
        QTest::newRow("under ten characters") << "" << Json::array({ segment("Hi there", -0.2) }) << "" << tooShort;
        QTest::newRow("absent values count as 0.0")
            << "" << Json::array({ Json { { "text", "Nothing else given here" } } }) << "Nothing else given here"
            << "";
    }

    void aSegmentOfTheWrongShapeIsAFormatError()
    {
        // A value of the wrong type is not treated like an absent one: it throws instead of
        // counting as 0.0.
        const Json segments = Json::array({ Json { { "text", "Hello there" }, { "avg_logprob", "high" } } });
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, TranscriptionFilter::filterSegments("", segments));
    }

    void textIsRepaired()
    {
        QFETCH(QString, input);
        QFETCH(QString, output);
        QCOMPARE(TranscriptionFilter::repairText(input), output);
    }
    void textIsRepaired_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        // The garbled closing quote in the quotes row is also the beginning of the garbled dash,
        // ellipsis, apostrophe and opening quote. The longer sequences must be replaced first, or
        // their leading characters would become a stray quote.
        QTest::newRow("dash") << QString::fromUtf8("Wait \u00e2\u20ac\" what") << "Wait - what";
        QTest::newRow("ellipsis") << QString::fromUtf8("Well \u00e2\u20ac\u00a6 maybe") << "Well ... maybe";
        QTest::newRow("apostrophe") << QString::fromUtf8("It\u00e2\u20ac\u2122s fine") << "It's fine";
        QTest::newRow("quotes") << QString::fromUtf8("\u00e2\u20ac\u0153Hello\u00e2\u20ac") << "\"Hello\"";
        // Pairs of blanks are replaced in a single pass, so four become two and are not collapsed
        // to one.
        QTest::newRow("spaces halved once") << "a    b"
                                            << "a  b";
        QTest::newRow("trimmed") << "  padded  "
                                 << "padded";
        QTest::newRow("typographic marks")
            << QString::fromUtf8("\u2018hi\u2019 \u201cthere\u201d \u2013 \u2014 wait\u2026")
            << "'hi' \"there\" - - wait...";
        QTest::newRow("plain text untouched") << "Nothing to mend here."
                                              << "Nothing to mend here.";
    }

    void phantomPhrasesAreRecognised()
    {
        QFETCH(QString, text);
        QFETCH(bool, phantom);
        QCOMPARE(TranscriptionFilter::isPhantomPhrase(text), phantom);
    }
    void phantomPhrasesAreRecognised_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("phantom");
        QTest::newRow("Thank you.") << "Thank you." << true;
        QTest::newRow("thank you") << "thank you" << true;
        QTest::newRow("Thanks.") << "Thanks." << true;
        QTest::newRow("THANKS") << "THANKS" << true;
        QTest::newRow("you") << " You " << true;
        // Empty text counts as a phantom, so a caller need not test for it separately.
        QTest::newRow("empty") << "" << true;
        QTest::newRow("thank you, name") << "Thank you, Talvio" << true;
        QTest::newRow("thank you name") << "thank you talvio" << true;
        QTest::newRow("thanks name") << "Thanks Talvio" << true;
        // The whole text has to match: a real sentence that merely begins with a phantom phrase is
        // kept.
        QTest::newRow("a real sentence") << "Thank you for listening to me" << false;
        QTest::newRow("another name") << "Thanks Maria" << false;
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_APPLESS_MAIN(TestTranscriptionFilter)
#include "tst_transcription_filter.moc"
