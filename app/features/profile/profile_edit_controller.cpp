/*
 * Keeps the profile editor's fields in memory and moves them between the local preferences, the
 * backend and the page. Loading fills the fields from the backend where it answers and from the
 * preferences otherwise; each later text edit restarts one delayed save, which writes locally
 * before it sends anything. The page learns of new state through changed() and reads it back
 * through the getters. Because the editor can be closed during any network call, the coroutines
 * either check a QPointer before touching members again or work on copies.
 */
#include "app/features/profile/profile_edit_controller.h"

#include "app/core/session/user_session.h"
#include "app/features/account/username_change_screen.h"
#include "app/services/api/user_api_service.h"
#include "app/services/api/user_service.h"
#include "app/services/profile/profile_image_service.h"
#include "app/services/profile/profile_photo.h"
#include "app/utils/app_exception.h"
#include "app/utils/iso_date_time.h"
#include "app/utils/preferences.h"
#include "packages/core/clock/clock.h"

#include <QDebug>
#include <QPointer>

#include <cmath>

namespace {

void profileEditLog(const QString& message)
{
    qDebug().noquote() << "[ProfileEditScreen]" << message;
}

// A missing key and a stored empty text look the same to the callers, which treat both as no
// value.
QString preferenceText(const char* key)
{
    return Preferences::instance().getString(QString::fromLatin1(key)).value_or(QString());
}

// Empty or unreadable text gives no time, which the handle lock takes as no known change.
std::optional<QDateTime> parsedChangeTime(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    const std::optional<IsoDateTime> parsed = IsoDateTime::parse(text);
    if (!parsed)
        return std::nullopt;
    return parsed->toDateTime();
}

constexpr qint64 kSecondsPerDay = 86'400;

// What a profile without stored interests starts with.
QStringList defaultInterests()
{
    return { QStringLiteral("Technology"), QStringLiteral("Philosophy"), QStringLiteral("Music") };
}

Json bioChange(const QString& bio)
{
    return Json { { "bio", bio } };
}

} // namespace

ProfileEditController::ProfileEditController(QObject* parent)
    : QObject(parent)
{
}

// Must run while the members still exist, since flush() copies the pending values out of them.
ProfileEditController::~ProfileEditController()
{
    flush();
}

QCoro::Task<> ProfileEditController::load()
{
    // Turns null if the editor is destroyed during an await. Each co_await below, and each catch,
    // tests it before a member is used; without that the resumed coroutine would write into freed
    // memory.
    QPointer<ProfileEditController> self(this);
    m_loading = true;
    try {
        const std::optional<QString> userId = co_await UserSession::instance().userId();
        if (!self)
            co_return;
        const std::optional<QString> token = co_await UserSession::instance().token();
        if (!self)
            co_return;
        const QString storedHandle = preferenceText(UsernameChangeScreen::kUserHandleKey);
        auto useStoredHandle = [this, &storedHandle] {
            if (!storedHandle.isEmpty()) {
                m_username = storedHandle;
                m_currentHandle = storedHandle;
            }
        };
        // The backend is asked only with both an id and a token; otherwise the names and the
        // handle come from the preferences.
        if (!userId || !token) {
            loadNamesFromLocalStorage();
            useStoredHandle();
        } else {
            try {
                const UserModel user = co_await UserService::getUserData(*userId, token);
                if (!self)
                    co_return;
                // The first name decides for both: if the backend has none, its last name is
                // ignored too and the locally stored name is used whole.
                if (!user.firstName.value_or(QString()).isEmpty()) {
                    m_firstName = *user.firstName;
                    m_lastName = user.lastName.value_or(QString());
                    Preferences::instance().saveName((m_firstName + ' ' + m_lastName).trimmed());
                } else {
                    loadNamesFromLocalStorage();
                }
                // If neither the backend nor the preferences know a handle, m_currentHandle stays
                // unset and the username is editable.
                if (!user.handle.value_or(QString()).isEmpty()) {
                    m_username = *user.handle;
                    m_currentHandle = *user.handle;
                    Preferences::instance().setString(
                        QString::fromLatin1(UsernameChangeScreen::kUserHandleKey), *user.handle);
                } else {
                    useStoredHandle();
                }
                // The text is stored only once it has parsed, so an unreadable answer can't
                // overwrite a good local time.
                const QString changedAt = user.handleUpdatedAt.value_or(QString());
                if (const std::optional<QDateTime> parsed = parsedChangeTime(changedAt)) {
                    m_lastHandleChange = parsed;
                    Preferences::instance().setString(
                        QString::fromLatin1(UsernameChangeScreen::kLastUsernameChangeDateKey), changedAt);
                }
            } catch (const std::exception& error) {
                // A failed request ends here and not in the outer catch, so the email, bio, photo
                // and interests below are still loaded.
                if (!self)
                    co_return;
                profileEditLog(QStringLiteral("Loading the profile failed: %1").arg(QString::fromUtf8(error.what())));
                loadNamesFromLocalStorage();
                useStoredHandle();
            }
        }
        // Reached with no time when the user is signed out, the request failed or the backend sent
        // none; a time from the backend wins over the local one.
        if (!m_lastHandleChange)
            m_lastHandleChange = parsedChangeTime(preferenceText(UsernameChangeScreen::kLastUsernameChangeDateKey));
        m_bio = preferenceText(kUserBioKey);
        m_email = Preferences::instance().getEmail().value_or(QString());
        const QString image = preferenceText(ProfileImageService::kProfileImageUrlKey);
        if (!image.isEmpty())
            m_imageAddress = image;
        const std::optional<QStringList> interests
            = Preferences::instance().getStringList(QString::fromLatin1(kUserInterestsKey));
        // An empty stored list counts as none and gives the defaults as well.
        m_interests = interests && !interests->isEmpty() ? *interests : defaultInterests();
    } catch (const std::exception& error) {
        if (!self)
            co_return;
        profileEditLog(QStringLiteral("Loading failed: %1").arg(QString::fromUtf8(error.what())));
    }
    m_loading = false;
    emit changed();
}

