/*
 * Lays out, scrolls and paints a column of rows of differing heights whose positions are kept in
 * m_tops. A model signal first brings m_tops in line with the rows; layoutNow then sets the scroll
 * range, measures the rows on screen, repaints and places the row widgets. Heights come from the
 * delegate and may change once a row is measured, which moves the rows below it and sometimes the
 * scroll bar. Painting, hit testing and widget placement read the same m_tops and scroll value, so
 * they agree on where a row is.
 */
#include "app/features/social/dm_message_list_view.h"

#include "app/features/social/dm_message_delegate.h"
#include "app/features/social/dm_message_model.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionViewItem>

#include <algorithm>

// Both pointers must be non-null, as the other methods use them unchecked. The delegate is stored
// before setModel runs, because setModel clears its heights and asks it for new ones.
DmMessageListView::DmMessageListView(DmMessageModel* model, DmMessageDelegate* delegate, QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_delegate(delegate)
{
    // Has to come before setModel, whose rebuildFrom asks for the height of every row at once.
    m_delegate->setMeasureOnDemand(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setModel(model);
}

void DmMessageListView::setModel(DmMessageModel* model)
{
    if (model == m_model)
        return;
    // Otherwise signals of the former model would go on editing m_tops, which now describes
    // another model's rows.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    // Heights are kept by message id, and ids of another list may meet them.
    m_delegate->forgetHeights();
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        rebuildFrom(0);
        rowsChanged();
    });
    connect(m_model, &QAbstractItemModel::layoutChanged, this, [this] {
        rebuildFrom(0);
        rowsChanged();
    });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        insertRows(first, last);
        rowsChanged();
    });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int first, int last) {
        removeRows(first, last);
        rowsChanged();
    });
    // A row that changed may have changed height (an edit, a reaction, a card's footer).
    connect(m_model, &QAbstractItemModel::dataChanged, this,
        [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
            refreshRows(topLeft.row(), bottomRight.row());
            rowsChanged();
        });
    // The new model may already hold rows, and no signal will come for those.
    rebuildFrom(0);
    rowsChanged();
}

// A point below the last row, as in a short conversation, gives an invalid index: rowAtContentY
// alone would clamp it to the last row.
QModelIndex DmMessageListView::indexAt(const QPoint& point) const
{
    const int y = verticalScrollBar()->value() + point.y();
    if (point.x() < 0 || point.x() >= viewport()->width() || y < 0 || y >= m_tops.constLast())
        return {};
    return m_model->index(rowAtContentY(y));
}

// The row check covers an index that m_tops has no entry for yet; its bottom edge is read from the
// entry after it.
QRect DmMessageListView::visualRect(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != m_model || index.row() + 1 >= m_tops.size())
        return {};
    const int row = index.row();
    return { 0, m_tops[row] - verticalScrollBar()->value(), viewport()->width(), m_tops[row + 1] - m_tops[row] };
}

void DmMessageListView::measureShownRows()
{
    const int count = m_model->rowCount();
    if (m_measuring || !isVisible() || count == 0 || m_tops.size() != count + 1)
        return;
    // Moving the bar or its range below can call scrollContentsBy, which calls this method again;
    // the flag makes that inner call return at once.
    m_measuring = true;
    QScrollBar* bar = verticalScrollBar();
    const int shown = viewport()->height();
    const QStyleOptionViewItem option = rowOption();
    // Each pass may bring rows into view that were below an estimate; a few converge.
    for (int pass = 0; pass < 8; ++pass) {
        const int y = bar->value();
        const int first = rowAtContentY(y);
        int last = first;
        // The anchor is the first shown row whose height was already right. Example: at scroll
        // value 400 the anchor's top is 480, so anchorTop is 80. If the row above it grows by 30,
        // its top becomes 510 and the bar is set to 430, leaving the anchor 80 below the
        // viewport's top.
        int anchor = -1;
        int anchorTop = 0;
        bool changed = false;
        for (int row = first; row < count && m_tops[row] < y + shown; ++row) {
            last = row;
            knownHeight(option, row); // the width to measure at
            m_delegate->measureRow(*m_model, row);
            if (knownHeight(option, row) != m_tops[row + 1] - m_tops[row]) {
                changed = true;
            } else if (anchor < 0) {
                // A row that keeps its height keeps its place on screen.
                anchor = row;
                anchorTop = m_tops[row] - y;
            }
        }
        if (!changed)
            break;
        // Read before updateScrollRange, since a new maximum would make a list at its end look
        // scrolled up.
        const bool atEnd = bar->value() >= bar->maximum();
        refreshRows(first, last);
        updateScrollRange();
        if (atEnd)
            bar->setValue(bar->maximum());
        else if (anchor >= 0)
            bar->setValue(m_tops[anchor] - anchorTop);
    }
    m_measuring = false;
}

