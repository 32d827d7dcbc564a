#pragma once

#include <QLayout>
#include <QList>

// Lays its widgets out in a row at their size hints, starting a new run where the next one would
// not fit; each run is aligned on its own (left or centred).
class WrapLayout : public QLayout {
public:
    explicit WrapLayout(
        QWidget* parent = nullptr, int spacing = 8, int runSpacing = 8, Qt::Alignment runAlignment = Qt::AlignLeft);
    ~WrapLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the items in rect (when apply) and returns the height they take.
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
    int m_spacing;
    int m_runSpacing;
    Qt::Alignment m_runAlignment;
};
