#pragma once

#include "app/features/call/in_call/chat_feature.h"

#include <QStringList>
#include <QWidget>

// One chat record as a bubble: the sender's name, the text and the time stamp. The local user's
// are magenta on the right, the partner's grey on the left. In the overlay (compact) the text
// stops after two lines; in the history sheet it is whole and the author's corner is sharper.
class ChatBubble : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFreeSide = 60;

    ChatBubble(ChatFeature::Record record, bool isMe, bool compact, QWidget* parent = nullptr);

    // Whether a record is the local user's: its sender is the local name or the
    // native room's persona of the local user.
    static bool isLocal(const QString& sender, const QString& localName);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Layout {
        QRectF bubble;
        QRectF name;
        QRectF text;
        QRectF time;
        QStringList lines;
    };
    Layout layoutFor(int width) const;

    ChatFeature::Record m_record;
    bool m_isMe;
    bool m_compact;
};
