#include "tools/fake-backend/icebreaker_area.h"

#include "tools/fake-backend/fake_routes.h"

#include <QRandomGenerator>

#include <algorithm>

FAKE_BACKEND_AREA(IcebreakerArea);

namespace {

using Json = nlohmann::ordered_json;

struct Question {
    const char* category;
    int depth;
    const char* text;
};

const Question kBank[] = {
    { "Fun", 1, "What's the best thing you ate this week?" },
    { "Fun", 1, "Which song have you had on repeat lately?" },
    { "Fun", 1, "What's a hobby you picked up and dropped within a month?" },
    { "Fun", 1, "If your week were a movie, what would it be called?" },
    { "Curiosity", 1, "What's something you learned recently that surprised you?" },
    { "Curiosity", 2, "Which question do you never get asked but wish you did?" },
    { "Dreams", 1, "Where would you go if you could leave tomorrow?" },
    { "Dreams", 2, "What would you do with a year off and no money worries?" },
    { "Reflection", 2, "What's a small win you're proud of this month?" },
    { "Reflection", 2, "What advice would you give yourself five years ago?" },
    { "Values", 2, "What's something you changed your mind about?" },
    { "Values", 2, "Who taught you the most about kindness?" },
    { "Growth", 2, "What are you trying to get better at right now?" },
    { "Growth", 3, "What's a habit you'd like to let go of, and why is it hard?" },
    { "Connection", 2, "What makes you feel at home with someone?" },
    { "Connection", 3, "When did a stranger last change your day?" },
    { "Memories", 1, "What's a smell that takes you straight back to childhood?" },
    { "Memories", 2, "What's a trip you still think about?" },
    { "Deep", 3, "What do you hope people feel after spending time with you?" },
    { "Deep", 3, "What are you still learning to forgive yourself for?" },
};

} // namespace

void IcebreakerArea::install(FakeBackend& backend)
{
    backend.server().on("GET", "/auth/icebreaker/questions",
        FakeRoutes::signedIn(backend, [](const RecordedRequest& request, const CognitoArea::Identity&) {
            bool ok = false;
            int limit = request.queryValue(QStringLiteral("limit")).toInt(&ok);
            if (!ok || limit <= 0)
                limit = 20;
            Json questions = Json::array();
            int index = 0;
            for (const Question& q : kBank) {
                ++index;
                questions.push_back(
                    { { "id", QStringLiteral("ib_%1").arg(index).toStdString() }, { "category", q.category },
                        { "question", q.text }, { "depth", q.depth }, { "featured", index <= 3 } });
            }
            if (request.queryValue(QStringLiteral("random")) == QLatin1String("true"))
                std::shuffle(questions.begin(), questions.end(), *QRandomGenerator::global());
            if (static_cast<int>(questions.size()) > limit)
                questions.erase(questions.begin() + limit, questions.end());
            return FakeResponse::json({ { "questions", questions }, { "total", std::size(kBank) } });
        }));
}
