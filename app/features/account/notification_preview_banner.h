#pragma once

#include <QWidget>

class AnimationController;

// The sample notification that drops in near the top of the page: the app icon, "Talvio" with a
// "NEW" badge, a made-up match message, and "now" over a magenta dot. It fades in while sliding
// down over 500 ms.
class NotificationPreviewBanner : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kEntranceMs = 500;

    explicit NotificationPreviewBanner(QWidget* parent = nullptr);

    static QString message();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AnimationController* m_entrance;
};