void DmMessageListView::paintEvent(QPaintEvent* event)
{
    // Between a change in the model and the update of m_tops the two can differ in length, and
    // then no row is drawn.
    const int count = m_model->rowCount();
    if (count == 0 || m_tops.size() != count + 1)
        return;
    QPainter painter(viewport());
    QStyleOptionViewItem option = rowOption();
    const int y = verticalScrollBar()->value();
    const QRect area = event->rect();
    // Draws just the rows that touch the exposed area. The comparison includes equality because
    // QRect::bottom() is the last pixel line inside the rectangle.
    for (int row = rowAtContentY(y + area.top()); row < count && m_tops[row] - y <= area.bottom(); ++row) {
        option.rect = QRect(0, m_tops[row] - y, viewport()->width(), m_tops[row + 1] - m_tops[row]);
        m_delegate->paint(&painter, option, m_model->index(row));
    }
}

void DmMessageListView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A new width can change the height of any row, so everything is laid out again; a new height
    // alone changes only the scroll range and which rows are shown.
    if (viewport()->width() != m_width) {
        m_width = viewport()->width();
        relayoutKeepingPlace();
    } else {
        layoutNow();
    }
}

void DmMessageListView::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    // measureShownRows does nothing while the view is hidden, so rows that arrived in that time
    // are measured here.
    layoutNow();
}

// Repaints the whole viewport instead of shifting its pixels, then measures the rows scrolled in
// before their widgets are placed.
void DmMessageListView::scrollContentsBy(int, int)
{
    viewport()->update();
    measureShownRows();
    placeRowWidgets();
}

void DmMessageListView::setRowWidgetFactory(RowWidgetFactory factory)
{
    m_rowWidgets = std::move(factory);
    placeRowWidgets();
}

void DmMessageListView::placeRowWidgets()
{
    if (!m_rowWidgets)
        return;
    // Collects the widgets in use now; those from the previous call that are missing here get
    // hidden at the end. When the view is hidden or has no rows the list stays empty, so every
    // earlier widget is hidden. QPointer turns null if a widget is deleted elsewhere in between.
    QList<QPointer<QWidget>> placed;
    const int count = m_model->rowCount();
    if (isVisible() && count > 0 && m_tops.size() == count + 1) {
        const int y = verticalScrollBar()->value();
        const int shown = viewport()->height();
        for (int row = rowAtContentY(y); row < count && m_tops[row] < y + shown; ++row) {
            const QModelIndex index = m_model->index(row);
            const DmRowLayout l = m_delegate->layout(*m_model, row, visualRect(index));
            if (l.kind != DmRowLayout::Kind::media)
                continue;
            QWidget* widget = m_rowWidgets(index);
            if (!widget)
                continue;
            // setParent hides a widget, which is why show() follows it.
            if (widget->parent() != viewport())
                widget->setParent(viewport());
            widget->setGeometry(l.bubbleRect);
            widget->show();
            placed << widget;
        }
    }
    for (const QPointer<QWidget>& widget : std::as_const(m_placed)) {
        if (widget && !placed.contains(widget))
            widget->hide();
    }
    m_placed = placed;
}

void DmMessageListView::mousePressEvent(QMouseEvent* event)
{
    sendToDelegate(event);
}

void DmMessageListView::mouseReleaseEvent(QMouseEvent* event)
{
    sendToDelegate(event);
}

void DmMessageListView::rebuildFrom(int first)
{
    const int count = m_model->rowCount();
    first = std::clamp(first, 0, count);
    m_tops.resize(count + 1);
    const QStyleOptionViewItem option = rowOption();
    for (int row = first; row < count; ++row)
        m_tops[row + 1] = m_tops[row] + knownHeight(option, row);
}

// Example: tops 0, 40, 100, 150 with rows 0 to 1 refreshed and row 0 now 50 high. Row 0 gives a
// shift of 10 and its bottom becomes 50; row 1 is still 60, so its bottom becomes 110; the loop
// after them moves 150 to 160.
void DmMessageListView::refreshRows(int first, int last)
{
    last = std::min(last, int(m_tops.size()) - 2);
    if (first < 0 || first > last)
        return;
    const QStyleOptionViewItem option = rowOption();
    int shift = 0;
    // Holds the row's top as it was before this call, because m_tops[row] has already been shifted
    // when the next row's old height is worked out.
    int oldTop = m_tops[first];
    for (int row = first; row <= last; ++row) {
        const int oldHeight = m_tops[row + 1] - oldTop;
        oldTop = m_tops[row + 1];
        shift += knownHeight(option, row) - oldHeight;
        m_tops[row + 1] += shift;
    }
    if (shift != 0) {
        for (qsizetype i = last + 2; i < m_tops.size(); ++i)
            m_tops[i] += shift;
    }
}

