#pragma once

#include "packages/design_system/foundation/text_style.h"

#include <QSizeF>
#include <QString>
#include <QTextLayout>

#include <memory>

class QPainter;

// Lays out text in a style: wrapped at a width, with each line the style's line height, cut
// after maxLines with an ellipsis. Used by widgets that paint their own text.
class TextPainter {
public:
    TextPainter(QString text, TextStyle style, int maxLines = 0, Qt::Alignment alignment = Qt::AlignLeft);
    ~TextPainter();

    // Lays the text out within maxWidth (no wrapping when maxWidth is negative).
    void layout(double maxWidth = -1.0);
    // The size taken: the widest line by the lines' total height.
    QSizeF size() const { return m_size; }
    int lineCount() const;
    bool didExceedMaxLines() const { return m_exceeded; }
    // The text as shown (ending with the ellipsis when it was cut).
    QString visibleText() const;

    // Paints at topLeft; lines align within the width that was laid out.
    void paint(QPainter& painter, const QPointF& topLeft) const;

    // The text as QTextLayout must be given it: each line feed becomes the line separator, the
    // only forced break it knows (a "\n" would show as nothing, its lines run together). The
    // length and every position stay as they were.
    static QString withLineBreaks(QString text);

private:
    QString m_text;
    TextStyle m_style;
    int m_maxLines;
    Qt::Alignment m_alignment;
    double m_width = 0.0;
    std::unique_ptr<QTextLayout> m_layout;
    QString m_elidedLast; // the last line when it was cut
    QSizeF m_size;
    bool m_exceeded = false;
};
