#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include "app/services/profile/profile_image_service.h"

#include <QCoro/QCoroTask>

#include <optional>

// What the bio button's request came to: a sheet to open, or the failure snack bar.
struct BioSuggestion {
    enum class Kind {
        // Nothing to show (no usable options).
        none,
        // The backend does not know the user well enough yet: callsNeeded more video calls.
        notEnoughData,
        // Options to pick from, in the order received.
        options,
        // The request failed: the snack bar says so.
        failed,
    };

    Kind kind = Kind::none;
    int callsNeeded = 0;
    QStringList options;
};

// The profile editor's state and its saving, without widgets: loads the names, handle, bio and
// photo address (backend first, local values as fallback), works out the handle lock and the
// completeness, and saves every edit 1500 ms after the last one, locally first, then to the
// backend. Leaving the editor saves pending edits at once instead of dropping them.
class ProfileEditController : public QObject {
    Q_OBJECT
public:
    enum class SaveStatus { idle, saving, saved, savedLocally };
    Q_ENUM(SaveStatus)

    static constexpr qint64 kAutoSaveDelayMs = 1500;
    static constexpr int kUsernameLockDays = 14;
    static constexpr int kBioMaxLength = 150;
    // Above this many characters the bio counter turns orange.
    static constexpr int kBioWarningLength = 135;

    static constexpr auto kUserBioKey = "user_bio";
    static constexpr auto kUserInterestsKey = "user_interests";

    explicit ProfileEditController(QObject* parent = nullptr);
    // Saves edits still waiting for the debounce.
    ~ProfileEditController() override;

    // Fills the fields once; loading() is false afterwards, whatever happened.
    QCoro::Task<> load();
    bool loading() const { return m_loading; }

    const QString& firstName() const { return m_firstName; }
    const QString& lastName() const { return m_lastName; }
    const QString& bio() const { return m_bio; }
    // The bare handle shown in the username row; empty means "Set username".
    const QString& username() const { return m_username; }
    const QString& email() const { return m_email; }
    const QString& imageAddress() const { return m_imageAddress; }
    const QStringList& interests() const { return m_interests; }
    std::optional<QDateTime> lastHandleChange() const { return m_lastHandleChange; }
    SaveStatus saveStatus() const { return m_saveStatus; }

    // Edits of the fields: each schedules the auto-save.
    void setFirstName(const QString& text);
    void setLastName(const QString& text);
    void setBio(const QString& text);

    // The photo: a file chosen or captured in this visit shows while it uploads; a failed upload
    // takes it back. None of this schedules the auto-save.
    const QString& selectedImagePath() const { return m_selectedImagePath; }
    bool uploading() const { return m_uploading; }
    // Uploads path as the profile photo; a second call while one runs fails at once, and so does
    // one without a signed-in user.
    QCoro::Task<ProfileImageUploadResult> uploadPhoto(QString path);
    // Shows no photo at once, then asks the backend to remove it.
    QCoro::Task<> removePhoto();

    // The share of the four items (first name, last name, bio, photo) that are filled in.
    double completeness() const;
    int completenessPercent() const;

    // The handle lock, in whole UTC days since the last change.
    bool isUsernameEditable() const;
    int daysUntilUsernameEditable() const;
    // The username screen's answer: the new handle, changed now.
    void applyHandleChange(const QString& handle);

    // Runs a pending save now (leaving the editor).
    void flush();

    // Asks the backend for bio texts. At most one request at a time: a second call while one runs
    // answers none at once.
    QCoro::Task<BioSuggestion> generateBio();
    bool generatingBio() const { return m_generatingBio; }

    // "Complete N more video call(s) ..." for the not-enough-data sheet.
    static QString notEnoughDataText(int callsNeeded);

signals:
    void changed();

private:
    struct SaveValues {
        QString firstName;
        QString lastName;
        QString bio;
        QStringList interests;
        QString imageAddress;
    };

    void loadNamesFromLocalStorage();
    void scheduleAutoSave();
    void cancelAutoSave();
    SaveValues saveValues() const;
    QCoro::Task<> autoSave();
    void setSaveStatus(SaveStatus status);
    int daysSinceHandleChange() const;

    // Writes the values locally, then sends them; true when the backend took every part it was
    // sent. The bio sent is editor's at that moment while editor is still there.
    static QCoro::Task<bool> save(SaveValues values, QPointer<ProfileEditController> editor = {});

    QString m_firstName;
    QString m_lastName;
    QString m_bio;
    QString m_username;
    QString m_email;
    QString m_imageAddress;
    QString m_selectedImagePath;
    bool m_uploading = false;
    QStringList m_interests;
    std::optional<QString> m_currentHandle;
    std::optional<QDateTime> m_lastHandleChange;
    bool m_loading = true;
    bool m_generatingBio = false;
    SaveStatus m_saveStatus = SaveStatus::idle;
    quint64 m_autoSaveTimer = 0;
};
