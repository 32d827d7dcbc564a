/*
 * Checks two operations on UTF-16 text that must respect what a reader sees as one character:
 * cutting to a limit counted in units, and taking the first character. Each test function runs
 * once per row of its _data partner, fetching the inputs by column name and letting QTEST compare
 * the result with the expected column. Both tables draw on the same sample constants.
 */
#include "app/utils/text_cut.h"

#include <QTest>

namespace {

const QString kFamily = QString::fromUtf16(u"👨\u200D👩\u200D👧\u200D👦"); // 11 units
const QString kFlag = QString::fromUtf16(u"🇫🇮"); // 4 units, two regional indicators
// Two units, a plain e and then the combining acute, not the single precomposed letter, so a cut
// can fall between them.
const QString kAccentedE = QString::fromUtf16(u"e\u0301");

} // namespace

// A cut at a limit keeps whole characters only: never half an emoji, half a flag or a letter
// without its accent.
class TestTextCut : public QObject {
    Q_OBJECT

private slots:
    void leftCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("kept");
        QTest::newRow("empty") << QString() << 5 << QString();
        QTest::newRow("plain text") << "Hello world" << 5 << "Hello";
        QTest::newRow("exactly the limit") << "Hello" << 5 << "Hello";
        QTest::newRow("shorter than the limit") << "Hi" << 5 << "Hi";
        QTest::newRow("no room") << "Hi" << 0 << QString();
        QTest::newRow("inside an emoji") << QString::fromUtf16(u"ab😀") << 3 << "ab";
        // The family fills units 2 to 12: limit 8 falls inside it, 12 splits its last surrogate
        // pair, and 13 is the first that holds it whole.
        QTest::newRow("inside a family") << "ab" + kFamily + "c" << 8 << "ab";
        QTest::newRow("a family's last unit") << "ab" + kFamily + "c" << 12 << "ab";
        QTest::newRow("just after a family") << "ab" + kFamily + "c" << 13 << "ab" + kFamily;
        QTest::newRow("between a flag's halves") << "ab" + kFlag << 4 << "ab";
        QTest::newRow("inside a flag's half") << "ab" + kFlag << 5 << "ab";
        QTest::newRow("before a combining accent") << "caf" + kAccentedE << 4 << "caf";
        // The thumb takes units 2 and 3, its tone 4 and 5. Limit 5 splits the tone, and the thumb
        // must go with it.
        QTest::newRow("inside a skin tone") << QString::fromUtf16(u"ok👍🏽") << 5 << "ok";
    }
    void leftCharacters()
    {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QTEST(TextCut::leftCharacters(text, limit), "kept");
    }

    void firstCharacter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("first");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("a letter") << "Maya"
                                  << "M";
        QTest::newRow("an emoji") << QString::fromUtf16(u"😀 Maya") << QString::fromUtf16(u"😀");
        QTest::newRow("a family") << kFamily + " Lind" << kFamily;
        QTest::newRow("a flag") << kFlag + " Suomi" << kFlag;
        QTest::newRow("a letter with its accent") << kAccentedE + "mile" << kAccentedE;
    }
    void firstCharacter()
    {
        QFETCH(QString, text);
        QTEST(TextCut::firstCharacter(text), "first");
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_APPLESS_MAIN(TestTextCut)
#include "tst_text_cut.moc"
