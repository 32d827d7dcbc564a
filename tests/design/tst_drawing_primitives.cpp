/*
 * Paints shadows, blurs, text, icons and overlays into small in-memory images or real widgets,
 * then reads pixels, sizes and child order back. The expected values come from the geometry of the
 * test, such as a point's distance from an edge, or from a second way to reach the same picture.
 * Tests share only the fonts loaded at the start; each builds its own images and widgets. The
 * shadow and line-feed tests run once for each row of their data functions.
 */
#include "app/core/design/app_fonts.h"
#include "app/core/design/styled_text.h"
#include "app/core/design/typography.h"
#include "app/features/call/in_call/chat_bubble.h"
#include "packages/design_system/foundation/backdrop_blur.h"
#include "packages/design_system/foundation/box_shadow.h"
#include "packages/design_system/foundation/image_blur.h"
#include "packages/design_system/foundation/material_icons.h"
#include "packages/design_system/foundation/overlay_layer.h"
#include "packages/design_system/foundation/text_painter.h"
#include "tests/support/widget_test_helpers.h"

#include <QApplication>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <cmath>

class TestDrawingPrimitives : public QObject {
    Q_OBJECT
private slots:
    // QTest calls this once before the first test, so the fonts are there before text is measured
    // or icons are drawn.
    void initTestCase() { AppFonts::load(); }

    // A blurred edge keeps its total and spreads about as wide as a Gaussian of that sigma.
    void blurSpreadsLikeAGaussian()
    {
        QImage image(200, 1, QImage::Format_Alpha8);
        image.fill(0);
        for (int x = 100; x < 200; ++x)
            image.setPixel(x, 0, 255);
        QImage line(200, 20, QImage::Format_Alpha8);
        line.fill(0);
        QPainter p(&line);
        // The bar fills all 20 rows, so the middle row can keep its full 255 only if the blur does
        // not fade towards the image's top and bottom: those lie just one sigma away.
        p.fillRect(100, 0, 100, 20, Qt::black);
        p.end();
        ImageBlur::gaussian(line, 10);
        auto alphaAt = [&](int x) { return line.constScanLine(10)[x]; };
        // Half-way at the edge; about 16 % one sigma out and 84 % one sigma in.
        QVERIFY(std::abs(alphaAt(100) - 128) < 10);
        // One sigma is 10 pixels here: 0.16 × 255 is about 41 at x = 90, and 0.84 × 255 about 214
        // at x = 110.
        QVERIFY(std::abs(alphaAt(90) - 0.16 * 255) < 12);
        QVERIFY(std::abs(alphaAt(110) - 0.84 * 255) < 12);
        // Six sigmas outside the edge and seven inside it, the blur must have died out entirely,
        // so these two are compared exactly.
        QCOMPARE(alphaAt(40), uchar(0));
        QCOMPARE(alphaAt(170), uchar(255));
    }

    // A shadow falls where its offset sends it, soft at its edge and absent far away.
    void boxShadowPaintsOutsideTheBox()
    {
        QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        BoxShadow::paint(p, QRectF(50, 50, 100, 100), 16, { BoxShadow { Qt::black, QPointF(0, 10), 10, 0 } });
        p.end();
        // The shadow is painted under the box too, not cut out to its outline.
        QCOMPARE(qAlpha(image.pixel(100, 100)), 255);
        // The offset moves the shadow's box to y = 60 to 160. Row 162 is 2 pixels past its lower
        // edge and so partly covered, while row 42 is 18 pixels above its upper edge and must be
        // fainter.
        QVERIFY(qAlpha(image.pixel(100, 162)) > 0);
        QVERIFY(qAlpha(image.pixel(100, 162)) < 255);
        QVERIFY(qAlpha(image.pixel(100, 162)) > qAlpha(image.pixel(100, 42)));
        QCOMPARE(qAlpha(image.pixel(100, 5)), 0);
        const QRectF extent
            = BoxShadow::extent(QRectF(50, 50, 100, 100), { BoxShadow { Qt::black, QPointF(0, 10), 10, 0 } });
        // The extent has to hold both the box and its shifted shadow: 100 high plus the offset of
        // 10 gives 110.
        QVERIFY(extent.contains(QRectF(50, 50, 100, 110)));
    }

