#include "packages/chat/presentation/widgets/bubble_text.h"

#include <QScrollBar>
#include <QTextDocument>
#include <QWheelEvent>

#include <cmath>
#include <memory>

BubbleText::BubbleText(const QString& text, QWidget* parent)
    : QTextEdit(parent)
{
    setReadOnly(true);
    setAcceptRichText(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    // As a selectable label: a click gives it the keyboard for copying, Tab passes it by.
    setFocusPolicy(Qt::ClickFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document()->setDocumentMargin(0);
    // The bubble's fill shows through.
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::transparent);
    setPalette(colours);
    viewport()->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setText(text);
}

void BubbleText::setText(const QString& text)
{
    if (text == toPlainText())
        return;
    setPlainText(text);
    updateGeometry();
}

QSizeF BubbleText::textSize(double width) const
{
    // Measured in the font the style sheet gives, as drawn.
    const_cast<BubbleText*>(this)->ensurePolished();
    const std::unique_ptr<QTextDocument> measured(document()->clone());
    measured->setDefaultFont(font());
    QTextOption option = measured->defaultTextOption();
    option.setWrapMode(width < 0 ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    measured->setDefaultTextOption(option);
    measured->setTextWidth(width);
    return { measured->idealWidth(), measured->size().height() };
}

int BubbleText::heightForWidth(int width) const
{
    return static_cast<int>(std::ceil(textSize(std::max(1, width)).height()));
}

QSize BubbleText::sizeHint() const
{
    const QSizeF natural = textSize(-1);
    // The longest line, and a pixel for the caret the layout keeps room for at a line's end.
    const int width = static_cast<int>(std::ceil(natural.width())) + 1;
    return { width, heightForWidth(width) };
}

QSize BubbleText::minimumSizeHint() const
{
    // Any width: the text wraps into it.
    return { 1, heightForWidth(sizeHint().width()) };
}

void BubbleText::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    // Another width wraps the text anew, to another height.
    if (height() != heightForWidth(width()))
        updateGeometry();
    verticalScrollBar()->setValue(0);
}

void BubbleText::wheelEvent(QWheelEvent* event)
{
    // The list scrolls, not the bubble.
    event->ignore();
}
