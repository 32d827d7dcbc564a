#pragma once

#include "app/features/connect/party_lobby_style.h"
#include "app/models/friend_info.h"

#include <QList>
#include <QWidget>

#include <functional>

class ViewPictures;

// The friends of the invite sheet, painted row by row: the photo in a circle (the initial until
// it is here), the name, and at
// the end a spinner while inviting, a green check once invited, else an "Invite" pill. Only rows
// with the pill take a tap.
class PartyFriendList : public QWidget {
    Q_OBJECT
public:
    enum class State { invite, inviting, invited };
    struct Row {
        FriendInfo friendInfo;
        State state = State::invite;
    };
    static constexpr int kRowHeight = 64;
    static constexpr int kRowGap = 8;

    PartyFriendList(PartyLobbyStyle style, std::function<void(const QString&)> onInvite, QWidget* parent = nullptr);

    void setRows(QList<Row> rows);
    const QList<Row>& rows() const { return m_rows; }
    // Taps the row of userId as a user would.
    void tapRow(int index);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    PartyLobbyStyle m_style;
    std::function<void(const QString&)> m_onInvite;
    QList<Row> m_rows;
    ViewPictures* m_pictures;
};
