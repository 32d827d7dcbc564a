/*
 * Loads the bundled fonts once, then asks Qt for each listed family and weight and checks which
 * face it really found.
 */
#include "app/core/design/app_fonts.h"

#include <QApplication>
#include <QFontInfo>
#include <QTest>

class TestAppFonts : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { AppFonts::load(); }

    // Each weight of a bundled family is reached by the plain family name and that weight.
    void familyAndWeightResolveToTheBundledFace()
    {
        QFETCH(QString, family);
        QFETCH(int, weight);
        QVERIFY(AppFonts::families().contains(family));
        QFont font(family);
        font.setWeight(static_cast<QFont::Weight>(weight));
        // QFontInfo describes the font that was matched, not the one asked for, so a fallback
        // family or a neighbouring weight shows up here. QFont itself would just repeat the
        // request.
        const QFontInfo info(font);
        QCOMPARE(info.family(), family);
        QVERIFY(info.exactMatch());
        QCOMPARE(info.weight(), weight);
    }
    void familyAndWeightResolveToTheBundledFace_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("weight");
        // Each family lists its own weights: 300 is asked of Poppins alone, 800 of Poppins and
        // Montserrat.
        for (int w : {300, 400, 500, 600, 700, 800})
            QTest::addRow("Poppins %d", w) << "Poppins" << w;
        for (int w : {400, 500, 600, 700})
            QTest::addRow("Jost %d", w) << "Jost" << w;
        for (int w : {400, 500, 600, 700, 800})
            QTest::addRow("Montserrat %d", w) << "Montserrat" << w;
        for (int w : {400, 500, 600, 700})
            QTest::addRow("Outfit %d", w) << "Outfit" << w;
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_MAIN(TestAppFonts)
#include "tst_app_fonts.moc"
