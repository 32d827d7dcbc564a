/*
 * Checks that typographic quotes, dashes and spaces become plain ASCII ones and that the index map
 * returned with the text still leads from each output unit to its source. The row-driven test
 * sends whole strings through normalizeWithMap, while the last one feeds single characters to
 * mapChar.
 */
#include "app/utils/text_normalizer.h"

#include <QTest>

#include <numeric>

class TestTextNormalizer : public QObject {
    Q_OBJECT

    static QList<int> positions(qsizetype count)
    {
        // Gives 0 to count - 1: a count of 3 yields [0, 1, 2], and 0 an empty list.
        QList<int> list(count);
        std::iota(list.begin(), list.end(), 0);
        return list;
    }

private slots:
    void mapsEveryCharacterToWhereItCameFrom()
    {
        QFETCH(QString, text);
        QFETCH(QString, normalized);
        const TextNormalizerResult result = TextNormalizer::normalizeWithMap(text);
        // Each replacement is one unit for one, so the map must be the identity and exactly as
        // long as the input.
        QCOMPARE(result.indexMap, positions(text.size()));
        QCOMPARE(result.text, normalized);
    }
    void mapsEveryCharacterToWhereItCameFrom_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("normalized");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("plain") << "Hi there"
                               << "Hi there";
        QTest::newRow("only quotes and dashes")
            << QString::fromUtf16(u"\u2018\u2019\u201C\u201D\u2013\u2014\u2010\u2011\u2212") << "''\"\"-----";
        QTest::newRow("spaces") << QString::fromUtf16(u"a\u00A0b\u202Fc\u2009d\u200Ae") << "a b c d e";
        // A character outside the Basic Multilingual Plane is two code units, each its own entry.
        QTest::newRow("emoji") << QString::fromUtf16(u"ok 😊!") << QString::fromUtf16(u"ok 😊!");
        QTest::newRow("a reply") << QString::fromUtf16(u"It\u2019s 3\u20135 p.m. \u2014 \u201Cfine\u201D")
                                 << "It's 3-5 p.m. - \"fine\"";
    }

    void leavesEveryOtherCharacterAlone()
    {
        // Near misses must stay: the ellipsis, low quote, horizontal bar and ideographic space
        // resemble characters that are replaced.
        for (char16_t c : { u'a', u'\'', u'"', u'-', u' ', u'\u00E9', u'\u2026', u'\u201A', u'\u2015', u'\u3000' })
            QCOMPARE(TextNormalizer::mapChar(QChar(c)), QChar(c));
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_APPLESS_MAIN(TestTextNormalizer)
#include "tst_text_normalizer.moc"
