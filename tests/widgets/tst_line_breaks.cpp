#include "app/core/design/app_theme.h"
#include "app/core/design/styled_text.h"
#include "tests/gallery/gallery_registry.h"
#include "tests/support/test_environment.h"
#include "tests/support/test_registration.h"
#include "tests/support/virtual_clock.h"

#include <QApplication>
#include <QTest>

#include <memory>

// Every label of every screen the gallery builds whose text holds a line feed breaks its line
// there ("Thank you for showing up" above "for that conversation."): laid out where nothing
// wraps, it takes more height than the same text with a space in place of each feed.
class TestLineBreaks : public QObject {
    Q_OBJECT

    // The gallery's screens share one platform for the whole sweep, as in the gallery program.
    std::unique_ptr<TestEnvironment> m_galleryPlatform;

    static constexpr int kNoWrapWidth = 4000;

    static int heightOf(const StyledText& label, const QString& text)
    {
        StyledText probe(text, label.style());
        probe.setMaxLines(label.maxLines());
        probe.setWordWrap(label.hasHeightForWidth());
        return label.hasHeightForWidth() ? probe.heightForWidth(kNoWrapWidth) : probe.sizeHint().height();
    }

private slots:
    void everyScreensLineBreaksShow_data()
    {
        QTest::addColumn<QString>("screen");
        for (const QString& name : GalleryRegistry::instance().names())
            QTest::newRow(qPrintable(name)) << name;
    }
    void everyScreensLineBreaksShow()
    {
        QFETCH(QString, screen);
        if (!m_galleryPlatform) {
            m_galleryPlatform = std::make_unique<TestEnvironment>();
            AppTheme::apply();
        }
        VirtualClock clock;
        const GalleryRegistry::Entry* entry = GalleryRegistry::instance().find(screen);
        QVERIFY(entry);
        const QWidgetList before = QApplication::topLevelWidgets();
        const std::unique_ptr<QWidget> widget(entry->create());
        widget->resize(entry->size);
        widget->show();
        clock.advance(3000);
        QStringList joined;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (before.contains(window) && window != widget.get())
                continue;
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
        }
        QVERIFY2(joined.isEmpty(), qPrintable(joined.join(QStringLiteral("; "))));
    }
};

TALVIO_TEST_MAIN(TestLineBreaks)
#include "tst_line_breaks.moc"
