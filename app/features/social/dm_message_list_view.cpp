#include "app/features/social/dm_message_list_view.h"

#include "app/features/social/dm_message_delegate.h"
#include "app/features/social/dm_message_model.h"

#include <QScrollBar>

DmMessageListView::DmMessageListView(DmMessageModel* model, DmMessageDelegate* delegate, QWidget* parent)
    : QListView(parent)
    , m_model(model)
    , m_delegate(delegate)
{
    m_delegate->setMeasureOnDemand(true);
    setModel(model);
    setItemDelegate(delegate);
}

void DmMessageListView::doItemsLayout()
{
    QListView::doItemsLayout();
    measureShownRows();
}

void DmMessageListView::scrollContentsBy(int dx, int dy)
{
    QListView::scrollContentsBy(dx, dy);
    measureShownRows();
}

void DmMessageListView::measureShownRows()
{
    if (m_measuring || m_model->rowCount() == 0)
        return;
    m_measuring = true;
    QScrollBar* bar = verticalScrollBar();
    const int bottom = viewport()->height();
    // Each pass may bring rows into view that were below an estimate; a few converge.
    for (int pass = 0; pass < 8; ++pass) {
        const QModelIndex first = indexAt(QPoint(0, 0));
        int row = first.isValid() ? first.row() : 0;
        int anchor = -1;
        int anchorTop = 0;
        bool changed = false;
        for (; row < m_model->rowCount(); ++row) {
            const QRect rect = visualRect(m_model->index(row));
            if (rect.top() >= bottom)
                break;
            if (m_delegate->measureRow(*m_model, row)) {
                changed = true;
            } else if (anchor < 0) {
                // A row that keeps its height keeps its place on screen.
                anchor = row;
                anchorTop = rect.top();
            }
        }
        if (!changed)
            break;
        const bool atEnd = bar->value() >= bar->maximum();
        QListView::doItemsLayout();
        if (atEnd)
            bar->setValue(bar->maximum());
        else if (anchor >= 0)
            bar->setValue(bar->value() + visualRect(m_model->index(anchor)).top() - anchorTop);
    }
    m_measuring = false;
}