// The first space divides the name: "Anna Maria Lee" becomes "Anna" and "Maria Lee". With no
// stored name the fields stay as they are.
void ProfileEditController::loadNamesFromLocalStorage()
{
    const QString name = Preferences::instance().getName().value_or(QString());
    if (name.isEmpty())
        return;
    QStringList pieces = name.split(' ');
    m_firstName = pieces.takeFirst();
    m_lastName = pieces.join(' ');
}

// The comparison keeps a text field that is set to the value it already has from starting a save;
// the other two setters do the same.
void ProfileEditController::setFirstName(const QString& text)
{
    if (text == m_firstName)
        return;
    m_firstName = text;
    scheduleAutoSave();
    emit changed();
}

void ProfileEditController::setLastName(const QString& text)
{
    if (text == m_lastName)
        return;
    m_lastName = text;
    scheduleAutoSave();
    emit changed();
}

void ProfileEditController::setBio(const QString& text)
{
    if (text == m_bio)
        return;
    m_bio = text;
    scheduleAutoSave();
    emit changed();
}

// The path is taken by value because the coroutine outlives the caller's argument. The flag is set
// before the first await, so a second call can't slip in between.
QCoro::Task<ProfileImageUploadResult> ProfileEditController::uploadPhoto(QString path)
{
    if (m_uploading)
        co_return ProfileImageUploadResult {};
    QPointer<ProfileEditController> self(this);
    m_selectedImagePath = path;
    m_uploading = true;
    emit changed();
    ProfileImageUploadResult result;
    const std::optional<QString> userId = co_await UserSession::instance().userId();
    // Without an id the result stays at its default and is handled below like a failed upload.
    if (userId && !userId->isEmpty()) {
        ProfileImageService service;
        result = co_await service.uploadProfileImage(path, *userId);
    } else {
        profileEditLog(QStringLiteral("No user id: the photo is not uploaded"));
    }
    if (!self)
        co_return result;
    // On failure only the chosen file is dropped. m_imageAddress was never touched, so the earlier
    // photo shows again.
    m_uploading = false;
    if (result.isUploaded())
        m_imageAddress = result.address;
    else
        m_selectedImagePath.clear();
    emit changed();
    co_return result;
}

// No member is used after the first await, so no QPointer is needed. If the backend refuses, the
// fields stay empty and the refusal is just logged.
QCoro::Task<> ProfileEditController::removePhoto()
{
    m_imageAddress.clear();
    m_selectedImagePath.clear();
    emit changed();
    const std::optional<QString> userId = co_await UserSession::instance().userId();
    if (!userId) {
        ProfilePhoto::instance().setAddress(QString());
        co_return;
    }
    ProfileImageService service;
    const bool removed = co_await service.deleteProfileImage();
    profileEditLog(removed ? QStringLiteral("Photo removed") : QStringLiteral("The backend kept the photo"));
}

