#pragma once

#include "app/features/history/clips_tab_controller.h"
#include "app/features/history/history_style.h"

#include <QHash>
#include <QImage>
#include <QWidget>

class AnimationController;
class QVBoxLayout;

// One clip of a past call as a card: the picture (a shimmer while rendering), the caption, the
// category and length with the render state or the Share pill, and Approve / Decline for the
// clip's partner while it waits for consent.
class ClipCard : public QWidget {
    Q_OBJECT
public:
    ClipCard(ClipItem clip, const ClipsTabController* controller, const AnimationController* pulse,
        const QHash<QString, QImage>* thumbnails, QWidget* parent = nullptr);

    const ClipItem clip;
    QRectF mediaRect() const;
    QRectF shareRect() const;
    QRectF approveRect() const;
    QRectF declineRect() const;
    bool hasShare() const;
    bool hasConsent() const;

    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }
    QSize sizeHint() const override;

signals:
    void tapped();
    void shareTapped();
    void consentTapped(bool approved);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void paintMedia(QPainter& p, const QRectF& media);
    void paintPill(
        QPainter& p, const QRectF& box, const QString& label, const QColor& fill, const QColor& ink, bool outlined);

    const ClipsTabController* m_controller;
    const AnimationController* m_pulse;
    const QHash<QString, QImage>* m_thumbnails;
    HistoryStyle m_style;
};

// The second tab of a past call's detail: the call's clips in one of six states, polled while
// they are being made.
class ClipsTab : public QWidget {
    Q_OBJECT
public:
    ClipsTab(VideoRoom room, QString partnerUserId, QWidget* parent = nullptr);
    ~ClipsTab() override;

    ClipsTabController* controller() const { return m_controller; }
    QList<ClipCard*> cards() const;
    // The card actions, also for the tests.
    void openClip(const ClipItem& clip);
    void shareClip(const ClipItem& clip);

    // 0.9 to 1.0 over the pulse's run.
    static double pulseScale(double value);

private:
    void render();
    QWidget* buildContent();
    QWidget* buildMessage(int kind, const QString& title, const QString& text);
    void loadThumbnails();
    void showSnackBar(const QString& text, ClipsTabController::Tone tone);

    ClipsTabController* m_controller;
    AnimationController* m_pulse;
    QVBoxLayout* m_layout;
    QWidget* m_content = nullptr;
    QHash<QString, QImage> m_thumbnails;
    HistoryStyle m_style;
};
