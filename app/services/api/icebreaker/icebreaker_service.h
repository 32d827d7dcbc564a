#pragma once

#include "app/api/api_base_service.h"
#include "app/models/icebreaker_question.h"

#include <QList>

#include <optional>

// The in-call icebreaker cards' questions: the list already loaded this run, else the one cached
// within the last 24 hours, else the backend's, else the 50 built-in ones. Never fails.
class IcebreakerService : public ApiBaseService {
public:
    static constexpr int kMaxServed = 100;
    static constexpr qint64 kCacheMaxAgeMs = 24LL * 60 * 60 * 1000;
    static inline const QString kCacheKey = QStringLiteral("icebreaker_questions_cache");
    static inline const QString kCacheTimestampKey = QStringLiteral("icebreaker_cache_timestamp");

    // A service of its own; the app uses instance().
    IcebreakerService() = default;
    static IcebreakerService& instance();

    // A loaded or cached list comes shuffled, at most 100 questions; a freshly fetched one as the
    // backend sent it; the built-in one in its fixed order.
    QCoro::Task<QList<IcebreakerQuestion>> getQuestions();

    // The ten featured questions first, then forty more.
    static const QList<IcebreakerQuestion>& builtInQuestions();

private:
    static QList<IcebreakerQuestion> shuffled(QList<IcebreakerQuestion> questions);
    // The cached list when it is readable and at most a day old.
    static std::optional<QList<IcebreakerQuestion>> loadCache();
    static void saveCache(const QList<IcebreakerQuestion>& questions);
    // Raises when there is no token, the status is not 200 or the reply cannot be read.
    static QCoro::Task<QList<IcebreakerQuestion>> fetch();

    QList<IcebreakerQuestion> m_questions;
};
