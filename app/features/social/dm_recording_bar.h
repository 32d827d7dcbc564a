#pragma once

#include "app/features/social/media/dm_media_style.h"

#include <QWidget>

class CircularProgressIndicator;

// What stands in place of the input while a voice note records: the close button, a red dot, the
// time so far, the live level meter and the send button (grey with a spinner while the last note
// is still being sent).
class DmRecordingBar : public QWidget {
    Q_OBJECT
public:
    explicit DmRecordingBar(QWidget* parent = nullptr);

    void setElapsedSeconds(int seconds);
    void setLevel(double level);
    void setSending(bool sending);

    QString elapsedText() const;
    double level() const { return m_level; }
    bool isSending() const { return m_sending; }
    QRect closeRect() const;
    QRect sendRect() const;
    QRect meterRect() const;

    QSize sizeHint() const override;

signals:
    void cancelRequested();
    void sendRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int timeWidth() const;

    DmMediaStyle m_style;
    int m_seconds = 0;
    double m_level = 0;
    bool m_sending = false;
    CircularProgressIndicator* m_spinner = nullptr;
};