// Example: tops 0, 40, 100 and a new row 1 of height 30. A placeholder goes in at entry 2, becomes
// 70, and the old 100 moves to 130. A range that does not fit m_tops leads to a full rebuild.
void DmMessageListView::insertRows(int first, int last)
{
    const int added = last - first + 1;
    if (first < 0 || added <= 0 || first + 1 > m_tops.size()) {
        rebuildFrom(0);
        return;
    }
    const QStyleOptionViewItem option = rowOption();
    m_tops.insert(first + 1, added, 0);
    for (int row = first; row <= last; ++row)
        m_tops[row + 1] = m_tops[row] + knownHeight(option, row);
    const int height = m_tops[last + 1] - m_tops[first];
    for (qsizetype i = last + 2; i < m_tops.size(); ++i)
        m_tops[i] += height;
}

void DmMessageListView::removeRows(int first, int last)
{
    const int removed = last - first + 1;
    if (first < 0 || removed <= 0 || last + 2 > m_tops.size()) {
        rebuildFrom(0);
        return;
    }
    // Has to be read before the entries are removed. With tops 0, 40, 70, 130, removing row 1
    // gives a height of 30 and leaves 0, 40, 100.
    const int height = m_tops[last + 1] - m_tops[first];
    m_tops.remove(first + 1, removed);
    for (qsizetype i = first + 1; i < m_tops.size(); ++i)
        m_tops[i] -= height;
}

int DmMessageListView::knownHeight(const QStyleOptionViewItem& option, int row) const
{
    return m_delegate->sizeHint(option, m_model->index(row)).height();
}

// Example with tops 0, 40, 100: y 39 gives row 0, y 40 gives row 1, and y 100 or more is clamped
// to row 1. An empty list gives 0 as well, so callers check for rows or content height themselves.
int DmMessageListView::rowAtContentY(int y) const
{
    // The first row whose bottom lies below y.
    const auto bottom = std::upper_bound(m_tops.cbegin() + 1, m_tops.cend(), y);
    return std::clamp(int(bottom - (m_tops.cbegin() + 1)), 0, std::max(0, int(m_tops.size()) - 2));
}

// The rectangle carries just the width to measure at; painting and mouse handling put in the row's
// real rectangle.
QStyleOptionViewItem DmMessageListView::rowOption() const
{
    QStyleOptionViewItem option;
    option.initFrom(viewport());
    option.widget = this;
    option.rect = QRect(0, 0, viewport()->width(), 0);
    return option;
}

void DmMessageListView::updateScrollRange()
{
    QScrollBar* bar = verticalScrollBar();
    const int shown = viewport()->height();
    bar->setPageStep(shown);
    bar->setRange(0, std::max(0, m_tops.constLast() - shown));
}

void DmMessageListView::rowsChanged()
{
    layoutNow();
}

// The range comes first because measuring reads the bar's value and maximum; the widgets come last
// because measuring can move the rows under them.
void DmMessageListView::layoutNow()
{
    updateScrollRange();
    measureShownRows();
    viewport()->update();
    placeRowWidgets();
}

void DmMessageListView::sendToDelegate(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid())
        return;
    // The delegate gets the same rectangle the row is painted in, so it can tell which part of the
    // row was hit.
    QStyleOptionViewItem option = rowOption();
    option.rect = visualRect(index);
    // editorEvent is public on the item delegate interface.
    static_cast<QAbstractItemDelegate*>(m_delegate)->editorEvent(event, m_model, option, index);
}

void DmMessageListView::relayoutKeepingPlace()
{
    QScrollBar* bar = verticalScrollBar();
    const bool atEnd = bar->value() >= bar->maximum();
    const int anchor = rowAtContentY(bar->value());
    // Pixels of the anchor row scrolled off above the viewport. Example: value 450 with the row's
    // top at 400 gives 50; if the new width moves that top to 520, the bar goes to 570. All three
    // values must be read before rebuildFrom replaces the tops.
    const int intoAnchor = bar->value() - m_tops.value(anchor);
    rebuildFrom(0);
    updateScrollRange();
    bar->setValue(atEnd ? bar->maximum() : m_tops.value(anchor) + intoAnchor);
    measureShownRows();
    viewport()->update();
    placeRowWidgets();
}
