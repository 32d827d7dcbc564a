#include "app/core/design/styled_text.h"
#include "tests/gallery/gallery_sweep.h"
#include "tests/support/test_registration.h"

#include <QTest>

// Every label of every screen the gallery builds whose text holds a line feed breaks its line
// there ("Thank you for showing up" above "for that conversation."): laid out where nothing
// wraps, it takes more height than the same text with a space in place of each feed.
class TestLineBreaks : public QObject {
    Q_OBJECT

    GallerySweep m_sweep;

    static constexpr int kNoWrapWidth = 4000;

    static int heightOf(const StyledText& label, const QString& text)
    {
        StyledText probe(text, label.style());
        probe.setMaxLines(label.maxLines());
        probe.setWordWrap(label.hasHeightForWidth());
        return label.hasHeightForWidth() ? probe.heightForWidth(kNoWrapWidth) : probe.sizeHint().height();
    }

private slots:
    void everyScreensLineBreaksShow_data() { GallerySweep::addScreenRows(); }
    void everyScreensLineBreaksShow()
    {
        QFETCH(QString, screen);
        QStringList joined;
        QVERIFY(m_sweep.visitWindows(screen, [&](QWidget* window) {
            for (const StyledText* label : window->findChildren<StyledText*>()) {
                const QString text = label->text();
                if (!text.contains(QLatin1Char('\n')))
                    continue;
                const int lines = label->maxLines();
                const int oneLine = heightOf(*label, QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
                // A label already at its last line cannot show another.
                if (lines > 0 && oneLine >= lines * label->style().lineHeight())
                    continue;
                const int shown
                    = label->hasHeightForWidth() ? label->heightForWidth(kNoWrapWidth) : label->sizeHint().height();
                if (shown <= oneLine)
                    joined << QStringLiteral("\"%1\"").arg(
                        QString(text).replace(QLatin1Char('\n'), QLatin1String("\\n")));
            }
        }));
        QVERIFY2(joined.isEmpty(), qPrintable(joined.join(QStringLiteral("; "))));
    }
};

TALVIO_TEST_MAIN(TestLineBreaks)
#include "tst_line_breaks.moc"
