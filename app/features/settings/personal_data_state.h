#pragma once

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <utility>

// What the personal data page does, without its views: the name on the account (read from the
// backend, else from the local copy; updated on the backend first and only then locally), the two
// data-use switches, neither stored nor sent (on at every opening, a change lasts as long as the
// page), and the deletion of the account with everything of the user that this device keeps.
class PersonalDataState : public QObject {
    Q_OBJECT
public:
    enum class NameUpdate { emptyFirstName, noSession, updated, failed };
    Q_ENUM(NameUpdate)

    explicit PersonalDataState(QObject* parent = nullptr);

    // First and last name: the backend's, else the stored name's first word and the rest;
    // none without a signed-in user or when reading fails.
    QCoro::Task<std::optional<std::pair<QString, QString>>> loadUserName();
    // The stored name's first word and the rest ("" for each that is missing).
    static std::pair<QString, QString> splitName(const QString& name);

    // Sends the trimmed names; the local name changes only once the backend has taken them.
    QCoro::Task<NameUpdate> updateUserName(QString firstName, QString lastName);
    bool isUpdating() const { return m_isUpdating; }

    bool dataCollectionEnabled() const { return m_dataCollectionEnabled; }
    bool dataSharingEnabled() const { return m_dataSharingEnabled; }
    void setDataCollectionEnabled(bool enabled);
    void setDataSharingEnabled(bool enabled);

    // Deletes the signed-in user at the sign-in service; once it is gone, ends the session and
    // removes every key of the user, the coin wallet's balance included. The error's text when
    // the deletion failed, in which case nothing local changed. Holds nothing of a screen.
    static QCoro::Task<std::optional<QString>> deleteUserAccount();

signals:
    void changed();

private:
    bool m_isUpdating = false;
    bool m_dataCollectionEnabled = true;
    bool m_dataSharingEnabled = true;
};
