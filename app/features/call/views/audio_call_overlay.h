#pragma once

#include <QImage>
#include <QRectF>
#include <QWidget>

#include <functional>

class AnimationController;

// The full view of an audio-only call between friends: the partner's photo (or initials) pulsing
// gently, the name, the time since the call began, and mute, speaker and end buttons.
class AudioCallOverlay : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        QString partnerName {};
        QString partnerAvatar {};
        bool isMicEnabled = true;
        bool isSpeakerOn = false;
        qint64 elapsedMs = 0;
        // The room's repeating pulse; its value is the avatar's scale. None: no pulse.
        const AnimationController* pulseAnimation = nullptr;
        double pulseMin = 1.0;
        double pulseMax = 1.0;
        std::function<void()> onToggleMute {};
        std::function<void()> onToggleSpeaker {};
        std::function<void()> onEndCall {};
    };

    explicit AudioCallOverlay(Inputs inputs, QWidget* parent = nullptr);

    static QString audioInitials(const QString& name);
    static QString formatElapsed(qint64 elapsedMs);

    // The photo when it has loaded; initials are shown otherwise.
    bool showsPhoto() const { return !m_photo.isNull(); }
    QString elapsedText() const { return formatElapsed(m_inputs.elapsedMs); }

    struct Button {
        QRectF circle;
        QString label {};
        bool isActive;
    };
    // Mute, speaker, end, in this order.
    QList<Button> buttons() const;

signals:
    // The avatar's photo has loaded or failed.
    void avatarSettled();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRectF avatarRect() const;
    void placeTapAreas();

    Inputs m_inputs;
    QImage m_photo;
    QList<QWidget*> m_tapAreas;
};
