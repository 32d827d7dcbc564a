#pragma once

#include "app/features/social/media/dm_media_style.h"
#include "app/platform/audio_player.h"

#include <QList>
#include <QWidget>

// One voice note in a conversation: the play button, the waveform as a progress bar that a tap or
// a drag seeks, the time (what is left while it plays), and the transcript, folded to two lines
// with "Show More" / "Show Less" when it is long. Every bubble listens to the app's one player;
// only the loaded note's bubble moves.
class DmAudioMessageBubble : public QWidget {
    Q_OBJECT
public:
    DmAudioMessageBubble(QString audioUrl, int durationSeconds, QString transcript, QList<double> waveform, bool isOwn,
        QWidget* parent = nullptr);

    // The height a bubble this wide needs, folded or not.
    static int heightFor(const DmMediaStyle& style, int width, const QString& transcript, bool expanded);
    // The width a bubble takes where available is free.
    static int widthFor(const DmMediaStyle& style, int available);

    const QString& audioUrl() const { return m_audioUrl; }
    bool isPlaying() const { return m_playing; }
    bool isExpanded() const { return m_expanded; }
    qint64 positionMs() const { return m_positionMs; }
    qint64 totalMs() const { return m_totalMs; }
    double progress() const;
    QString timeText() const;
    // "Show More", "Show Less", or empty for a transcript that does not fold.
    QString foldLabel() const;
    // The values the waveform shows at its present width.
    QList<double> shownBars() const;
    QRect playRect() const;
    QRect waveformRect() const;
    QRect transcriptRect() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    // The transcript folded or unfolded: the bubble wants another height.
    void heightChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void onPlayerState(const PlayerState& state);
    void onPosition(qint64 positionMs);
    void seekTo(double x);
    int timeWidth() const;

    DmMediaStyle m_style;
    QString m_audioUrl;
    QString m_transcript;
    QList<double> m_waveform;
    bool m_own;
    bool m_expanded = false;
    bool m_dragging = false;
    bool m_playing = false;
    qint64 m_positionMs = 0;
    qint64 m_totalMs = 0;
    enum class Press { none, play, waveform, transcript } m_press = Press::none;
    double m_pressX = 0;
};
