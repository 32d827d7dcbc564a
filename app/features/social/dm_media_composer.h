#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

class DmConversationController;
class QWidget;

// The voice notes and pictures a conversation sends: recording with its bar's state, the send of a
// finished note, the attachment sheet, picking a file or taking a photo, and the upload and send of
// a picture. Nothing is uploaded for a conversation that is not live; a note or picture that does
// not get through says so. A recording still running when the conversation closes is discarded.
class DmMediaComposer : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kSnackBarMs = 4000;
    static constexpr int kPickedMaxSide = 1200;
    static constexpr int kPickedQuality = 80;

    DmMediaComposer(DmConversationController* controller, QWidget* screen);
    ~DmMediaComposer() override;

    bool isRecording() const { return m_recording; }
    bool isSendingAudio() const { return m_sendingAudio; }
    bool isUploadingImage() const { return m_uploadingImage; }
    double level() const { return m_level; }
    int elapsedSeconds() const;

    QCoro::Task<> startAudioRecording();
    QCoro::Task<> cancelAudioRecording();
    QCoro::Task<> stopAndSendAudioRecording();

    // The attachment sheet, then the file picker or the camera.
    QCoro::Task<> showAttachmentOptions();
    QCoro::Task<> pickImage();
    QCoro::Task<> takePhoto();
    QCoro::Task<> sendImage(QString path);

signals:
    void changed();
    void snackBar(const QString& message, qint64 durationMs);
    // A note or picture was added to the conversation.
    void sent();

private:
    bool canSend() const;
    void setRecording(bool recording);

    QPointer<DmConversationController> m_controller;
    QPointer<QWidget> m_screen;
    bool m_recording = false;
    bool m_sendingAudio = false;
    bool m_uploadingImage = false;
    double m_level = 0;
};
