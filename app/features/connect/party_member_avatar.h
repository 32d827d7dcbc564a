#pragma once

#include "app/features/connect/party_lobby_style.h"

#include <QWidget>

#include <functional>

class ViewPictures;

// One member in the lobby: the photo in a circle (the initial until it is here), a ring for a
// live microphone (green, with a glow) or for the user's own entry (the brand's magenta), a badge
// for a muted (red) or live (green) microphone, the leader's star with its caption, and the label
// under it.
class PartyMemberAvatar : public QWidget {
    Q_OBJECT
public:
    struct Look {
        QString label; // "You" or the member's name
        bool own = false;
        bool live = false;
        bool muted = false;
        bool leader = false;
        QString pictureUrl; // the member's photo; none shows the initial
    };

    PartyMemberAvatar(Look look, PartyLobbyStyle style, QWidget* parent = nullptr);

    const Look& look() const { return m_look; }
    // A long press; none leaves the avatar inert.
    void setOnLongPress(std::function<void()> onLongPress) { m_onLongPress = std::move(onLongPress); }
    bool hasLongPress() const { return static_cast<bool>(m_onLongPress); }
    void longPress();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Look m_look;
    PartyLobbyStyle m_style;
    ViewPictures* m_pictures;
    std::function<void()> m_onLongPress;
    qint64 m_pressedAtMs = -1;
};

// A free place in the party: a plus in a pale outlined circle and "Invite".
class PartyEmptyAvatar : public QWidget {
    Q_OBJECT
public:
    PartyEmptyAvatar(PartyLobbyStyle style, std::function<void()> onTap, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    PartyLobbyStyle m_style;
    std::function<void()> m_onTap;
};

// Lays its children out in centred rows that wrap, with the same gap between items and rows.
class PartyMemberGrid : public QWidget {
    Q_OBJECT
public:
    PartyMemberGrid(int spacing, QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Places the children for width; their total height.
    int place(int width, bool apply) const;

    int m_spacing;
};
