#pragma once

#include <QTextEdit>

class QTextDocument;

// The text in a chat bubble, plain and selectable: wrapped between words and, where a word is
// wider than the bubble (a link, a key), anywhere within it, so that every letter shows. It is as
// wide as its longest line, as tall as its lines at the width it is given, and never scrolls.
class BubbleText : public QTextEdit {
    Q_OBJECT
public:
    explicit BubbleText(const QString& text = {}, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return toPlainText(); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // The size the text takes laid out within width (no wrapping when it is negative).
    QSizeF textSize(double width) const;
};
