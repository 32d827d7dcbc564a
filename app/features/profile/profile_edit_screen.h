#pragma once

#include "app/features/profile/profile_edit_controller.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QWidget>

class CircularProgressIndicator;
class CompletenessGauge;
class FilledButton;
class LockChip;
class MaterialIconView;
class ProfileAvatar;
class QBoxLayout;
class QLineEdit;
class QPlainTextEdit;
class StyledText;

// The full screen on which the signed-in user edits the profile others see: photo, names, bio,
// with the e-mail and the handle beside them. There is no save button: every edit is saved by
// itself 1.5 s after the last one, and the status line says where it went.
class ProfileEditScreen : public QWidget {
    Q_OBJECT
public:
    explicit ProfileEditScreen(QWidget* parent = nullptr);
    ~ProfileEditScreen() override;

    ProfileEditController& controller() const { return *m_controller; }

    // The texts of the parts, as shown.
    QString statusText() const;
    QString completenessTitle() const;
    QString completenessLine() const;
    QString counterText() const;
    // The picture in the avatar; null while the person icon shows.
    const QImage& avatarPicture() const { return m_picture; }

    // The flows behind the buttons, for the screen's own taps and for tests.
    QCoro::Task<> generateBio();
    QCoro::Task<> openPhotoSheet();
    QCoro::Task<> choosePhoto();
    QCoro::Task<> takePhoto();
    QCoro::Task<> removePhoto();
    QCoro::Task<> changeUsername();
    // The sheets, each completing when it closes.
    QCoro::Task<> showNotEnoughDataSheet(int callsNeeded);
    QCoro::Task<> showBioOptionsSheet(QStringList options);
    QCoro::Task<> showBioDiffSheet(QString currentBio, QString suggestion);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildAvatarSection();
    QWidget* buildCompletenessCard();
    QWidget* buildFormCard();
    QWidget* buildBioCard();
    QWidget* buildStatusLine();
    QLineEdit* makeField(const QString& hint, QWidget* parent);
    void refresh();
    // Puts the content at its place, lowered by what remains of the entrance slide.
    void placeContent();
    QCoro::Task<> upload(QString path, bool fromCamera);
    void showSnackBar(const QString& text, const QColor& background, qint64 durationMs);

    ProfileEditController* m_controller = nullptr;
    bool m_entered = false;
    // The share of the entrance slide still to go: 1 when the content starts low, 0 in place.
    double m_slide = 0.0;
    CircularProgressIndicator* m_loadingSpinner = nullptr;
    QWidget* m_content = nullptr;
    ProfileAvatar* m_avatar = nullptr;
    StyledText* m_avatarLabel = nullptr;
    QWidget* m_completenessCard = nullptr;
    CompletenessGauge* m_gauge = nullptr;
    StyledText* m_completenessTitle = nullptr;
    StyledText* m_completenessLine = nullptr;
    QWidget* m_emailSection = nullptr;
    StyledText* m_email = nullptr;
    QWidget* m_usernameRow = nullptr;
    StyledText* m_username = nullptr;
    MaterialIconView* m_usernameChevron = nullptr;
    LockChip* m_usernameChip = nullptr;
    StyledText* m_usernameLock = nullptr;
    QBoxLayout* m_names = nullptr;
    QLineEdit* m_firstName = nullptr;
    QLineEdit* m_lastName = nullptr;
    QPlainTextEdit* m_bio = nullptr;
    FilledButton* m_bioButton = nullptr;
    StyledText* m_counter = nullptr;
    MaterialIconView* m_statusIcon = nullptr;
    CircularProgressIndicator* m_statusSpinner = nullptr;
    StyledText* m_status = nullptr;
    QString m_shownImage;
    QImage m_picture;
};
