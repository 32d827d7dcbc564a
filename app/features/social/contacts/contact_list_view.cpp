/*
 * Draws the contacts as tiles of fixed height and turns a left click on one into a signal. The
 * model supplies name, bio, favourite and picture by role, the delegate paints them, and the view
 * handles the mouse. Painting and hit testing take the place of the "more" button from one helper,
 * so the drawn button and the area that answers a click stay the same. The style is held by
 * reference and must outlive the view.
 */
#include "app/features/social/contacts/contact_list_view.h"

#include "app/features/social/calls/outgoing_call_screen.h"
#include "app/features/social/contacts/contact_list_model.h"
#include "app/features/social/dm_glyphs.h"
#include "app/widgets/view_pictures.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace {

// At the right end of the tile, centred in its height. For a tile at 0,0 of 360 by 76, right() is
// 359, so the button starts at x 307 and y 18.
QRect contactMoreRect(const QRect& tile)
{
    return { tile.right() - 52, tile.top() + (tile.height() - 40) / 2, 40, 40 };
}

class ContactTileDelegate : public QStyledItemDelegate {
public:
    ContactTileDelegate(const ContactStyle& style, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_style(style)
        , m_pictures(new ViewPictures(nullptr, this))
    {
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return { option.rect.width(), ContactListView::kTileHeight };
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect tile = option.rect;
        if (option.state & QStyle::State_MouseOver)
            p->fillRect(tile, m_style.glassFill);
        const QString name = index.data(ContactListModel::NameRole).toString();
        m_pictures->paintingOn(option.widget);
        paintAvatar(*p,
            QRectF(tile.left() + 16, tile.center().y() - m_style.tileAvatar / 2.0 + 0.5, m_style.tileAvatar,
                m_style.tileAvatar),
            index.data(ContactListModel::PictureRole).toString(), name);

        // In a tile 360 wide the text starts at 80 (16 + 50 + 14) and may take 219, which ends it
        // 8 before the button at 307.
        const int textLeft = tile.left() + 16 + m_style.tileAvatar + 14;
        const QRect more = contactMoreRect(tile);
        const int textWidth = more.left() - 8 - textLeft;
        const bool favourite = index.data(ContactListModel::FavoriteRole).toBool();
        const QFont nameFont = m_style.tileName.font();
        const QFontMetrics nameMetrics(nameFont);
        const int starSize = 16;
        // A favourite gives up 22 of the width for the star and its gap. With 219 to share, the
        // name is cut at 197, and the star drawn after it ends at 299 at the latest, still inside
        // the text column.
        const QString shownName
            = nameMetrics.elidedText(name, Qt::ElideRight, textWidth - (favourite ? starSize + 6 : 0));
        // The name's box ends just above the middle of the tile and the bio's starts 3 below it,
        // so each keeps its place whatever the height of the other's font.
        const int nameTop = tile.center().y() - nameMetrics.height() - 1;
        p->setFont(nameFont);
        p->setPen(m_style.tileName.color);
        p->drawText(
            QRect(textLeft, nameTop, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, shownName);
        if (favourite) {
            const int starLeft = textLeft + nameMetrics.horizontalAdvance(shownName) + 6;
            paintDmGlyph(*p, QRectF(starLeft, nameTop + (nameMetrics.height() - starSize) / 2.0, starSize, starSize),
                DmGlyph::star, m_style.favourite);
        }
        const QFont bioFont = m_style.tileBio.font();
        const QFontMetrics bioMetrics(bioFont);
        p->setFont(bioFont);
        p->setPen(m_style.tileBio.color);
        p->drawText(QRect(textLeft, tile.center().y() + 3, textWidth, bioMetrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter,
            bioMetrics.elidedText(index.data(ContactListModel::BioRole).toString(), Qt::ElideRight, textWidth));

        paintDmGlyph(*p, QRectF(more).adjusted(9, 9, -9, -9), DmGlyph::moreVert, m_style.icon);
        // The last tile has no divider. The line starts under the text, not the avatar, and fills
        // the lower half of the tile's last pixel row, so it stays within this tile's own area.
        if (index.row() + 1 < index.model()->rowCount())
            p->fillRect(QRectF(textLeft, tile.bottom() + 0.5, tile.right() - textLeft, 0.5), m_style.divider);
        p->restore();
    }

private:
    // A ring in the accent around the photo, or around the initials until it is here.
    void paintAvatar(QPainter& p, const QRectF& box, const QString& picture, const QString& name) const
    {
        // The pen is 2 wide and centred on its path, so insetting the ellipse by 1 keeps the ring
        // inside box. The photo is inset by 4, which leaves a gap of 2 to the ring: a box of 50
        // gives a photo of 42 and initials of size 15.
        p.setPen(QPen(m_style.accent, 2));
        p.setBrush(m_style.avatarFill);
        p.drawEllipse(box.adjusted(1, 1, -1, -1));
        const QRectF photo = box.adjusted(4, 4, -4, -4);
        TextStyle initials = m_style.tileName.withColor(m_style.icon);
        initials.fontSize = int(photo.height() * 0.36);
        m_pictures->paintAvatar(p, photo, { .pictureUrl = picture, .initials = outgoingCallInitials(name) },
            { .fill = m_style.avatarFill, .initials = initials, .mark = m_style.icon });
    }

    const ContactStyle& m_style;
    ViewPictures* m_pictures;
};

} // namespace

ContactListView::ContactListView(const ContactStyle& style, ContactListModel* model, QWidget* parent)
    : QListView(parent)
{
    setObjectName(QStringLiteral("contactList"));
    setModel(model);
    setItemDelegate(new ContactTileDelegate(style, this));
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Holds because the delegate gives each row the same height; tiles of varying height would
    // need this off.
    setUniformItemSizes(true);
    // With the viewport unfilled and the stylesheet transparent, the page colour painted by the
    // parent shows through.
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
}

QRect ContactListView::tileRect(int row) const
{
    return visualRect(model()->index(row, 0));
}

QRect ContactListView::moreButtonRect(int row) const
{
    return contactMoreRect(tileRect(row));
}

void ContactListView::mouseReleaseEvent(QMouseEvent* event)
{
    // The event, indexAt() and visualRect() all work in viewport coordinates, so they compare
    // directly; the menu's anchor alone is mapped to the view, as the signal promises.
    const QPoint at = event->position().toPoint();
    const QModelIndex index = indexAt(at);
    QListView::mouseReleaseEvent(event);
    if (!index.isValid() || event->button() != Qt::LeftButton)
        return;
    const QRect more = moreButtonRect(index.row());
    if (more.contains(at))
        emit menuRequested(index.row(), viewport()->mapTo(this, more.bottomRight()));
    else
        emit contactTapped(index.row());
}
