/*
 * Supplies icebreaker questions by trying memory, the cache in Preferences, the backend and a
 * built-in table in turn. A fetched list that is not empty goes into both m_questions and the
 * cache, so later calls can be answered without a request. Failures stay inside: loading and
 * saving the cache log theirs and carry on, while fetch raises and getQuestions catches. The
 * built-in list is not kept in m_questions, so after a fallback the next call starts again with
 * the cache and the backend.
 */
#include "app/services/api/icebreaker/icebreaker_service.h"

#include "app/core/session/user_session.h"
#include "app/utils/app_exception.h"
#include "app/utils/exception_text.h"
#include "app/utils/iso_date_time.h"
#include "app/utils/json_record_list.h"
#include "app/utils/preferences.h"

#include <QDebug>
#include <QRandomGenerator>

#include <algorithm>

namespace {

void icebreakerServiceLog(const QString& line)
{
    qDebug().noquote() << "[IcebreakerService] " + line;
}

// One row of the built-in table, in plain literals; builtInQuestions turns the rows into
// IcebreakerQuestion objects once.
struct BuiltIn {
    const char* id;
    const char* category;
    int depth;
    const char* question;
};

} // namespace

IcebreakerService& IcebreakerService::instance()
{
    // Allocated once and not deleted, so code that runs while static objects are destroyed at exit
    // can still use it.
    static IcebreakerService* service = new IcebreakerService;
    return *service;
}

const QList<IcebreakerQuestion>& IcebreakerService::builtInQuestions()
{
    // The lambda runs on the first call and its result is kept for the rest of the run, so the
    // returned reference stays valid and later calls build nothing.
    static const QList<IcebreakerQuestion> list = [] {
        // The order of the rows is the order in which the fallback shows them. The ids
        // "featured_1" and "1" belong to different questions, so the prefix also keeps the two
        // number runs apart.
        const BuiltIn entries[] = {
            { "featured_1", "Reflection", 2, "If you could compliment yourself, what would you say?" },
            { "featured_2", "Fun", 1, "What is your biggest pet peeve?" },
            { "featured_3", "Growth", 2, "What's one big thing you want to change about yourself?" },
            { "featured_4", "Quirks", 1, "What's something normal to you that other people find weird?" },
            { "featured_5", "Reflection", 2, "What's the most important thing life has taught you so far?" },
            { "featured_6", "Fun", 1, "What's a conspiracy theory you believe in?" },
            { "featured_7", "Memories", 2, "Describe your favorite moment from the past year. How does it feel now?" },
            { "featured_8", "Deep", 3, "What personal prisons have you built out of fear?" },
            { "featured_9", "Curiosity", 2, "What's a question you wish you knew the answer to?" },
            { "featured_10", "Values", 2, "What is one thing you would change about society?" },
            { "1", "Perception", 1, "What was your first impression of me?" },
            { "2", "Perception", 2, "What do you think I'm most passionate about?" },
            { "3", "Connection", 2, "What's something you've never told anyone?" },
            { "4", "Connection", 2, "When was the last time you felt truly happy?" },
            { "5", "Dreams", 1, "If you could wake up tomorrow with one new ability, what would it be?" },
            { "6", "Dreams", 2, "What would you do if you knew you couldn't fail?" },
            { "7", "Reflection", 2, "What's a lesson you learned the hard way?" },
            { "8", "Reflection", 1, "What are you most grateful for right now?" },
            { "9", "Fun", 1, "What's the most spontaneous thing you've ever done?" },
            { "10", "Fun", 1, "If you could have dinner with anyone, dead or alive, who would it be?" },
            { "11", "Deep", 2, "What's your biggest fear and why?" },
            { "12", "Deep", 3, "How do you want to be remembered?" },
            { "13", "Curiosity", 1, "What's something you've always wanted to try?" },
            { "14", "Curiosity", 1, "What topic could you talk about for hours?" },
            { "15", "Vulnerability", 2, "What's something you wish more people knew about you?" },
            { "16", "Vulnerability", 2, "When do you feel most yourself?" },
            { "17", "Memories", 1, "What's your happiest childhood memory?" },
            { "18", "Memories", 2, "What's a memory that shaped who you are?" },
            { "19", "Values", 1, "What do you value most in a friendship?" },
            { "20", "Values", 2, "What's a principle you live by?" },
            { "21", "Relationships", 1, "What do you appreciate most about your closest friend?" },
            { "22", "Relationships", 2, "What's the most meaningful relationship in your life?" },
            { "23", "Growth", 1, "What's something you're working on?" },
            { "24", "Growth", 2, "What's the biggest obstacle to your growth?" },
            { "25", "Creativity", 1, "What inspires you?" },
            { "26", "Creativity", 2, "What's an idea you've never acted on?" },
            { "27", "Adventure", 1, "What's the most adventurous thing you've done?" },
            { "28", "Adventure", 2, "What's an adventure you've been putting off?" },
            { "29", "Philosophy", 2, "What's the meaning of life to you?" },
            { "30", "Philosophy", 2, "Do you believe in fate or free will?" },
            { "31", "Gratitude", 1, "What are you most grateful for today?" },
            { "32", "Gratitude", 2, "What challenge are you secretly grateful for?" },
            { "33", "Fears", 1, "What's something you're afraid of?" },
            { "34", "Fears", 3, "What's a fear you've never told anyone?" },
            { "35", "Childhood", 1, "What did you want to be when you grew up?" },
            { "36", "Childhood", 2, "How has your childhood shaped who you are?" },
            { "37", "Future", 1, "Where do you see yourself in 5 years?" },
            { "38", "Future", 2, "What does your best possible future look like?" },
            { "39", "Quirks", 1, "What's your weirdest habit?" },
            { "40", "Quirks", 2, "What makes you different from most people?" },
        };
        QList<IcebreakerQuestion> built;
        for (const BuiltIn& entry : entries) {
            IcebreakerQuestion question;
            question.id = QString::fromUtf8(entry.id);
            question.category = QString::fromUtf8(entry.category);
            question.question = QString::fromUtf8(entry.question);
            question.depth = entry.depth;
            // The table has no column for this: the id decides it, so "featured_3" is featured and
            // "3" is not. Renaming an id can change the flag.
            question.featured = question.id.startsWith(QLatin1String("featured_"));
            built.append(question);
        }
        return built;
    }();
    return list;
}

