#pragma once

#include "app/features/social/media/dm_media_style.h"

#include <QImage>
#include <QWidget>

#include <optional>

class CircularProgressIndicator;

// One picture in a conversation: 240 wide and as high as its shape asks (80 to 360), cut to
// cover that box, framed, with a spinner while it loads and "Image unavailable" when it cannot.
// A tap opens the full-screen viewer.
class DmImageMessageBubble : public QWidget {
    Q_OBJECT
public:
    enum class State { loading, loaded, failed };

    DmImageMessageBubble(
        QString imageUrl, std::optional<int> width, std::optional<int> height, bool isOwn, QWidget* parent = nullptr);

    const QString& imageUrl() const { return m_imageUrl; }
    State state() const { return m_state; }
    const QImage& picture() const { return m_picture; }
    // Shows a picture already at hand instead of the address's (previews).
    void setPicture(const QImage& picture);

    // Opens the viewer over the app; none when there is nowhere to show it.
    void showFullScreen();

    QSize sizeHint() const override;

signals:
    void viewerOpened();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void load();

    DmMediaStyle m_style;
    QString m_imageUrl;
    QSize m_size;
    bool m_own;
    State m_state = State::loading;
    bool m_requested = false;
    QImage m_picture;
    CircularProgressIndicator* m_spinner = nullptr;
};
