#pragma once

#include <QWidget>

class AnimationController;

// The "is typing" pill of the chat: three bouncing dots, magenta for the local user and grey for
// the partner; it fades and grows in (300 ms) when it first shows.
class TypingIndicator : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kAppearMs = 300;

    explicit TypingIndicator(bool isMe, QWidget* parent = nullptr);

    bool isMe() const { return m_isMe; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool m_isMe;
    bool m_appeared = false;
    AnimationController* m_appear;
    QWidget* m_dots;
};
