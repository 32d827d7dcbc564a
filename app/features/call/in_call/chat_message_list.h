#pragma once

#include <QScrollArea>

#include <optional>

class AnimationController;
class ChatFeature;
class QVBoxLayout;

// The chat's records as bubbles, then the partner's typing bubble and the own one while their
// flags are on; it glides to its end (300 ms, ease-out) when records arrive or typing starts.
// The overlay shows only the last records (lastCount); the history sheet shows them all.
class ChatMessageList : public QScrollArea {
    Q_OBJECT
public:
    static constexpr qint64 kScrollMs = 300;

    ChatMessageList(ChatFeature& chat, QString localName, bool compact, std::optional<int> lastCount, int spacing,
        QWidget* parent = nullptr);

    // Bubbles and typing rows shown now, oldest first.
    int rowCount() const;
    // The rows as they are now, at the list's width (the scroll area's own hint keeps what its
    // rows measured when they were first set), so a panel sized to it shows them whole.
    QSize sizeHint() const override;

signals:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void rebuild();
    void scrollToEnd();

    ChatFeature& m_chat;
    QString m_localName;
    bool m_compact;
    std::optional<int> m_lastCount;
    QWidget* m_body;
    QVBoxLayout* m_rows;
    AnimationController* m_scroll;
    int m_scrollFrom = 0;
};
