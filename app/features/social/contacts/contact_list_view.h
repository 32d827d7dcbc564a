#pragma once

#include "app/features/social/contact_style.h"

#include <QListView>

class ContactListModel;

// The contact tiles: a 50-point avatar in a brand ring, the name (with a star for a favourite)
// over the bio, and a "more" button at the end; thin dividers between tiles.
class ContactListView : public QListView {
    Q_OBJECT
public:
    static constexpr int kTileHeight = 76;

    ContactListView(const ContactStyle& style, ContactListModel* model, QWidget* parent = nullptr);

    // Where row's tile and its "more" button sit in the viewport.
    QRect tileRect(int row) const;
    QRect moreButtonRect(int row) const;

signals:
    void contactTapped(int row);
    // The tile's menu, to open with its top right corner at anchor (in the view's coordinates).
    void menuRequested(int row, QPoint anchor);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};
