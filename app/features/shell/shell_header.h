#pragma once

#include <QImage>
#include <QWidget>

// The shell's header bar: the sessions button (on the chat page only), the track of four tab
// icons with the magenta pill sliding under the selected one, and the avatar button with the
// user's photo, or the initials while there is none. Drawn in one piece; the shell sets the tab animation value, the pill's shrink
// and the avatar's glow as they run, and hears the taps.
class ShellHeader : public QWidget {
    Q_OBJECT
public:
    explicit ShellHeader(QWidget* parent = nullptr);

    void setCurrentPage(int page);
    // The tab animation value, 0 to 3: the pill sits under tab v and slides between tabs.
    void setTabValue(double v);
    void setShrink(double shrink);
    void setGlow(double glow);
    void setInitials(const QString& initials);
    // Loads the photo at address (https only); an empty address, or one that fails, shows the
    // initials.
    void setAvatarUrl(const QString& address);
    bool hasAvatarPhoto() const { return !m_photo.isNull(); }
    const QString& avatarUrl() const { return m_avatarUrl; }
    const QString& initials() const { return m_initials; }

    double tabValue() const { return m_tabValue; }
    // The ends of the blob's flight, in this widget's coordinates.
    QPointF messagesTabCentre() const;
    QPointF avatarCentre() const;
    QRectF cellRect(int tab) const;
    QRectF avatarRect() const;
    QRectF menuRect() const;

    QSize sizeHint() const override;

signals:
    void menuTapped();
    void tabTapped(int tab);
    void avatarTapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QRectF trackRect() const;
    bool hasMenu() const;

    int m_page = 0;
    double m_tabValue = 0.0;
    double m_shrink = 0.0;
    double m_glow = 0.0;
    QString m_initials = QStringLiteral("U");
    QString m_avatarUrl;
    QImage m_photo;
};