    // A long box's shadow (a reply thousands of points high) is stretched from a small blurred
    // one: it matches the shadow blurred whole, corners and sides, within a level or two.
    void aLongShadowMatchesOneBlurredWhole_data()
    {
        QTest::addColumn<QSizeF>("box");
        QTest::newRow("tall") << QSizeF(120, 900);
        QTest::newRow("wide") << QSizeF(700, 60);
        QTest::newRow("both") << QSizeF(400, 500);
    }

    void aLongShadowMatchesOneBlurredWhole()
    {
        QFETCH(QSizeF, box);
        const BoxShadow shadow { QColor(20, 40, 60, 90), QPointF(0, 4), 12, 0 };
        const double radius = 18;
        const QRectF rect(40, 40, box.width(), box.height());
        // Leaves 40 pixels around the box on each side, room for the blur to run out; the offset
        // of 4 takes a little of that at the bottom.
        const QSize canvas(int(box.width()) + 80, int(box.height()) + 80);
        QImage stretched(canvas, QImage::Format_ARGB32_Premultiplied);
        stretched.fill(Qt::transparent);
        QPainter p(&stretched);
        BoxShadow::paint(p, rect, radius, { shadow });
        p.end();

        // The same shadow blurred in one piece.
        QImage mask(canvas, QImage::Format_Alpha8);
        mask.fill(0);
        QPainter m(&mask);
        m.setRenderHint(QPainter::Antialiasing);
        m.setPen(Qt::NoPen);
        // The mask is drawn opaque and holds coverage alone; the shadow's own alpha is applied
        // after the blur, when the two are compared.
        m.setBrush(Qt::black);
        m.drawRoundedRect(rect.translated(shadow.offset), radius, radius);
        m.end();
        ImageBlur::gaussian(mask, shadow.blurSigma());
        int worst = 0;
        for (int y = 0; y < canvas.height(); ++y) {
            for (int x = 0; x < canvas.width(); ++x) {
                // Full coverage gives 255 × 90 / 255 = 90, the shadow's own alpha. Only alpha is
                // compared, as the mask carries no colour.
                const int expected = qRound(mask.constScanLine(y)[x] * shadow.color.alphaF());
                worst = std::max(worst, std::abs(qAlpha(stretched.pixel(x, y)) - expected));
            }
        }
        QVERIFY2(worst <= 2, qPrintable(QString::number(worst)));
    }

    // What lies behind a widget: the window, siblings below it, never the widget nor what is above.
    void grabBehindTakesOnlyWhatIsBelow()
    {
        QWidget window;
        window.resize(100, 100);
        window.setAutoFillBackground(true);
        window.setPalette(QPalette(Qt::red));
        // Siblings stack in the order they are created, so this one lies under the target and the
        // one created last lies over it.
        auto* below = new QWidget(&window);
        below->setGeometry(0, 0, 50, 100);
        below->setAutoFillBackground(true);
        below->setPalette(QPalette(Qt::green));
        auto* target = new QWidget(&window);
        target->setGeometry(25, 25, 50, 50);
        target->setAutoFillBackground(true);
        target->setPalette(QPalette(Qt::white));
        auto* above = new QWidget(&window);
        above->setGeometry(60, 60, 40, 40);
        above->setAutoFillBackground(true);
        above->setPalette(QPalette(Qt::blue));
        window.show();
        const QImage behind = BackdropBlur::grabBehind(target, target->rect());
        QCOMPARE(behind.size(), QSize(50, 50));
        // Points are in the target's coordinates, which start at (25, 25) in the window. (5, 5) is
        // (30, 30), on the green sibling; (45, 5) is (70, 30), past its right edge at 50, where
        // the red window shows.
        QCOMPARE(behind.pixelColor(5, 5), QColor(Qt::green));
        QCOMPARE(behind.pixelColor(45, 5), QColor(Qt::red));
        // This is (70, 70) in the window, inside the blue sibling. Red proves that the sibling
        // above was left out, and the white target too.
        QCOMPARE(behind.pixelColor(45, 45), QColor(Qt::red));
    }

