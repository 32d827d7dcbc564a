#pragma once

#include "app/features/chat/chat_style.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QStringList>

#include <memory>

class QPainter;
class QTextLayout;

// A reply drawn as the sentences revealed so far, each its own block. Revealing one more sentence
// lays out only that block, and moving the highlighted word only reports the word's old and new
// boxes, so a view repaints what changed and nothing already shown is laid out again. Only a new
// width lays out every shown block again.
class RevealedReplyLayout {
public:
    struct Style {
        QFont font;
        QColor color = ChatStyle::standard().replyText;
        QColor highlightColor = ChatStyle::standard().spokenWordHighlight;
        qreal lineHeight = ChatStyle::standard().replyLineHeight;
        qreal blockSpacing = ChatStyle::standard().sentenceSpacing;
    };

    explicit RevealedReplyLayout(Style style);
    ~RevealedReplyLayout();

    // Starts over with a new reply; nothing is shown.
    void setSentences(const QStringList& sentences);
    // Returns the area to repaint.
    QRectF setWidth(qreal width);
    // Shows the first count sentences; returns the area to repaint.
    QRectF setVisibleCount(int count);
    // Highlights the word of that index in the whole reply (-1: none); returns the area to repaint.
    QRectF setHighlightedWord(int wordIndex);

    // Draws the shown blocks that meet clip, at origin.
    void paint(QPainter& painter, const QRectF& clip) const;

    int sentenceCount() const { return static_cast<int>(m_blocks.size()); }
    int visibleCount() const { return m_visibleCount; }
    qreal height() const;
    // How many blocks were laid out since the reply was set: what the updates cost.
    int layoutPasses() const { return m_layoutPasses; }

private:
    struct Block;

    void layOut(Block& block, qreal top);
    QRectF blockRect(const Block& block) const;
    QRectF wordRect(int wordIndex) const;

    Style m_style;
    qreal m_width = 0.0;
    std::vector<std::unique_ptr<Block>> m_blocks;
    // wordStart[k]: the index in the reply of the first word of sentence k.
    QList<int> m_wordStart;
    int m_visibleCount = 0;
    int m_highlightedWord = -1;
    int m_layoutPasses = 0;
};
