#pragma once

#include "app/api/base_api_service.h"
#include "app/core/async/completion.h"
#include "app/models/bible_verse.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

// The Connect tab's verse of the day: the backend's personalised verse, kept for the rest of the
// local day, else a built-in one; an explanation of a verse and the user's feedback on it. Each
// call waits only briefly for the backend and never fails.
class VerseService : public BaseApiService {
public:
    static constexpr qint64 kVerseTimeLimitMs = 1000;
    static constexpr qint64 kExplainTimeLimitMs = 4000;
    static constexpr qint64 kFeedbackTimeLimitMs = 2000;

    // A service of its own; the app uses instance().
    VerseService() = default;
    static VerseService& instance();

    // Today's verse. Calls made while one is being fetched share that fetch and its verse.
    QCoro::Task<BibleVerse> getTodaysVerse();
    // The backend's explanation of a verse; none without a token, on failure or past the limit.
    QCoro::Task<std::optional<QString>> explainVerse(QString verseId);
    // feedbackType is "helpful" or "not_for_me". Not sent without a token; failures are logged.
    QCoro::Task<> submitFeedback(QString verseId, QString feedbackType);

    // "personalized_verse_<user id>_<yyyy-MM-dd>".
    static QString cacheKey(const QString& userId, const QString& date);

private:
    struct Pending {
        Completion done;
        std::optional<BibleVerse> verse;
    };

    QCoro::Task<BibleVerse> fetch();
    // Keeps verse under key; the verses of past days stay.
    static void cache(const QString& key, const BibleVerse& verse);

    std::shared_ptr<Pending> m_pending;
};
