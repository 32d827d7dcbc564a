/*
 * Lays out a reply sentence by sentence and works out which area each change makes stale.
 * setSentences() only stores text and counts words; the text layout happens in layOut(), reached
 * from setVisibleCount() for newly shown blocks and from setWidth() for those already shown. The
 * top of each block follows from the bottom of the one before, so blocks are laid out in order.
 * wordRect() turns a word index for the whole reply into a box, which both the repaint areas and
 * paint() use.
 */
#include "app/features/chat/revealed_reply_layout.h"

#include "app/services/chat_text_rendering_service.h"
#include "packages/design_system/foundation/text_painter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>

// Held through a pointer because QTextLayout can't be copied or moved, which a growing vector
// would need. top and height hold good for the current width only while laidOut is true.
struct RevealedReplyLayout::Block {
    QString text;
    QTextLayout layout;
    bool laidOut = false;
    qreal top = 0.0;
    qreal height = 0.0;
};

RevealedReplyLayout::RevealedReplyLayout(Style style)
    : m_style(std::move(style))
{
}

// Defined here because destroying the unique_ptrs needs the complete Block type, which the header
// only declares.
RevealedReplyLayout::~RevealedReplyLayout() = default;

void RevealedReplyLayout::setSentences(const QStringList& sentences)
{
    m_blocks.clear();
    m_wordStart.clear();
    m_blocks.reserve(sentences.size());
    m_wordStart.reserve(sentences.size() + 1);
    int words = 0;
    for (const QString& sentence : sentences) {
        auto block = std::make_unique<Block>();
        block->text = sentence;
        m_blocks.push_back(std::move(block));
        m_wordStart.append(words);
        words += static_cast<int>(ChatTextRenderingService::splitIntoWords(sentence).size());
    }
    // One closing entry holds the total, so sentences of 3 and 2 words give {0, 3, 5}. wordRect()
    // takes its upper limit from it.
    m_wordStart.append(words);
    m_visibleCount = 0;
    m_highlightedWord = -1;
    m_layoutPasses = 0;
}

QRectF RevealedReplyLayout::setWidth(qreal width)
{
    if (width == m_width)
        return {};
    m_width = width;
    // Taken before the blocks are laid out again, while height() still gives the old height. If
    // the text gets shorter, the union still covers the rows it leaves.
    const QRectF before(0, 0, width, height());
    for (auto& block : m_blocks)
        block->laidOut = false;
    qreal top = 0.0;
    for (int k = 0; k < m_visibleCount; ++k) {
        layOut(*m_blocks[k], top);
        top += m_blocks[k]->height + m_style.blockSpacing;
    }
    return before.united(QRectF(0, 0, width, height()));
}

QRectF RevealedReplyLayout::setVisibleCount(int count)
{
    count = std::clamp(count, 0, sentenceCount());
    if (count == m_visibleCount)
        return {};
    QRectF dirty;
    if (count > m_visibleCount) {
        qreal top = m_visibleCount == 0
            ? 0.0
            : m_blocks[m_visibleCount - 1]->top + m_blocks[m_visibleCount - 1]->height + m_style.blockSpacing;
        for (int k = m_visibleCount; k < count; ++k) {
            Block& block = *m_blocks[k];
            // A block that was hidden keeps its layout, so showing it again costs nothing unless
            // the width or its top has changed.
            if (!block.laidOut || block.top != top)
                layOut(block, top);
            dirty = dirty.united(blockRect(block));
            top += block.height + m_style.blockSpacing;
        }
    } else {
        for (int k = count; k < m_visibleCount; ++k)
            dirty = dirty.united(blockRect(*m_blocks[k]));
    }
    m_visibleCount = count;
    return dirty;
}

QRectF RevealedReplyLayout::setHighlightedWord(int wordIndex)
{
    if (wordIndex == m_highlightedWord)
        return {};
    const QRectF before = wordRect(m_highlightedWord);
    m_highlightedWord = wordIndex;
    return before.united(wordRect(wordIndex));
}

