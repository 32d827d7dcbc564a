#pragma once

#include "app/models/friend_info.h"
#include "app/utils/wire_json.h"

#include <QObject>

#include <QCoro/QCoroTask>

class ClockTimer;

// Finding users by handle: each change of the field's text waits 500 ms before it searches,
// and only the answer for the text still in the field is kept.
class FriendSearch : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kDebounceMs = 500;
    static constexpr int kMinimumLength = 3;

    explicit FriendSearch(QObject* parent = nullptr);

    // The field's text changed.
    void setText(const QString& text);
    // The field's text, trimmed.
    const QString& query() const { return m_query; }
    bool isSearching() const { return m_isSearching; }
    bool hasSearched() const { return m_hasSearched; }
    const QList<Json>& results() const { return m_results; }
    // The search takes the tabs' place.
    bool isActive() const;

    QCoro::Task<> performSearch(QString query);

    // The friends whose display, first or last name holds query (lower-cased).
    static QList<FriendInfo> matchingFriends(const QList<FriendInfo>& friends, const QString& query);

signals:
    void changed();

private:
    ClockTimer* m_debounce;
    QString m_query;
    bool m_isSearching = false;
    bool m_hasSearched = false;
    QList<Json> m_results;
};

// What the handle field lets in: letters a-z and A-Z, digits, "." and "_".
QString filterHandleText(const QString& text);
// One phone number as the backend matches it: "+" and digits only, "+1" before ten digits, "+"
// before any other count, and empty when fewer than 8 characters remain.
QString normalizePhone(const QString& text);
