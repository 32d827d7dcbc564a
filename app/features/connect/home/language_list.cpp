/*
 * Paints and hit-tests a column of equal rows in a single widget, with no child widget per row.
 * The owner supplies the rows through setOptions, which also sizes the widget to fit them.
 * Painting and tapping both convert between rows and y positions with kRowHeight, so the two stay
 * in step. The selected code is fixed at construction: a tap reports a code through the callback
 * but does not move the check.
 */
#include "app/features/connect/home/language_list.h"

#include "app/features/connect/home/connect_home_style.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QMouseEvent>
#include <QPainter>

LanguageList::LanguageList(QString selected, std::function<void(const QString&)> onTap, QWidget* parent)
    : QWidget(parent)
    , m_selected(std::move(selected))
    , m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("languageList"));
    setCursor(Qt::PointingHandCursor);
}

void LanguageList::setOptions(QList<LanguageOption> options)
{
    m_options = std::move(options);
    // Twenty rows make 20 * 56 = 1120 px for the scroll area to move over; an empty list collapses
    // to 0.
    setFixedHeight(int(m_options.size()) * kRowHeight);
    updateGeometry();
    update();
}

int LanguageList::checkedRow() const
{
    for (int i = 0; i < m_options.size(); ++i) {
        if (m_options.at(i).code == m_selected)
            return i;
    }
    // Reached when the current filter has left out the selected language; no row is then painted
    // as checked.
    return -1;
}

QRect LanguageList::rowRect(int row) const
{
    return { 0, row * kRowHeight, width(), kRowHeight };
}

QSize LanguageList::sizeHint() const
{
    return { 360, int(m_options.size()) * kRowHeight };
}

void LanguageList::paintEvent(QPaintEvent* event)
{
    const ConnectHomeStyle& s = ConnectHomeStyle::standard();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int checked = checkedRow();
    for (int i = 0; i < m_options.size(); ++i) {
        const QRect row = rowRect(i);
        if (!row.intersects(event->rect()))
            continue;
        const LanguageOption& option = m_options.at(i);
        QFont flag = s.optionTitle.font();
        flag.setPointSizeF(22);
        p.setFont(flag);
        p.setPen(s.optionTitle.color);
        p.drawText(QRect(row.left() + 20, row.top(), 40, row.height()), Qt::AlignVCenter | Qt::AlignLeft, option.flag);
        QFont name = s.optionTitle.font();
        name.setWeight(i == checked ? QFont::DemiBold : QFont::Normal);
        p.setFont(name);
        // The name starts at 68 and ends 52 px before the right edge, which keeps it clear of the
        // check's box.
        p.drawText(QRect(row.left() + 68, row.top(), row.width() - 120, row.height()), Qt::AlignVCenter | Qt::AlignLeft,
            option.name);
        if (i == checked)
            MaterialIcons::paint(p, QRectF(row.right() - 44, row.center().y() - 12, 24, 24),
                MaterialIcon::check_circle_rounded, s.accent);
        p.setPen(QPen(s.optionFill, 1));
        p.drawLine(row.left() + 68, row.bottom(), row.right() - 20, row.bottom());
    }
}

void LanguageList::mouseReleaseEvent(QMouseEvent* event)
{
    // A release at y = 130 falls in row 130 / 56 = 2. Division truncates towards zero, so y = -5
    // also gives row 0; the rect() test below is what rejects a release above the list.
    const int row = int(event->position().y()) / kRowHeight;
    if (row >= 0 && row < m_options.size() && rect().contains(event->position().toPoint()) && m_onTap)
        m_onTap(m_options.at(row).code);
}
