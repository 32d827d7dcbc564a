#pragma once

#include "app/features/social/inbox/compose_recipients.h"
#include "app/features/social/inbox/dm_inbox_style.h"

#include <QAbstractScrollArea>
#include <QSet>

class ViewPictures;

// The compose picker's list, painted: per person the avatar, the name and a round mark, filled
// with a check when selected. A tap on a row asks to toggle it. With no rows, the empty text.
class ComposeRecipientListView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit ComposeRecipientListView(QWidget* parent = nullptr);

    void setRows(QList<ComposeRecipient> rows, QSet<QString> selected, QString emptyText);
    const QList<ComposeRecipient>& rows() const { return m_rows; }
    QString emptyText() const { return m_emptyText; }
    // In the viewport's coordinates, as scrolled now.
    QRect rowRect(int index) const;

signals:
    void toggled(const QString& id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateScrollRange();

    DmInboxStyle m_style;
    QList<ComposeRecipient> m_rows;
    QSet<QString> m_selected;
    QString m_emptyText;
    ViewPictures* m_pictures;
};
