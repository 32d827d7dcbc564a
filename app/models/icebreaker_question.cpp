#include "app/models/icebreaker_question.h"

IcebreakerQuestion IcebreakerQuestion::fromJson(const Json& json)
{
    const JsonReader r(json, QStringLiteral("IcebreakerQuestion"));
    IcebreakerQuestion question;
    question.id = r.string("id");
    question.category = r.string("category");
    question.question = r.string("question");
    question.depth = r.optInteger("depth").value_or(1);
    question.featured = r.optBoolean("featured").value_or(false);
    return question;
}

Json IcebreakerQuestion::toJson() const
{
    return { { "id", id }, { "category", category }, { "question", question }, { "depth", depth },
        { "featured", featured } };
}