// Each item counts a quarter, and text of spaces alone counts as empty: both names and a photo
// without a bio give 3 / 4 = 0.75, shown as 75 percent. A photo still uploading already counts.
double ProfileEditController::completeness() const
{
    int filled = 0;
    filled += m_firstName.trimmed().isEmpty() ? 0 : 1;
    filled += m_lastName.trimmed().isEmpty() ? 0 : 1;
    filled += m_bio.trimmed().isEmpty() ? 0 : 1;
    filled += (!m_imageAddress.isEmpty() || !m_selectedImagePath.isEmpty()) ? 1 : 0;
    return filled / 4.0;
}

int ProfileEditController::completenessPercent() const
{
    return int(std::lround(completeness() * 100));
}

// Needs m_lastHandleChange to be set; both callers test it first. The division drops the started
// day, so 13 days and 23 hours count as 13.
int ProfileEditController::daysSinceHandleChange() const
{
    const qint64 seconds = m_lastHandleChange->toUTC().secsTo(Clock::instance().now().toUTC());
    return int(seconds / kSecondsPerDay);
}

// Without a current handle there is nothing to lock, even if a change time is known. Otherwise day
// 13 is still locked and day 14 is open.
bool ProfileEditController::isUsernameEditable() const
{
    if (!m_currentHandle || m_currentHandle->isEmpty() || !m_lastHandleChange)
        return true;
    return daysSinceHandleChange() >= kUsernameLockDays;
}

// Ten days after a change this gives 4, and after twenty it gives 0 instead of -6. It looks at the
// time alone, not at whether a handle exists.
int ProfileEditController::daysUntilUsernameEditable() const
{
    if (!m_lastHandleChange)
        return 0;
    return std::max(0, kUsernameLockDays - daysSinceHandleChange());
}

// An empty answer changes nothing. Otherwise the lock starts at once in memory; nothing is stored
// or scheduled here.
void ProfileEditController::applyHandleChange(const QString& handle)
{
    if (handle.isEmpty())
        return;
    m_username = handle;
    m_currentHandle = handle;
    m_lastHandleChange = Clock::instance().now().toUTC();
    emit changed();
}

// Dropping the earlier timer merges quick edits into one save: edits at 0 and 1000 ms are saved
// together at 2500 ms.
void ProfileEditController::scheduleAutoSave()
{
    cancelAutoSave();
    m_autoSaveTimer = Clock::instance().schedule(kAutoSaveDelayMs, this, [this] {
        // Cleared before the save starts, so that a flush() during it doesn't take the fired timer
        // for a pending one and save again.
        m_autoSaveTimer = 0;
        autoSave();
    });
}

void ProfileEditController::cancelAutoSave()
{
    if (m_autoSaveTimer) {
        Clock::instance().cancel(m_autoSaveTimer);
        m_autoSaveTimer = 0;
    }
}

// A timer id of 0 means that no edit is waiting, so leaving an unchanged editor saves nothing.
void ProfileEditController::flush()
{
    if (!m_autoSaveTimer)
        return;
    cancelAutoSave();
    // Runs on after the editor has gone: it holds copies of the values only.
    save(saveValues());
}

ProfileEditController::SaveValues ProfileEditController::saveValues() const
{
    return { .firstName = m_firstName.trimmed(),
        .lastName = m_lastName.trimmed(),
        .bio = m_bio.trimmed(),
        .interests = m_interests,
        .imageAddress = m_imageAddress };
}

// The values are copied now, but passing self lets save() pick up a newer bio later. Anything
// short of full success shows as savedLocally.
QCoro::Task<> ProfileEditController::autoSave()
{
    QPointer<ProfileEditController> self(this);
    setSaveStatus(SaveStatus::saving);
    const bool synced = co_await save(saveValues(), self);
    if (self)
        setSaveStatus(synced ? SaveStatus::saved : SaveStatus::savedLocally);
}

