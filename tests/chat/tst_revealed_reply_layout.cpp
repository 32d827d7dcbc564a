/*
 * Checks how much work RevealedReplyLayout does as a reply is revealed sentence by sentence. Its
 * counter of layout passes shows which calls lay text out, and the rectangles returned by
 * setVisibleCount and setHighlightedWord show which area they ask to repaint. Sentences and width
 * have to be set before a count is shown, and heights are read from the layout itself, so the
 * tests depend on no font's exact measures. One test paints into an image and looks for ink.
 */
#include "app/features/chat/revealed_reply_layout.h"
#include "app/services/chat_text_rendering_service.h"
#include "tests/chat/reveal_test_text.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <QtMath>

namespace {

RevealedReplyLayout::Style style()
{
    RevealedReplyLayout::Style style;
    // A size in pixels keeps the text from scaling with the screen's resolution.
    style.font.setPixelSize(17);
    return style;
}

} // namespace

class TestRevealedReplyLayout : public QObject {
    Q_OBJECT

private slots:
    void revealingASentenceLaysOutOnlyThatSentence()
    {
        RevealedReplyLayout layout(style());
        layout.setSentences(elevenWordSentences(6));
        layout.setWidth(300);
        // Setting the sentences and the width costs nothing yet; a block is laid out when it is
        // first shown.
        QCOMPARE(layout.layoutPasses(), 0);

        const QRectF first = layout.setVisibleCount(1);
        QCOMPARE(layout.layoutPasses(), 1);
        QCOMPARE(first.top(), 0.0);
        const qreal oneSentence = layout.height();
        QVERIFY(oneSentence > 0);

        const QRectF second = layout.setVisibleCount(2);
        QCOMPARE(layout.layoutPasses(), 2);
        // Only the new block is repainted: it starts below the first, past the spacing.
        QCOMPARE(second.top(), oneSentence + style().blockSpacing);
        QCOMPARE(second.bottom(), layout.height());

        // The same count again changes nothing, so there is nothing to repaint.
        QVERIFY(layout.setVisibleCount(2).isEmpty());
        layout.setVisibleCount(6);
        QCOMPARE(layout.layoutPasses(), 6);

        // Hiding and showing again reuses the blocks already laid out.
        const QRectF hidden = layout.setVisibleCount(3);
        // Sentences four to six disappear, and their area starts below the second block because
        // the third stays.
        QVERIFY(hidden.top() > second.bottom());
        layout.setVisibleCount(6);
        QCOMPARE(layout.layoutPasses(), 6);

        // A new width is the one change that lays out every shown block again.
        layout.setWidth(200);
        // Six passes so far, plus one for each of the six shown sentences.
        QCOMPARE(layout.layoutPasses(), 12);
    }

    void movingTheHighlightRepaintsTheTwoWords_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("expectedSentence"); // where the repainted area lies; -1: nothing

        QTest::newRow("first word") << -1 << 0 << 0;
        QTest::newRow("next word in the sentence") << 0 << 1 << 0;
        // Words are numbered through the whole reply, from 0. With eleven words a sentence, 10
        // ends the first and 11 starts the second.
        QTest::newRow("first word of the next sentence") << 10 << 11 << -2; // spans both sentences
        // Two sentences are shown, which is words 0 to 21. Word 40 exists, but in the hidden
        // fourth sentence.
        QTest::newRow("a word not yet shown") << -1 << 40 << -1;
        QTest::newRow("past the last word") << -1 << 500 << -1;
    }

    void movingTheHighlightRepaintsTheTwoWords()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, expectedSentence);

        RevealedReplyLayout layout(style());
        layout.setSentences(elevenWordSentences(4));
        layout.setWidth(400);
        layout.setVisibleCount(1);
        const qreal firstHeight = layout.height();
        layout.setVisibleCount(2);
        // The old highlight is set before the passes are counted, and -1 stands for no highlight.
        layout.setHighlightedWord(from);
        const int passes = layout.layoutPasses();

        const QRectF dirty = layout.setHighlightedWord(to);
        QCOMPARE(layout.layoutPasses(), passes);
        if (expectedSentence == -1) {
            QVERIFY(dirty.isEmpty());
            return;
        }
        QVERIFY(!dirty.isEmpty());
        // Less than the full width, so whole lines are not repainted for a moved word.
        QVERIFY(dirty.width() < 400);
        if (expectedSentence == 0)
            QVERIFY(dirty.bottom() <= firstHeight);
        else
            QVERIFY(dirty.top() < firstHeight && dirty.bottom() > firstHeight);
    }

    void paintsOnlyWhatIsShown()
    {
        RevealedReplyLayout layout(style());
        layout.setSentences(elevenWordSentences(3));
        layout.setWidth(300);
        layout.setVisibleCount(1);
        layout.setHighlightedWord(0);
        const int shownHeight = qCeil(layout.height());

        QImage image(300, 600, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        // The area to paint is the whole image, so hidden sentences must be missing because they
        // are not shown, not because they were clipped.
        layout.paint(painter, QRectF(0, 0, 300, 600));
        painter.end();

        auto inked = [&](int top, int bottom) {
            for (int y = top; y < bottom; ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (image.pixel(x, y) != qRgb(255, 255, 255))
                        return true;
            return false;
        };
        // Ink in the shown part comes first, as an empty image would pass the next check by
        // itself.
        QVERIFY(inked(0, shownHeight));
        QVERIFY(!inked(shownHeight + 1, image.height()));
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_MAIN(TestRevealedReplyLayout)
#include "tst_revealed_reply_layout.moc"
