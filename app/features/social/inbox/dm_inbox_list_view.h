#pragma once

#include <QListView>
#include <QStyledItemDelegate>

#include <functional>

class DmInboxListModel;
class PullToRefresh;
class ViewPictures;

// Paints one inbox row: the avatar, the title with its muted and group marks, the preview, the
// time and the unread badge (or a contact's dot), on the highlight's tint when highlighted.
class DmInboxRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit DmInboxRowDelegate(DmInboxListModel* model, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    DmInboxListModel* m_model;
    // The avatars' photos; the view to repaint is the one painted on.
    ViewPictures* m_pictures;
};

// The inbox list: rows, or the empty view's icon and texts when there are none. It takes a pull
// to refresh, also over the empty view. Keys go first to the handler the screen gives.
class DmInboxListView : public QListView {
    Q_OBJECT
public:
    static constexpr qint64 kLongPressMs = 500;

    explicit DmInboxListView(DmInboxListModel* model, QWidget* parent = nullptr);

    // Shown when the list has no rows; an empty title shows nothing.
    void setEmptyTexts(const QString& title, const QString& line);
    QString emptyTitle() const { return m_emptyTitle; }
    QString emptyLine() const { return m_emptyLine; }
    PullToRefresh* pullToRefresh() const { return m_pull; }
    // Given the key; true when it handled it.
    void setKeyHandler(std::function<bool(int key)> handler) { m_keyHandler = std::move(handler); }

signals:
    void rowActivated(int row);
    // A long press or a right click on a row.
    void rowMenuRequested(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    DmInboxListModel* m_model;
    PullToRefresh* m_pull;
    QString m_emptyTitle;
    QString m_emptyLine;
    std::function<bool(int)> m_keyHandler;
    // The long press under way: its timer, where it began, and whether it fired (then the
    // release is no tap).
    quint64 m_longPress = 0;
    QPoint m_pressAt;
    bool m_longPressed = false;
};