QCoro::Task<QList<IcebreakerQuestion>> IcebreakerService::getQuestions()
{
    // shuffled works on its own copy, so m_questions keeps its full length and order, and each
    // call draws a new random order from it.
    if (!m_questions.isEmpty())
        co_return shuffled(m_questions);
    // An empty cached list counts as no cache, so the backend is asked.
    if (std::optional<QList<IcebreakerQuestion>> cached = loadCache(); cached && !cached->isEmpty()) {
        // From here on the list is served from memory and its age is not checked again: one loaded
        // at 23 hours old stays in use for as long as this object lives.
        m_questions = *cached;
        co_return shuffled(m_questions);
    }
    try {
        const QList<IcebreakerQuestion> fetched = co_await fetch();
        // An empty reply is neither remembered nor cached. It leaves a stored list and its time
        // untouched, and the next call asks the backend again.
        if (!fetched.isEmpty()) {
            m_questions = fetched;
            // saveCache catches its own failures, so trouble with storage cannot send a successful
            // fetch into the catch below and replace its questions with the built-in ones.
            saveCache(fetched);
        }
        co_return fetched;
    } catch (...) {
        qDebug().noquote() << QStringLiteral("IcebreakerService: API error, using fallback - ")
                + exceptionText(std::current_exception());
    }
    // Reached after a failed fetch, for instance without a token. As nothing is stored here, a
    // later call can still switch to the backend's questions.
    co_return builtInQuestions();
}