    void styledTextCutsAfterMaxLines()
    {
        StyledText text(QStringLiteral("word ").repeated(60), AppTypography::body());
        text.setMaxLines(2);
        text.resize(200, text.heightForWidth(200));
        // Two lines of 15 at a line height of 1.5 make 2 × 22.5 = 45.
        QCOMPARE(text.height(), static_cast<int>(std::ceil(2 * 15 * 1.5)));
        QVERIFY(text.isElided());
        TextPainter painter(QStringLiteral("word ").repeated(60), AppTypography::body(), 2);
        painter.layout(200);
        QCOMPARE(painter.lineCount(), 2);
        // U+2026 is the ellipsis that marks the cut.
        QVERIFY(painter.visibleText().endsWith(QChar(0x2026)));
        TextPainter shortText(QStringLiteral("Short"), AppTypography::body(), 2);
        shortText.layout(200);
        QVERIFY(!shortText.didExceedMaxLines());
        QCOMPARE(shortText.visibleText(), QStringLiteral("Short"));
        // The painter keeps the fraction of a line's height; whole pixels are the caller's
        // concern.
        QCOMPARE(shortText.size().height(), 22.5);
    }

    // A line feed in a label's text breaks the line there: the text takes one line more than
    // with a space in its place, at a width where either would fit on one line, and draws ink on
    // that line.
    void labelsBreakTheirLinesAtLineFeeds_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("extraLines");
        QTest::newRow("the results card's thanks") << "styled"
                                                   << "Thank you for showing up\nfor that conversation." << 1;
        QTest::newRow("the code page's number") << "styled"
                                                << "Enter the 6-digit code sent to\n+12025550143" << 1;
        QTest::newRow("a label on one line") << "one line"
                                             << "Emotional Support\n& Prayer" << 1;
        // Two feeds in a row leave an empty line between the paragraphs, which must take its full
        // height: two lines more, not one.
        QTest::newRow("a paragraph's gap") << "styled"
                                           << "Block Maya?\n\nYou will no longer be matched with this person." << 2;
        QTest::newRow("a button's label") << "painter"
                                          << "Your match paid for you!\n2 min grace period applies" << 1;
        QTest::newRow("an in-call chat message") << "chat bubble"
                                                 << "See you\nat noon" << 1;
    }
    void labelsBreakTheirLinesAtLineFeeds()
    {
        QFETCH(QString, label);
        QFETCH(QString, text);
        QFETCH(int, extraLines);
        constexpr int kWide = 1000;
        const TextStyle style = AppTypography::body();
        // Works on a copy, because replace changes the string it is called on and the text with
        // its feeds is measured next.
        const QString joined = QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
        const auto heightOf = [&](const QString& shown) -> int {
            if (label == QLatin1String("styled"))
                return StyledText(shown, style).heightForWidth(kWide);
            if (label == QLatin1String("one line")) {
                StyledText oneLine(shown, style);
                // Without wrapping the height is read from the size hint, so the feed alone can
                // break the line.
                oneLine.setWordWrap(false);
                return oneLine.sizeHint().height();
            }
            if (label == QLatin1String("painter")) {
                TextPainter painter(shown, style);
                painter.layout(kWide);
                return static_cast<int>(painter.size().height());
            }
            return ChatBubble(
                { .sender = QStringLiteral("Maya"), .text = shown, .timestamp = QStringLiteral("01:15") }, false, false)
                .heightForWidth(kWide);
        };
        const int one = heightOf(joined);
        const int broken = heightOf(text);
        QVERIFY2(broken > one, qPrintable(QStringLiteral("%1 against %2").arg(broken).arg(one)));
        // The bubble is not given this style, so its growth cannot be reckoned from the style's
        // line height; it need only be taller.
        if (label != QLatin1String("chat bubble")) {
            const int lineHeight = static_cast<int>(std::ceil(style.lineHeight()));
            // One pixel is allowed for rounding. With lines of 22.5 the painter's heights are cut
            // to 22 and 45, a growth of 23, equal to the rounded-up line; heights rounded up would
            // grow by 45 − 23 = 22.
            QVERIFY(std::abs(broken - one - extraLines * lineHeight) <= 1);
        }
        if (label == QLatin1String("styled")) {
            // The last line is drawn, below the first.
            StyledText shown(text, style);
            shown.resize(kWide, broken);
            QImage image(shown.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            // Asks for the children only, without the window background, so whatever is not
            // transparent in the image was drawn by the label.
            shown.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            int inkRows = 0;
            // The bottom strip, as high as the one-line text, is where the last line falls.
            for (int y = broken - one; y < broken; ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    if (qAlpha(image.pixel(x, y)) > 0) {
                        ++inkRows;
                        break;
                    }
                }
            }
            QVERIFY(inkRows > 0);
        }
    }

    // Every icon draws something inside its square in its colour, and nothing outside.
    void iconsDrawInTheirSquare()
    {
        // Walks the enum by number, so its values must run from 0 without gaps, and an icon placed
        // after kLastMaterialIcon goes untested until that constant moves.
        for (int i = 0; i <= static_cast<int>(kLastMaterialIcon); ++i) {
            const auto icon = static_cast<MaterialIcon>(i);
            QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter p(&image);
            MaterialIcons::paint(p, QRectF(12, 12, 24, 24), icon, Qt::red);
            p.end();
            int inside = 0;
            int outside = 0;
            for (int y = 0; y < 48; ++y) {
                for (int x = 0; x < 48; ++x) {
                    if (qAlpha(image.pixel(x, y)) == 0)
                        continue;
                    (QRect(11, 11, 26, 26).contains(x, y) ? inside : outside) += 1;
                }
            }
            QVERIFY2(inside > 40, qPrintable(MaterialIcons::name(icon)));
            QVERIFY2(outside == 0, qPrintable(MaterialIcons::name(icon)));
            QVERIFY(!MaterialIcons::name(icon).isEmpty());
        }
    }

    // The overlay covers its window, passes clicks through, and stays above later children.
    void overlayStaysOnTopAndLetsClicksThrough()
    {
        QWidget window;
        window.resize(200, 200);
        window.show();
        OverlayLayer* overlay = OverlayLayer::of(&window);
        QCOMPARE(OverlayLayer::of(&window), overlay);
        QCOMPARE(overlay->geometry(), window.rect());
        auto* button = new QPushButton(QStringLiteral("Tap"), &window);
        button->setGeometry(50, 50, 100, 40);
        // A child added to a window already on screen stays hidden until it is shown.
        button->show();
        QCoreApplication::processEvents();
        // The button was added after the overlay and would come last; the overlay must have gone
        // back to the end, which is the top of the stack.
        QCOMPARE(window.children().last(), overlay);
        int clicks = 0;
        connect(button, &QPushButton::clicked, this, [&] { ++clicks; });
        QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, QPoint(100, 70));
        // The point lies inside the button, and the lookup must find it although the overlay
        // covers the same spot.
        QCOMPARE(window.childAt(100, 70), button);
        window.resize(300, 250);
        QCOMPARE(overlay->size(), QSize(300, 250));
        auto* entry = new QWidget;
        overlay->insert(entry);
        // The entry is counted straight after insert and gone straight after remove, with no event
        // loop turn between.
        QCOMPARE(overlay->entries<QWidget>().size(), 1);
        OverlayLayer::remove(entry);
        QCOMPARE(overlay->entries<QWidget>().size(), 0);
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_MAIN(TestDrawingPrimitives)
#include "tst_drawing_primitives.moc"
