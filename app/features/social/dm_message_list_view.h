#pragma once

#include <QListView>

class DmMessageDelegate;
class DmMessageModel;

// The conversation's list: rows are measured when they come into view, not when the list is laid
// out, so loading or changing a long conversation costs the rows shown. Rows measured on the way
// keep their place on screen; a list at its end stays at its end.
class DmMessageListView : public QListView {
    Q_OBJECT
public:
    DmMessageListView(DmMessageModel* model, DmMessageDelegate* delegate, QWidget* parent = nullptr);

    void doItemsLayout() override;

protected:
    void scrollContentsBy(int dx, int dy) override;

private:
    void measureShownRows();

    DmMessageModel* m_model;
    DmMessageDelegate* m_delegate;
    bool m_measuring = false;
};