// Static, so it can't reach into an editor that is gone; the one way back is the QPointer, which
// is tested before use.
QCoro::Task<bool> ProfileEditController::save(SaveValues values, QPointer<ProfileEditController> editor)
{
    try {
        Preferences& preferences = Preferences::instance();
        // A QCoro task runs at once up to its first suspension, so these local writes are done
        // before flush(), and with it the destructor, returns.
        preferences.saveName((values.firstName + ' ' + values.lastName).trimmed());
        preferences.setString(QString::fromLatin1(kUserBioKey), values.bio);
        preferences.setStringList(QString::fromLatin1(kUserInterestsKey), values.interests);
        // An empty address is skipped, so saving a text edit doesn't clear the shared photo.
        if (!values.imageAddress.isEmpty())
            ProfilePhoto::instance().setAddress(values.imageAddress);

        const std::optional<QString> userId = co_await UserSession::instance().userId();
        const std::optional<QString> token = co_await UserSession::instance().token();
        // Without a signed-in user or a first name nothing is sent, and the local copy is the
        // result.
        if (!userId || !token || values.firstName.isEmpty())
            co_return false;
        co_await UserService::createUser(values.firstName, values.lastName, token, *userId);
        // The bio is read again once the names are in: an edit made meanwhile goes with them.
        const QString bio = editor ? editor->m_bio.trimmed() : values.bio;
        // An empty bio isn't sent, so the names alone decide the outcome.
        if (bio.isEmpty())
            co_return true;
        UserApiService api;
        const ApiResponse<Json> answer = co_await api.updateUserProfile(*token, bioChange(bio), *userId);
        if (!answer.success())
            profileEditLog(QStringLiteral("The bio was not saved: %1").arg(answer.error().value_or(QString())));
        co_return answer.success();
    } catch (const std::exception& error) {
        // Errors end here as false because flush() drops the task, and nobody would be there to
        // catch them.
        profileEditLog(QStringLiteral("Saving failed: %1").arg(QString::fromUtf8(error.what())));
    } catch (...) {
        profileEditLog(QStringLiteral("Saving failed"));
    }
    co_return false;
}

void ProfileEditController::setSaveStatus(SaveStatus status)
{
    m_saveStatus = status;
    emit changed();
}

// The flag admits one request at a time and is cleared on success and on failure alike, provided
// the editor still exists.
QCoro::Task<BioSuggestion> ProfileEditController::generateBio()
{
    if (m_generatingBio)
        co_return BioSuggestion {};
    QPointer<ProfileEditController> self(this);
    m_generatingBio = true;
    emit changed();
    BioSuggestion suggestion;
    try {
        const std::optional<QString> token = co_await UserSession::instance().token();
        // Thrown so that a missing token takes the same path as a failed request and is reported
        // as failed.
        if (!token || token->isEmpty())
            throw AppException(QStringLiteral("Not authenticated"));
        const BioGenerationResult result = co_await UserService::generateBio(token);
        // Missing counts are read as 3 required and 0 completed, so one completed session alone
        // gives 2 still needed. Other refusals, and success without options, match neither branch
        // and leave the kind at none.
        if (!result.success && result.error == QString::fromLatin1(BioGenerationResult::kNotEnoughData)) {
            suggestion.kind = BioSuggestion::Kind::notEnoughData;
            suggestion.callsNeeded = int(result.sessionsRequired.value_or(3) - result.sessionsCompleted.value_or(0));
        } else if (result.success && !result.options.isEmpty()) {
            suggestion.kind = BioSuggestion::Kind::options;
            suggestion.options = result.options;
        }
    } catch (const std::exception& error) {
        profileEditLog(QStringLiteral("Generating a bio failed: %1").arg(QString::fromUtf8(error.what())));
        suggestion = BioSuggestion {};
        suggestion.kind = BioSuggestion::Kind::failed;
    }
    // The suggestion is a local value, so it is returned even when the editor has gone.
    if (self) {
        m_generatingBio = false;
        emit changed();
    }
    co_return suggestion;
}

QString ProfileEditController::notEnoughDataText(int callsNeeded)
{
    // The backend may count more sessions than it asks for; still ask for at least one more.
    const int needed = std::max(1, callsNeeded);
    // The first arg() fills the number and the second the plural ending: 1 gives "1 more video
    // call", 2 gives "2 more video calls".
    return QStringLiteral("Complete %1 more video call%2 so we can get to know you better! We need at least 3 "
                          "conversations to write a bio that truly reflects who you are.")
        .arg(needed)
        .arg(needed == 1 ? QString() : QStringLiteral("s"));
}
