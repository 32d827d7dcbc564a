#pragma once

#include <QWidget>

#include <functional>

class ViewPictures;

// The other side in a conversation's header: a circle with a thin outline holding the group icon,
// the person icon (no avatar) or the avatar picture.
class DmHeaderAvatar : public QWidget {
    Q_OBJECT
public:
    DmHeaderAvatar(bool isGroup, const QString& avatar, const QColor& fill, const QColor& outline, const QColor& icon,
        QWidget* parent = nullptr);

    // A tap calls onTap (none: the circle does nothing).
    void setOnTap(std::function<void()> onTap);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_isGroup;
    QString m_avatar;
    QColor m_fill;
    QColor m_outline;
    QColor m_icon;
    ViewPictures* m_pictures;
    std::function<void()> m_onTap;
};
