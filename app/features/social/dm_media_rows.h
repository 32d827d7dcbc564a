#pragma once

#include "app/features/social/media/dm_media_style.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <optional>

class DMMessage;
class DmMessageDelegate;
class DmMessageListView;
class DmMessageModel;
class QModelIndex;
class QWidget;

// Gives the conversation's list its voice-note and picture rows: the size of each bubble for the
// delegate, and the bubble widget itself once the row comes into view (kept while the list lives,
// so a note's unfolded transcript stays unfolded).
class DmMediaRows : public QObject {
    Q_OBJECT
public:
    DmMediaRows(DmMessageListView* list, DmMessageDelegate* delegate);

    // The bubble of messageId, once its row has been shown.
    QWidget* bubble(const QString& messageId) const;

private:
    std::optional<QSize> sizeFor(const DMMessage& message, int available) const;
    QWidget* widgetFor(const QModelIndex& index);

    DmMediaStyle m_style;
    DmMessageListView* m_list;
    DmMessageDelegate* m_delegate;
    QHash<QString, QPointer<QWidget>> m_bubbles;
};
