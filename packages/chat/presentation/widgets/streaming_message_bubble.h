#pragma once

#include "packages/chat/presentation/widgets/bubble_box.h"

class BubbleText;
class QWidget;

// The companion's reply while it streams: the text so far, or a small ring and "Talvio is
// thinking..." while no text has come.
class StreamingMessageBubble : public BubbleRow {
    Q_OBJECT
public:
    explicit StreamingMessageBubble(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;
    bool isThinking() const;

private:
    BubbleText* m_text;
    QWidget* m_thinking;
};
