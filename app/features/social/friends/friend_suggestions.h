#pragma once

#include "app/utils/wire_json.h"

#include <QList>
#include <QObject>

#include <QCoro/QCoroTask>

// Friends suggested from the device's contacts: access is asked for, the numbers are normalised
// and looked up, and the matches keep the contact's own name. Where the platform refuses access
// nothing is read and nothing is sent: the screen offers "Allow". Where no plugin answers (this
// desktop) the load fails quietly and there are no suggestions.
class FriendSuggestions : public QObject {
    Q_OBJECT
public:
    explicit FriendSuggestions(QObject* parent = nullptr);

    QCoro::Task<> loadDeviceContacts();
    // The "Allow" button: asks again and loads when granted.
    QCoro::Task<> requestPermission();

    // Shows access as refused without asking (for the gallery).
    void showRefused();
    // Shows a finished check that matched nobody, without asking (for the gallery).
    void showNoMatches();

    bool permissionDenied() const { return m_denied; }
    bool isLoading() const { return m_loading; }
    bool isLoaded() const { return m_loaded; }
    const QList<Json>& suggestions() const { return m_suggestions; }

signals:
    void changed();

private:
    void settle();

    bool m_denied = false;
    bool m_loading = false;
    bool m_loaded = false;
    QList<Json> m_suggestions;
};
