#pragma once

#include "app/features/social/dm_icon_button.h"
#include "app/features/social/inbox/dm_inbox_controller.h"
#include "app/features/social/inbox/dm_inbox_style.h"

#include <QList>
#include <QPainter>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class ViewPictures;

// One row of an inbox sheet.
struct DmSheetRow {
    DmIconButton::Icon icon = MaterialIcon::check;
    QString label;
    // Label and icon; the selected row takes the accent instead.
    QColor colour;
    bool selected = false;
    // An amber badge at the end; empty for none.
    QString badge;
};

// The inbox's bottom sheets: a drag handle, optionally a channel's avatar and name over a
// divider, then rows of an icon and a label. A tap on a row closes the sheet with its index.
class DmInboxSheet : public QWidget {
    Q_OBJECT
public:
    // headerName empty: no header. The header's avatar shows the photo at headerAvatar once it
    // is here, the person or group mark until then.
    DmInboxSheet(QList<DmSheetRow> rows, QString headerName = {}, bool headerIsGroup = false, QString headerAvatar = {},
        QWidget* parent = nullptr);

    // The filter sheet's rows in their order, the selected one marked, the party invites' badge.
    static DmInboxSheet* filterSheet(DMInboxController::Filter selected, int partyInviteCount);
    // A channel's sheet, under the channel's avatar (the photo at avatarUrl) and name: "Mute" or
    // "Unmute", then "Delete" in red.
    static DmInboxSheet* channelSheet(const DMChannel& channel, bool muted, const QString& avatarUrl);
    // The badge of the party invites' row: none for 0, the count up to 9, "9+" above.
    static QString partyInviteBadge(int count);
    static QString filterName(DMInboxController::Filter filter);

    // The sheets' panel: rounded top corners and the drag handle.
    static void paintPanel(QPainter& painter, const QRect& rect, const DmInboxStyle& style);

    // Shows the sheet over context's navigator; the tapped row, none when dismissed.
    static QCoro::Task<std::optional<int>> show(QWidget* context, DmInboxSheet* sheet);

    const QList<DmSheetRow>& rows() const { return m_rows; }
    QRect rowRect(int index) const;
    void choose(int index);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int rowsTop() const;

    DmInboxStyle m_style;
    QList<DmSheetRow> m_rows;
    QString m_headerName;
    bool m_headerIsGroup;
    QString m_headerAvatar;
    ViewPictures* m_pictures;
};
