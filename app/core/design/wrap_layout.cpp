#include "app/core/design/wrap_layout.h"

#include <QWidget>

WrapLayout::WrapLayout(QWidget* parent, int spacing, int runSpacing, Qt::Alignment runAlignment)
    : QLayout(parent)
    , m_spacing(spacing)
    , m_runSpacing(runSpacing)
    , m_runAlignment(runAlignment)
{
    setContentsMargins(0, 0, 0, 0);
}

WrapLayout::~WrapLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void WrapLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

int WrapLayout::count() const
{
    return static_cast<int>(m_items.size());
}

QLayoutItem* WrapLayout::itemAt(int index) const
{
    return m_items.value(index);
}

QLayoutItem* WrapLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int WrapLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize WrapLayout::sizeHint() const
{
    // One run, as wide as all items side by side.
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        width += (width > 0 ? m_spacing : 0) + item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

QSize WrapLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem* item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size.grownBy(m);
}

void WrapLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int WrapLayout::arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    struct Run {
        QList<QLayoutItem*> items;
        int width = 0;
        int height = 0;
    };
    QList<Run> runs(1);
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        Run* run = &runs.last();
        if (!run->items.isEmpty() && run->width + m_spacing + hint.width() > area.width()) {
            runs.append(Run {});
            run = &runs.last();
        }
        run->width += (run->items.isEmpty() ? 0 : m_spacing) + hint.width();
        run->height = std::max(run->height, hint.height());
        run->items.append(item);
    }

    int y = area.top();
    for (qsizetype r = 0; r < runs.size(); ++r) {
        const Run& run = runs[r];
        if (run.items.isEmpty())
            continue;
        if (r > 0)
            y += m_runSpacing;
        int x = area.left();
        if (m_runAlignment & Qt::AlignHCenter)
            x += std::max(0, (area.width() - run.width) / 2);
        for (QLayoutItem* item : run.items) {
            const QSize hint = item->sizeHint();
            if (apply)
                item->setGeometry(QRect(QPoint(x, y + (run.height - hint.height()) / 2), hint));
            x += hint.width() + m_spacing;
        }
        y += run.height;
    }
    const QMargins m = contentsMargins();
    return y - area.top() + m.top() + m.bottom();
}
