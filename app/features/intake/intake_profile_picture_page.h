#pragma once

#include "app/features/intake/intake_page_kit.h"

#include <QImage>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class ClockTimer;
class IntakeAvatar;
class IntakePhotoSourceSheet;
class StyledText;

// The optional last step of the intake: a profile photo taken with the camera or chosen from a
// file, uploaded at once; the wizard then finishes. A user who has a photo already never sees it.
class IntakeProfilePicturePage : public IntakeMagentaPage {
    Q_OBJECT
public:
    static constexpr qint64 kExistingPhotoDelayMs = 300;
    static constexpr qint64 kAfterUploadMs = 800;
    static constexpr qint64 kPulseMs = 1500;
    static constexpr int kPickedImageMaxSide = 800;
    static constexpr int kPickedImageQuality = 85;

    // Both of the page's skip controls and its continue action call next; the wizard gives its
    // finish for next and skip.
    IntakeProfilePicturePage(IntakePageActions actions, QWidget* parent = nullptr);
    ~IntakeProfilePicturePage() override;

    bool isChecking() const { return m_checking; }
    bool isUploading() const { return m_uploading; }
    bool hasPickedPhoto() const { return !m_picked.isNull(); }
    const std::optional<QString>& uploadedAddress() const { return m_uploaded; }
    FilledButton* mainButton() const { return m_mainButton; }
    IntakePhotoSourceSheet* sourceSheet() const { return m_sheet; }

    void showImageSourceDialog();
    QCoro::Task<> pickImage();
    QCoro::Task<> takePhoto();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void checkExistingProfilePicture();
    QCoro::Task<> upload(QString path);
    void refresh();
    void showSnackBar(const QString& text, const QColor& background, qint64 durationMs);

    IntakePageActions m_actions;
    bool m_checking = true;
    bool m_uploading = false;
    QImage m_picked;
    std::optional<QString> m_uploaded;
    QWidget* m_content = nullptr;
    QWidget* m_spinner = nullptr;
    IntakeAvatar* m_avatar = nullptr;
    StyledText* m_caption = nullptr;
    FilledButton* m_mainButton = nullptr;
    IntakePhotoSourceSheet* m_sheet = nullptr;
};

// The round photo with its ring: the picked photo, else a person icon, with the camera badge,
// the upload veil, and a gentle pulse while no photo is picked.
class IntakeAvatar : public QWidget {
    Q_OBJECT
public:
    IntakeAvatar(const IntakeStyle& style, std::function<void()> onTap, QWidget* parent = nullptr);
    void setState(const QImage& photo, bool uploading);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    IntakeStyle m_style;
    std::function<void()> m_onTap;
    QImage m_photo;
    bool m_uploading = false;
    QWidget* m_veilSpinner = nullptr;
    ClockTimer* m_pulse = nullptr;
};

// The modal sheet of photo sources that rises from the bottom over a barrier: "Take Photo" and
// "Choose a Photo". Open, it holds the keyboard, also after a click on it, and Tab stays within
// it: Escape closes it alone, and the focus goes back where it was.
class IntakePhotoSourceSheet : public QWidget {
    Q_OBJECT
public:
    IntakePhotoSourceSheet(
        const IntakeStyle& style, std::function<void()> onCamera, std::function<void()> onFile, QWidget* parent);

    void open();
    void dismiss();
    bool isOpen() const { return isVisible(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    IntakeStyle m_style;
    QWidget* m_panel = nullptr;
    QPointer<QWidget> m_focusBefore;
};
