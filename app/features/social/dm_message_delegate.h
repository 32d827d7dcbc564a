#pragma once

#include "app/features/social/dm_chat_style.h"
#include "app/features/social/dm_glyphs.h"
#include "app/features/social/dm_message_model.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QStyledItemDelegate>

#include <functional>

class ViewPictures;

// Where each part of one row goes, for painting, measuring and hit-testing alike.
struct DmRowLayout {
    // media: a voice note or a picture, drawn by a widget of its own over bubbleRect.
    enum class Kind { text, callEvent, partyInvite, partyDisbanded, clipRequest, clipStatus, media };
    Kind kind = Kind::text;
    int height = 0;
    QRect timeRect;
    QRect avatarRect;
    QRect bubbleRect; // the bubble or the card
    QRect textRect;
    QRect editedRect;
    // Inside an own text still sending, under its text: the small progress ring.
    QRect progressRect;
    // Under an own text whose send failed: its retry control.
    QRect statusRect;
    QList<QPair<QRect, QString>> chips; // with their emoji
    QRect thumbnailRect;
    QRect captionRect;
    QRect footerRect; // a note or a progress ring in place of the buttons
    QRect primaryButton; // "Accept", "Approve"
    QRect secondaryButton; // "Decline"
};

// Draws a conversation's rows, each from its message alone: text bubbles with their time labels,
// avatars, edit marks and reaction chips, and the event cards. Taps on chips and card buttons,
// and a long press (or the context click) on a bubble, come out as actions.
class DmMessageDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum class Action { toggleReaction, openMenu, acceptParty, declineParty, approveClip, declineClip, retrySend };
    static constexpr auto kFailedText = "Not sent · Tap to retry";
    static constexpr qint64 kLongPressMs = 500;

    explicit DmMessageDelegate(QObject* parent = nullptr);

    void setStyle(const DmChatStyle& style);
    const DmChatStyle& style() const { return m_style; }
    void setContact(const QString& name, const QString& avatarUrl);
    // The size of a voice note's or picture's bubble where available is free; none draws the
    // message as a plain text row.
    using MediaSizer = std::function<std::optional<QSize>(const DMMessage& message, int available)>;
    void setMediaSizer(MediaSizer sizer) { m_mediaSizer = std::move(sizer); }
    // The row of messageId is measured again when next shown (its media bubble changed height).
    void forgetHeight(const QString& messageId) { m_heights.remove(messageId); }
    // Every row is measured again when next shown (another list is shown).
    void forgetHeights();
    // The moment time labels are read against; the app's clock when unset.
    void setNow(std::optional<QDateTime> now) { m_now = std::move(now); }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    DmRowLayout layout(const DmMessageModel& model, int row, const QRect& rect) const;

    // Measured on demand, a row's size hint is its height measured last (at another width or
    // before a change) or an estimate until measureRow() is called for it: a long conversation
    // then measures only the rows that are shown.
    void setMeasureOnDemand(bool onDemand) { m_measureOnDemand = onDemand; }
    // Measures the row at the width of the last layout if it is not measured yet; true when its
    // height differs from the size hint it had.
    bool measureRow(const DmMessageModel& model, int row) const;

signals:
    void actionTriggered(const QString& messageId, DmMessageDelegate::Action action, const QString& argument);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
        const QModelIndex& index) override;

private:
    struct Cached {
        int width = 0;
        quint64 revision = 0;
        bool showTime = false;
        bool showAvatar = false;
        int height = 0;
    };

    struct TextSize {
        QString text;
        int maxText = -1;
        int width = 0;
        int height = 0;
    };

    // What a row not measured yet stands for: about a one-line bubble.
    static constexpr int kEstimatedHeight = 56;

    bool isCurrent(const Cached& cached, const DmMessageModel::Row& row) const;
    int measure(const DmMessageModel& model, int rowIndex, const DmMessageModel::Row& row) const;
    QDateTime now() const;
    int textHeight(const TextStyle& style, const QString& text, int width, int maxLines = 0) const;
    void paintTextBubble(
        QPainter& p, const DmMessageModel& model, const DmMessageModel::Row& row, const DmRowLayout& l) const;
    // A card on a gradient with its icon and title; what follows is the caller's.
    void paintGradientCard(QPainter& p, const QRect& card, const QColor& from, const QColor& to, DmGlyph glyph,
        const QString& title) const;
    void paintCallEvent(QPainter& p, const DmMessageModel::Row& row, const DmRowLayout& l) const;
    void paintPartyInvite(
        QPainter& p, const DmMessageModel& model, const DmMessageModel::Row& row, const DmRowLayout& l) const;
    void paintPartyDisbanded(QPainter& p, const DmRowLayout& l) const;
    void paintClipRequest(
        QPainter& p, const DmMessageModel& model, const DmMessageModel::Row& row, const DmRowLayout& l) const;
    void paintClipStatus(QPainter& p, const DmMessageModel::Row& row, const DmRowLayout& l) const;
    // The other side's avatar: their photo once it is here, their initial until then.
    void paintAvatar(QPainter& p, const QRect& rect) const;
    void paintTimeLabel(QPainter& p, const DmMessageModel::Row& row, const QRect& rect, const TextStyle& style) const;
    void paintButton(QPainter& p, const QRect& rect, const QString& label, bool filled, const QColor& ink) const;

    DmChatStyle m_style;
    QString m_contactName;
    QString m_contactAvatar;
    // The avatar's photo and the clips' thumbnails; the view to repaint is the one painted on.
    ViewPictures* m_pictures;
    std::optional<QDateTime> m_now;
    MediaSizer m_mediaSizer;
    mutable QHash<QString, Cached> m_heights;
    // The width rows are laid out at.
    mutable int m_width = 400;
    bool m_measureOnDemand = false;
    mutable QHash<QString, TextSize> m_textSizes;
    QPersistentModelIndex m_pressedIndex;
    qint64 m_pressedAtMs = 0;
};
