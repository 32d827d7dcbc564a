#include "app/models/report_type.h"

namespace {

struct Names {
    const char* value;
    const char* displayName;
    const char* member;
};

// In the enumeration's order.
constexpr Names kNames[] = {
    { "harassment", "Harassment", "harassment" },
    { "explicit_content", "Explicit Content", "explicitContent" },
    { "hate_speech", "Hate Speech", "hateSpeech" },
    { "inappropriate", "Inappropriate Behavior", "inappropriate" },
    { "sexual_content", "Nudity / Sexual Content", "sexualContent" },
    { "violence", "Threats / Violence", "violence" },
    { "spam", "Spam", "spam" },
    { "age_misrepresentation", "Age Misrepresentation", "ageMisrepresentation" },
    { "disrespectful", "Disrespectful Behavior", "disrespectful" },
    { "made_uncomfortable", "Made Me Uncomfortable", "madeUncomfortable" },
    { "contact_exchange", "Tried to Exchange Contact Info", "contactExchange" },
    { "other", "Other", "other" },
};
static_assert(std::size(kNames) == static_cast<std::size_t>(ReportType::other) + 1);

const Names& namesOf(ReportType type)
{
    return kNames[static_cast<std::size_t>(type)];
}

} // namespace

const QList<ReportType>& reportTypeValues()
{
    static const QList<ReportType> values = [] {
        QList<ReportType> all;
        for (std::size_t i = 0; i < std::size(kNames); ++i)
            all.append(static_cast<ReportType>(i));
        return all;
    }();
    return values;
}

QString reportTypeValue(ReportType type)
{
    return QString::fromLatin1(namesOf(type).value);
}

QString reportTypeDisplayName(ReportType type)
{
    return QString::fromLatin1(namesOf(type).displayName);
}

QString reportTypeTextForm(ReportType type)
{
    return QStringLiteral("ReportType.") + QLatin1String(namesOf(type).member);
}