QList<IcebreakerQuestion> IcebreakerService::shuffled(QList<IcebreakerQuestion> questions)
{
    // Shuffled before the cut: cutting first would drop the same questions from the end each time.
    // Of 130 questions, a random 100 remain.
    std::shuffle(questions.begin(), questions.end(), *QRandomGenerator::global());
    // The check matters because resize would also lengthen a shorter list, filling it up with
    // default-constructed questions.
    if (questions.size() > kMaxServed)
        questions.resize(kMaxServed);
    return questions;
}

std::optional<QList<IcebreakerQuestion>> IcebreakerService::loadCache()
{
    // Anything raised in here means no usable cache: the catch logs it and the caller moves on to
    // the backend.
    try {
        Preferences& preferences = Preferences::instance();
        if (const std::optional<QString> savedAt = preferences.getString(kCacheTimestampKey)) {
            const std::optional<IsoDateTime> time = IsoDateTime::parse(*savedAt);
            // Caught at the end of this function, so an unreadable time is logged and the cache
            // ignored, whereas a cache that is merely too old is skipped without a log line.
            if (!time)
                throw JsonFormatError(QStringLiteral("unreadable cache time"));
            // The limit is 86,400,000 ms. A list exactly that old is still used; one millisecond
            // more and it is skipped.
            if (Clock::instance().nowMs() - time->millisecondsSinceEpoch() > kCacheMaxAgeMs)
                return std::nullopt;
        }
        const std::optional<QString> text = preferences.getString(kCacheKey);
        if (!text)
            return std::nullopt;
        // saveCache stores the list without an object around it. Wrapping it under "questions"
        // gives it the shape of the backend's reply, so the same record reader serves both.
        const Json cached = { { "questions", WireJson::parse(*text) } };
        return readRecordList<IcebreakerQuestion>(JsonReader(cached), "questions");
    } catch (...) {
        icebreakerServiceLog(QStringLiteral("Ignoring the question cache: ") + exceptionText(std::current_exception()));
    }
    return std::nullopt;
}

void IcebreakerService::saveCache(const QList<IcebreakerQuestion>& questions)
{
    try {
        Preferences& preferences = Preferences::instance();
        // The list is written before its time. If this write raises, the old list keeps its old
        // time and does not pass for a fresh one.
        preferences.setString(kCacheKey, WireJson::dump(writeRecordList(questions)));
        // Written as ISO text because loadCache reads it back with IsoDateTime::parse.
        preferences.setString(kCacheTimestampKey, IsoDateTime::now().toString());
    } catch (...) {
        icebreakerServiceLog(
            QStringLiteral("Saving the question cache failed: ") + exceptionText(std::current_exception()));
    }
}

QCoro::Task<QList<IcebreakerQuestion>> IcebreakerService::fetch()
{
    const std::optional<QString> token = co_await UserSession::instance().token();
    // A missing and an empty token are treated alike. The exception ends in getQuestions, so a
    // user without a session gets the built-in questions.
    if (!token || token->isEmpty())
        throw AppException(QStringLiteral("No auth token"));
    // The limit equals kMaxServed but is a literal of its own, so a change to one has to be made
    // to the other as well.
    const std::optional<QueryParams> query = QueryParams { { QStringLiteral("limit"), QStringLiteral("100") },
        { QStringLiteral("random"), QStringLiteral("true") } };
    const HttpResponse response = co_await makeGetRequest(QStringLiteral("/auth/icebreaker/questions"), token, query);
    // Any other status raises, other 2xx codes included, and so leads to the built-in list.
    if (response.statusCode != 200)
        throw AppException(QStringLiteral("API returned %1").arg(response.statusCode));
    const Json reply = parseJsonResponse(response.bodyText());
    // When the reader finds no list the result is empty, which getQuestions does not store.
    co_return readRecordList<IcebreakerQuestion>(JsonReader(reply), "questions").value_or(QList<IcebreakerQuestion>());
}
