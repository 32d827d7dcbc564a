#pragma once

#include "app/features/chat/chat_home_style.h"
#include "app/features/chat/chat_message_renderer_widget.h"
#include "packages/core/clock/clock.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QRegion>

#include <functional>
#include <memory>

class ChatHomeState;
class QScrollBar;
class TalvioLogoWidget;
class TextPainter;

// The companion chat's message list, painted row by row (never a widget per message): a header
// above each run of companion messages (logo, "Talvio", and on the latest one the speaker
// control), then the bubble: the user's on the right in the brand gradient with its time, the
// companion's on the left in white, with the reply as its renderer shows it, the processing and
// failed states and the retry button. Only rows in view are painted; a row is measured again only
// when what it shows changed.
class ChatMessageListView : public QAbstractScrollArea {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(int)> retry;
        std::function<void(int)> longPress;
        std::function<void()> logoTap;
        std::function<void()> speakerTap;
        // A tap on the list that no control took.
        std::function<void()> tapped;
    };

    static constexpr qint64 kLongPressMs = 500;
    static constexpr qint64 kPopInMs = 600;
    static constexpr qint64 kHideMs = 300;
    static constexpr qint64 kResizeMs = 400;
    static constexpr qint64 kRevealFadeMs = 600;
    static constexpr qint64 kProgressiveFadeMs = 800;
    static constexpr qint64 kProgressiveOpenMs = 400;
    static constexpr auto kTroubleLoading = "We had trouble loading that response.";

    ChatMessageListView(ChatHomeState* state, Actions actions, QWidget* parent = nullptr);
    ~ChatMessageListView() override;

    // The state's messages changed.
    void refresh();
    // The reply at index grew; it follows the newest text only while the list is at the bottom.
    void updateMessage(int index);
    // The same, coalesced: several tokens before the next turn of the event loop cost one update.
    void scheduleUpdate(int index);
    void scrollToEnd();
    bool isAtBottom() const;

    // What a row shows, for the screen and its tests.
    int rowCount() const { return static_cast<int>(m_rows.size()); }
    bool hasHeader(int index) const;
    bool isLatestCompanion(int index) const;
    // Viewport coordinates.
    QRectF bubbleRect(int index) const;
    QRectF retryRect(int index) const;
    QRectF speakerRect() const;
    QRectF logoRect(int index) const;
    // The tooltip of the control at a viewport point ("Retry"); empty elsewhere.
    QString toolTipAt(const QPointF& viewportPoint) const;
    QString timeLabel(int index) const;
    ChatMessageRendererWidget::View replyView(int index) const;
    QStringList shownBlocks(int index) const;
    // The animated logo over the latest companion message's header (hidden when there is none).
    TalvioLogoWidget* liveLogo() const { return m_liveLogo; }
    // The height row index takes now, while a change of its size animates.
    double shownHeight(int index) const;
    double contentHeight() const { return m_contentHeight; }
    // What the next animation frame paints again (empty: nothing moves).
    const QRegion& animatedRegion() const { return m_animated; }

    // "hh:mm a", lower case, in local time; a value above 10^12 is milliseconds.
    static QString timeLabelFor(double timestamp);
    static bool isUser(const ChatDisplayMessagesResponse& message);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    enum class Kind { user, reply, processing, failed, empty };

    struct Row {
        QString signature;
        double top = 0.0;
        double height = 0.0;
        bool header = false;
        bool latest = false;
        bool hidden = false;
        Kind kind = Kind::empty;
        ChatMessageRendererWidget::Content content;
        // Relative to the row's top.
        QRectF bubble;
        QList<std::shared_ptr<TextPainter>> blocks;
        QList<QPointF> blockOrigins;
        QRectF image;
        QString imagePath;
        QString time;
        QRectF timeRect;
        QRectF retry;
        QRectF status;
    };

    void relayout();
    Row measure(int index, const ChatDisplayMessagesResponse& message, const QString& signature) const;
    QString signatureOf(int index, const ChatDisplayMessagesResponse& message,
        const ChatMessageRendererWidget::Content& content, bool header, bool latest) const;
    ChatMessageRendererWidget::Content contentOf(int index, const ChatDisplayMessagesResponse& message) const;
    void syncScrollBar();
    int rowAt(const QPointF& viewportPoint) const;
    double rowOffset(int index) const;
    void paintRow(QPainter& painter, int index, const Row& row, double top);
    void paintHeader(QPainter& painter, const Row& row, double top) const;
    void paintReply(QPainter& painter, int index, const Row& row, const QRectF& bubble) const;
    // The opacity of block of row index, fading in the first time it shows.
    double blockOpacity(int index, const Row& row, int block) const;
    // How far a progressive block has opened (0 to 1), and the height still closed above block.
    double blockOpened(int index, const Row& row, int block, qint64 now) const;
    double closedHeight(int index, const Row& row, int blocks, qint64 now) const;
    static QString blockKey(int index, const Row& row, int block);
    void placeLiveLogo();
    void paintUser(QPainter& painter, const Row& row, const QRectF& bubble);
    QPixmap imageFor(const QString& path, const QSizeF& size);
    void keepAnimating();
    void flushUpdates();

    ChatHomeState* m_state;
    Actions m_actions;
    ChatHomeStyle m_style;
    QList<Row> m_rows;
    double m_contentHeight = 0.0;
    int m_latestCompanion = -1;
    // When each row first showed (its pop-in), and when each hidden row began to fade.
    QHash<int, qint64> m_shownAt;
    QHash<int, qint64> m_hiddenAt;
    // A row whose size changes (not the last one) grows or shrinks from its former bubble.
    struct Resize {
        QRectF fromBubble;
        double fromHeight = 0.0;
        qint64 startedAt = 0;
    };
    QHash<int, Resize> m_resizes;
    // When each revealed sentence first showed, keyed "reveal_<row>_<n>" or "sentence_<row>_<n>".
    mutable QHash<QString, qint64> m_blockShownAt;
    mutable bool m_fading = false;
    // A progressive block is still opening: rows below move every frame.
    bool m_opening = false;
    TalvioLogoWidget* m_liveLogo = nullptr;
    QScrollBar* m_thumb = nullptr;
    // What the last paint found moving, painted again on the next frame.
    QRegion m_animated;
    QHash<QString, QPixmap> m_images;
    QList<int> m_grown;
    Clock::TimerId m_frame = 0;
    Clock::TimerId m_longPress = 0;
    int m_pressedRow = -1;
    bool m_longPressed = false;
    QPointF m_pressAt;
};
