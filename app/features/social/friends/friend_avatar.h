#pragma once

#include "app/features/social/friends/friends_style.h"

#include <QWidget>

class ViewPictures;

// A round avatar: the picture once loaded, else a letter, else a person icon; a blocked sender's
// shows a block sign on a muted fill. It may carry the blue "new" dot at its top right.
class FriendAvatar : public QWidget {
    Q_OBJECT
public:
    enum class Kind { picture, blocked };

    FriendAvatar(const FriendsStyle& style, int diameter, const QString& pictureUrl, const QString& letter,
        QWidget* parent = nullptr, Kind kind = Kind::picture);

    void setNewDot(bool shown);
    bool hasNewDot() const { return m_newDot; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const FriendsStyle& m_style;
    int m_diameter;
    QString m_pictureUrl;
    QString m_letter;
    Kind m_kind;
    ViewPictures* m_pictures;
    bool m_newDot = false;
};

// The avatar's letter: the first letter of name in capitals, "?" for an empty name.
QString friendAvatarLetter(const QString& name);