qreal RevealedReplyLayout::height() const
{
    if (m_visibleCount == 0)
        return 0.0;
    const Block& last = *m_blocks[m_visibleCount - 1];
    return last.top + last.height;
}

void RevealedReplyLayout::layOut(Block& block, qreal top)
{
    ++m_layoutPasses;
    block.layout.setText(TextPainter::withLineBreaks(block.text));
    block.layout.setFont(m_style.font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    block.layout.setTextOption(option);
    const qreal lineHeight = QFontMetricsF(m_style.font).height() * m_style.lineHeight;
    qreal y = 0.0;
    block.layout.beginLayout();
    for (QTextLine line = block.layout.createLine(); line.isValid(); line = block.layout.createLine()) {
        line.setLineWidth(m_width);
        // The extra line height is shared above and below the text, as the design's line height.
        line.setPosition(QPointF(0, y + (lineHeight - line.height()) / 2));
        y += lineHeight;
    }
    block.layout.endLayout();
    // Line positions stay relative to the block. The layout's own position moves them down, which
    // is why paint() draws at (0, 0) while wordRect() has to add block.top.
    block.layout.setPosition(QPointF(0, top));
    block.top = top;
    block.height = y;
    block.laidOut = true;
}

QRectF RevealedReplyLayout::blockRect(const Block& block) const
{
    return QRectF(0, block.top, m_width, block.height);
}

QRectF RevealedReplyLayout::wordRect(int wordIndex) const
{
    if (wordIndex < 0 || m_blocks.empty() || wordIndex >= m_wordStart.constLast())
        return {};
    // upper_bound finds the first sentence that starts after the word, and the one before it holds
    // the word. With {0, 3, 5}, word 3 gives position 2, so k is 1. A sentence without words
    // shares its start with the next one and is passed over.
    const int k
        = static_cast<int>(std::upper_bound(m_wordStart.cbegin(), m_wordStart.cend(), wordIndex) - m_wordStart.cbegin())
        - 1;
    if (k >= m_visibleCount)
        return {};
    const Block& block = *m_blocks[k];
    auto matches = ChatTextRenderingService::wordTokenPattern().globalMatch(block.text);
    // n counts down the words to skip within the sentence; empty matches don't use it up. The
    // positions found in block.text are looked up in the layout, so TextPainter::withLineBreaks()
    // has to keep each character at its index.
    for (int n = wordIndex - m_wordStart.at(k); matches.hasNext();) {
        const QRegularExpressionMatch match = matches.next();
        if (match.capturedLength() == 0 || n-- > 0)
            continue;
        const int start = static_cast<int>(match.capturedStart());
        const int end = static_cast<int>(match.capturedEnd());
        const QTextLine line = block.layout.lineForTextPosition(start);
        if (!line.isValid())
            return {};
        const qreal x1 = line.cursorToX(start);
        // A word broken across lines is boxed only on its first line, up to the end of that line's
        // text.
        const qreal x2 = line.lineNumber() == block.layout.lineForTextPosition(end).lineNumber()
            ? line.cursorToX(end)
            : line.naturalTextWidth();
        return QRectF(x1, block.top + line.y(), x2 - x1, line.height()).adjusted(-2, 0, 2, 0);
    }
    return {};
}

void RevealedReplyLayout::paint(QPainter& painter, const QRectF& clip) const
{
    // Filled before the text is drawn, so the highlight lies behind the word.
    const QRectF highlight = wordRect(m_highlightedWord);
    if (!highlight.isEmpty() && highlight.intersects(clip))
        painter.fillRect(highlight, m_style.highlightColor);
    painter.setPen(m_style.color);
    // Blocks are in order from the top: find the first that reaches the clip and stop after it.
    const auto begin = m_blocks.cbegin();
    const auto end = begin + m_visibleCount;
    auto first = std::lower_bound(begin, end, clip.top(),
        [](const std::unique_ptr<Block>& block, qreal top) { return block->top + block->height < top; });
    for (auto it = first; it != end && (*it)->top <= clip.bottom(); ++it)
        (*it)->layout.draw(&painter, QPointF(0, 0), {}, clip);
}
