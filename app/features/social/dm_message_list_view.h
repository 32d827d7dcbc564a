#pragma once

#include <QAbstractScrollArea>
#include <QList>
#include <QModelIndex>
#include <QPointer>

#include <functional>

class DmMessageDelegate;
class DmMessageModel;
class QStyleOptionViewItem;

// The conversation's list: a scroll area that keeps the top of every row in one running array, so
// an append adds one entry, a row that changes height moves only the rows after it, and finding
// the rows on screen is a binary search. Rows are measured when they come into view, not when they
// are added, so loading or changing a long conversation costs the rows shown. Rows measured on the
// way keep their place on screen; a list at its end stays at its end.
class DmMessageListView : public QAbstractScrollArea {
    Q_OBJECT
public:
    DmMessageListView(DmMessageModel* model, DmMessageDelegate* delegate, QWidget* parent = nullptr);

    DmMessageModel* model() const { return m_model; }
    // Shows another list in place of the one shown.
    void setModel(DmMessageModel* model);
    // In viewport coordinates.
    QModelIndex indexAt(const QPoint& point) const;
    QRect visualRect(const QModelIndex& index) const;
    // Sets the scroll range after a change of the rows, measures the rows now shown and moves the
    // rows after any that changed height. Every change of the model, the scroll position or the
    // width does this at once.
    void layoutNow();
    // Rows the delegate lays out as media get a widget of their own, asked for when the row comes
    // into view (the widget lives on the viewport; nullptr leaves the row as painted).
    using RowWidgetFactory = std::function<QWidget*(const QModelIndex& index)>;
    void setRowWidgetFactory(RowWidgetFactory factory);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Tops from the delegate's known heights (measured or estimated), from row `first` on.
    void rebuildFrom(int first);
    // Takes the known heights of rows first..last, moving the rows after them once.
    void refreshRows(int first, int last);
    void insertRows(int first, int last);
    void removeRows(int first, int last);
    int knownHeight(const QStyleOptionViewItem& option, int row) const;
    int rowAtContentY(int y) const;
    QStyleOptionViewItem rowOption() const;
    // After any change of the rows: the scroll range, the rows shown measured, a repaint.
    void rowsChanged();
    void measureShownRows();
    void updateScrollRange();
    void sendToDelegate(QMouseEvent* event);
    // Lays out again with the reader's place kept: at the end, or the first row shown where it was.
    void relayoutKeepingPlace();
    // Puts the widgets of the media rows shown over their bubbles and hides the others.
    void placeRowWidgets();

    DmMessageModel* m_model = nullptr;
    DmMessageDelegate* m_delegate;
    // m_tops[i] is the top of row i in the content, m_tops[rowCount] the content's height.
    QList<int> m_tops { 0 };
    int m_width = 0;
    bool m_measuring = false;
    RowWidgetFactory m_rowWidgets;
    QList<QPointer<QWidget>> m_placed;
};
