/*
 * Turns typing in a handle field into a delayed lookup and holds its state for the screen. setText
 * restarts the timer, whose timeout starts performSearch with the current query. Both paths end in
 * changed(), after which a listener reads the state again. The free functions at the end tidy
 * handles and phone numbers and share no state with the class.
 */
#include "app/features/social/friends/friend_search.h"

#include "app/core/session/user_session.h"
#include "app/services/api/user_api_service.h"
#include "packages/core/clock/clock_timer.h"

#include <QPointer>

FriendSearch::FriendSearch(QObject* parent)
    : QObject(parent)
    , m_debounce(new ClockTimer(this))
{
    m_debounce->setSingleShot(true);
    m_debounce->setInterval(kDebounceMs);
    connect(m_debounce, &ClockTimer::timeout, this, [this] { performSearch(m_query); });
}

void FriendSearch::setText(const QString& text)
{
    // Shortened text must also cancel a pending search, or the timer would run it with too few
    // characters.
    m_debounce->stop();
    m_query = text.trimmed();
    if (m_query.size() >= kMinimumLength) {
        // Set before the delay ends, so the wait already counts as searching.
        m_isSearching = true;
        m_debounce->start();
    } else {
        m_results.clear();
        m_hasSearched = false;
        m_isSearching = false;
    }
    emit changed();
}

bool FriendSearch::isActive() const
{
    return m_query.size() >= kMinimumLength || m_isSearching || m_hasSearched;
}

// The query is a copy, since m_query may change while the coroutine is suspended.
QCoro::Task<> FriendSearch::performSearch(QString query)
{
    QPointer<FriendSearch> self(this);
    const std::optional<QString> token = co_await UserSession::instance().token();
    if (!self)
        co_return;
    if (!token || token->isEmpty()) {
        m_isSearching = false;
        emit changed();
        co_return;
    }
    UserApiService users;
    const ApiResponse<Json> found = co_await users.searchByHandle(query, *token);
    // A newer search is due for the text now in the field.
    if (!self || m_query != query)
        co_return;
    m_results.clear();
    if (found.success() && found.data() && found.data()->is_object()) {
        const auto results = found.data()->find("results");
        if (results != found.data()->end() && results->is_array()) {
            for (const Json& result : *results) {
                if (result.is_object())
                    m_results << result;
            }
        }
    }
    // A failed or malformed answer gets here too and counts as a finished search with no results.
    m_hasSearched = true;
    m_isSearching = false;
    emit changed();
}

QList<FriendInfo> FriendSearch::matchingFriends(const QList<FriendInfo>& friends, const QString& query)
{
    QList<FriendInfo> matching;
    for (const FriendInfo& friendInfo : friends) {
        if (friendInfo.displayName().toLower().contains(query) || friendInfo.firstName.toLower().contains(query)
            || friendInfo.lastName.toLower().contains(query))
            matching << friendInfo;
    }
    return matching;
}

QString filterHandleText(const QString& text)
{
    QString kept;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Plain ASCII ranges drop accented letters: "Zoë_9!" becomes "Zo_9".
        if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'.' || u == u'_')
            kept += c;
    }
    return kept;
}

QString normalizePhone(const QString& text)
{
    QString kept;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if ((c == QLatin1Char('+') && i == 0) || (c.unicode() >= u'0' && c.unicode() <= u'9'))
            kept += c;
    }
    // Seven digits become "+" and seven digits, 8 characters, and pass; six digits make 7
    // characters and give an empty string.
    if (!kept.startsWith(QLatin1Char('+')))
        kept.prepend(kept.size() == 10 ? QStringLiteral("+1") : QStringLiteral("+"));
    return kept.size() < 8 ? QString() : kept;
}
