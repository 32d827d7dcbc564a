#pragma once

#include "packages/design_system/foundation/text_style.h"

#include <QWidget>

// A label in a text style: line height, letter spacing, wrapping, and at most maxLines lines
// with an ellipsis, which QLabel cannot do.
class StyledText : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
public:
    explicit StyledText(const QString& text, const TextStyle& style, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    const TextStyle& style() const { return m_style; }
    void setStyle(const TextStyle& style);
    // 0 is no limit.
    void setMaxLines(int maxLines);
    int maxLines() const { return m_maxLines; }
    void setAlignment(Qt::Alignment alignment);
    // Off: not wrapped at the width; a line only ends where the text breaks it.
    void setWordWrap(bool wrap);

    // Whether the text as laid out at the current width had to be cut.
    bool isElided() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_wordWrap; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void changed();

    QString m_text;
    TextStyle m_style;
    int m_maxLines = 0;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool m_wordWrap = true;
};
