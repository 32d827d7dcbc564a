/*
 * Paints the picker's people as rows of equal height instead of giving each a widget, so a long
 * list costs only the rows in sight. setRows() replaces rows, selection and empty text together;
 * the scroll bar's value is the one offset that rowRect(), painting and hit-testing share. A click
 * only emits toggled() with the row's id: the view does not change its own selection but waits for
 * the next setRows().
 */
#include "app/features/social/inbox/compose_recipient_list_view.h"

#include "app/utils/text_cut.h"
#include "app/widgets/view_pictures.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace {

constexpr int kPickerPadH = 20;
constexpr int kPickerMark = 24;
constexpr int kPickerGap = 12;

} // namespace

ComposeRecipientListView::ComposeRecipientListView(QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_style(DmInboxStyle::current())
    , m_pictures(new ViewPictures(viewport(), this))
{
    setObjectName(QStringLiteral("composeRecipientList"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The wheel and the keys still scroll; the sheet shows no bar.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport would otherwise fill itself with the palette's base colour and cover the panel
    // behind it.
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::PointingHandCursor);
    verticalScrollBar()->setSingleStep(m_style.pickerRowHeight / 2);
}

void ComposeRecipientListView::setRows(QList<ComposeRecipient> rows, QSet<QString> selected, QString emptyText)
{
    m_rows = std::move(rows);
    m_selected = std::move(selected);
    m_emptyText = std::move(emptyText);
    // The range must follow the new row count before the repaint: if a search shortens the list,
    // the bar pulls its value back into range.
    updateScrollRange();
    viewport()->update();
}

QRect ComposeRecipientListView::rowRect(int index) const
{
    const int h = m_style.pickerRowHeight;
    return { 0, index * h - verticalScrollBar()->value(), viewport()->width(), h };
}

void ComposeRecipientListView::updateScrollRange()
{
    const int total = int(m_rows.size()) * m_style.pickerRowHeight;
    verticalScrollBar()->setPageStep(viewport()->height());
    // Ten rows of 60 in a viewport of 400 leave 200 to scroll; five rows would give -100, which
    // the max turns into 0.
    verticalScrollBar()->setRange(0, std::max(0, total - viewport()->height()));
}

void ComposeRecipientListView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
}

void ComposeRecipientListView::mouseReleaseEvent(QMouseEvent* event)
{
    const int h = m_style.pickerRowHeight;
    // With rows of 60 scrolled by 90, y = 40 gives 130 / 60, row 2. A click below the last row
    // gives an index past the end and is dropped.
    const int index = (int(event->position().y()) + verticalScrollBar()->value()) / h;
    if (event->button() == Qt::LeftButton && index >= 0 && index < m_rows.size())
        emit toggled(m_rows[index].id);
}

void ComposeRecipientListView::paintEvent(QPaintEvent*)
{
    const DmInboxStyle& s = m_style;
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    if (m_rows.isEmpty()) {
        p.setFont(s.emptyLine.font());
        p.setPen(s.emptyLine.color);
        p.drawText(viewport()->rect().adjusted(kPickerPadH, 24, -kPickerPadH, 0), Qt::AlignHCenter | Qt::AlignTop,
            m_emptyText);
        return;
    }
    const int h = s.pickerRowHeight;
    const int first = verticalScrollBar()->value() / h;
    for (int i = first; i < m_rows.size(); ++i) {
        const QRect box = rowRect(i);
        if (box.top() > viewport()->height())
            break;
        const ComposeRecipient& row = m_rows[i];
        const double d = s.pickerAvatarRadius * 2.0;
        const QRectF avatar(kPickerPadH, box.center().y() - d / 2, d, d);
        TextStyle initials = s.avatarInitials;
        initials.fontSize = 15;
        // The photo once it is here; until then the initial, or the person mark without a photo.
        m_pictures->paintAvatar(p, avatar,
            { .pictureUrl = row.avatar,
                .initials = row.avatar.isEmpty() || row.name.isEmpty() ? QString()
                                                                       : TextCut::firstCharacter(row.name).toUpper() },
            { .fill = s.avatarFill, .initials = initials, .mark = s.avatarIcon, .markShare = 0.55 });
        const QRectF mark(box.right() - kPickerPadH - kPickerMark, box.center().y() - kPickerMark / 2.0, kPickerMark,
            kPickerMark);
        if (m_selected.contains(row.id)) {
            p.setPen(Qt::NoPen);
            p.setBrush(s.accent);
            p.drawEllipse(mark);
            MaterialIcons::paint(p, mark.adjusted(4, 4, -4, -4), MaterialIcon::check, s.onAccent);
        } else {
            p.setPen(QPen(s.ring, 2));
            p.setBrush(Qt::NoBrush);
            // The 2 px pen straddles its path; the inset of 1 keeps the ring as large as the
            // filled mark.
            p.drawEllipse(mark.adjusted(1, 1, -1, -1));
        }
        // In a viewport 400 wide with avatars of radius 22, the mark starts at 399 - 20 - 24 = 355
        // and the avatar ends at 64, so the name gets 355 - 12 - 64 - 12 = 267 px before it is
        // elided.
        const QRectF name(avatar.right() + kPickerGap, box.top(), mark.left() - kPickerGap - avatar.right() - kPickerGap,
            box.height());
        p.setFont(s.rowTitle.font());
        p.setPen(s.rowTitle.color);
        p.drawText(name, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(p.font()).elidedText(row.name, Qt::ElideRight, int(name.width())));
    }
}
