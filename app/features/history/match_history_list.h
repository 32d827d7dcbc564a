#pragma once

#include "app/features/history/history_style.h"
#include "app/models/match_history_item.h"

#include <QHash>
#include <QImage>
#include <QWidget>

class MatchHistoryController;

// The rows of the match history, painted as glass cards: avatar, name, time talked and last
// meeting, the "3x" chip and the friendship badge. A blocked partner's row takes no tap.
class MatchHistoryList : public QWidget {
    Q_OBJECT
public:
    MatchHistoryList(const MatchHistoryController* controller, QWidget* parent = nullptr);

    void setItems(QList<MatchHistoryItem> items);
    const QList<MatchHistoryItem>& items() const { return m_items; }
    QRect rowRect(int index) const;
    // The badge's text for a row ("" for none).
    QString badgeText(int index) const;
    QString nameText(int index) const;
    QString metaText(int index) const;

    QSize sizeHint() const override;
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }

signals:
    void rowTapped(const MatchHistoryItem& item);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void paintRow(QPainter& painter, int index, const QRect& row);
    void loadAvatars();

    const MatchHistoryController* m_controller;
    QList<MatchHistoryItem> m_items;
    QHash<QString, QImage> m_avatars;
    HistoryStyle m_style;
};
