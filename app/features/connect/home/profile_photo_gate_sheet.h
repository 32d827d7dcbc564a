#pragma once

#include <QWidget>

#include <QCoro/QCoroTask>

class CircularProgressIndicator;
class FilledButton;

// The sheet that stops a search without a profile photo: "Take Photo" (the camera dialog) or
// "Choose from Gallery" (the image picker, at most 800 × 800 at quality 85), uploaded as the
// profile photo. It closes with true once the upload has given the photo's public address;
// failures stay inside it as snack bars, and a sheet closed any other way counts as no photo.
class ProfilePhotoGateSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxSide = 800;
    static constexpr int kQuality = 85;
    static constexpr qint64 kSnackBarMs = 4000;

    explicit ProfilePhotoGateSheet(QWidget* parent = nullptr);

    // Shows the sheet over context's navigator; true only after a successful upload.
    static QCoro::Task<bool> show(QWidget* context);

    bool isUploading() const { return m_isUploading; }
    FilledButton* takePhotoButton() const { return m_takePhoto; }
    FilledButton* galleryButton() const { return m_gallery; }

    QCoro::Task<> takePhoto();
    QCoro::Task<> pickFromGallery();
    QCoro::Task<> uploadFile(QString path);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setUploading(bool uploading);
    void showSnackBar(const QString& text);

    bool m_isUploading = false;
    FilledButton* m_takePhoto = nullptr;
    FilledButton* m_gallery = nullptr;
    CircularProgressIndicator* m_spinner = nullptr;
};
