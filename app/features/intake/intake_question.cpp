/*
 * Holds the fixed content of the intake: the questions with their phase, and the answers and help
 * texts that go with them. The question ids tie the two halves together, as the lookups for
 * options and info texts compare against the same strings. The lists per phase are filtered from
 * the full list, and the ethnicity categories are read from the table of sub-categories, so each
 * has one source to edit. The shared lists are built on first use and handed out by reference.
 */
#include "app/features/intake/intake_question.h"

namespace {

// Copies the questions of one phase in the order of the full list: phase 1 gives dob and gender,
// phase 2 the other five. A phase that no question has gives an empty list.
QList<IntakeQuestion> questionsOfPhase(int phase)
{
    QList<IntakeQuestion> kept;
    for (const IntakeQuestion& question : kIntakeQuestions()) {
        if (question.phase == phase)
            kept.append(question);
    }
    return kept;
}

} // namespace

// The order of the rows is the order in which the phase lists present them, and the number at the
// end of a row is its phase. An id changed here has to be changed in options() and infoText() too;
// otherwise they find no match and return nothing, without an error.
const QList<IntakeQuestion>& kIntakeQuestions()
{
    // A local static is initialised once, on the first call, also when threads race for it. The
    // phase lists can therefore rely on it whatever the order in which source files are
    // initialised.
    static const QList<IntakeQuestion> questions = {
        { "dob", "Date of birth", "Enter your date of birth", IntakeIcon::cake, 1 },
        { "gender", "Gender", "Select your gender", IntakeIcon::person, 1 },
        { "ethnicity", "Cultural background", "Select your cultural or ethnic background", IntakeIcon::globe, 2 },
        { "faithJourney", "Faith journey", "Where are you in your faith journey?", IntakeIcon::sparkles, 2 },
        { "vibePreference", "Conversation vibe", "What kind of conversations do you enjoy?", IntakeIcon::chatBubble,
            2 },
        { "lifeStage", "Life stage", "What season of life are you in?", IntakeIcon::timeline, 2 },
        { "denomination", "Denomination", "What denomination are you?", IntakeIcon::church, 2 },
    };
    return questions;
}

const QList<IntakeQuestion>& kPhase1Questions()
{
    // Filtered once and then kept, so callers may hold on to the reference.
    static const QList<IntakeQuestion> questions = questionsOfPhase(1);
    return questions;
}

const QList<IntakeQuestion>& kPhase2Questions()
{
    static const QList<IntakeQuestion> questions = questionsOfPhase(2);
    return questions;
}

// Returns the answers in display order. The match is exact and case-sensitive. The ids dob and
// ethnicity have no entry here and get an empty list, just like an unknown id, so a caller cannot
// tell these cases apart; the choices for ethnicity come from ethnicitySubCategories().
QStringList IntakeOptions::options(const QString& questionId)
{
    if (questionId == QLatin1String("gender"))
        return { "Male", "Female" };
    if (questionId == QLatin1String("faithJourney"))
        return { "Exploring", "New believer", "Growing", "Lifelong", "Rediscovering" };
    if (questionId == QLatin1String("vibePreference"))
        return { "Deep & reflective", "Fun & lighthearted", "Encouraging & supportive", "Intellectual & theological" };
    if (questionId == QLatin1String("lifeStage"))
        return { "College student", "Young professional", "Parent", "Career change", "Retired" };
    if (questionId == QLatin1String("denomination"))
        return { "Non-denominational", "Baptist", "Catholic", "Methodist", "Presbyterian", "Pentecostal", "Lutheran",
            "Anglican / Episcopal", "Orthodox", "I don't know" };
    return {};
}

// Works like options(): dob, ethnicity and unknown ids give a null string, for which isEmpty() is
// true. The text for ethnicity is in ethnicityInfo().
QString IntakeOptions::infoText(const QString& questionId)
{
    if (questionId == QLatin1String("gender"))
        return QStringLiteral("Choose the option you're comfortable sharing. You can update this later.");
    if (questionId == QLatin1String("faithJourney"))
        return QStringLiteral("This helps us connect you with people at a similar place in their faith.");
    if (questionId == QLatin1String("vibePreference"))
        return QStringLiteral("What kind of conversations energize you?");
    if (questionId == QLatin1String("lifeStage"))
        return QStringLiteral("We'll pair you with people who understand your season.");
    if (questionId == QLatin1String("denomination"))
        return QStringLiteral("No wrong answer here — we welcome all backgrounds.");
    return {};
}

QString IntakeOptions::ethnicityInfo()
{
    // The compiler joins the pieces into one literal without adding anything, so each piece but
    // the last must end in a space.
    return QStringLiteral("Cultural or ethnic background refers to the shared characteristics such as language, "
                          "traditions, customs, and historical experiences that have had the most influence on your "
                          "upbringing or identity.");
}

// Builds a new list of the eight category names on each call, in the table's order. A category
// added to the table appears here without further changes.
QStringList IntakeOptions::ethnicityCategories()
{
    QStringList categories;
    for (const auto& [category, subCategories] : ethnicitySubCategories())
        categories.append(category);
    return categories;
}

// A vector of pairs keeps the order as written. A sorted map would order by name and move "Mixed
// or Multiracial" and "Other" ahead of "Pacific Islander". In return, finding a category means
// walking through the list.
const std::vector<std::pair<QString, QStringList>>& IntakeOptions::ethnicitySubCategories()
{
    // Each category has at least one sub-category, so even "Mixed or Multiracial" offers something
    // to choose. The catch-all entries carry their group's name, as in "Other Asian", which keeps
    // them distinct across categories.
    static const std::vector<std::pair<QString, QStringList>> map = {
        { "Asian",
            { "Chinese", "Japanese", "Korean", "Filipino", "Vietnamese", "Indian", "Pakistani", "Bangladeshi", "Thai",
                "Indonesian", "Malaysian", "Taiwanese", "Sri Lankan", "Nepali", "Cambodian", "Burmese", "Laotian",
                "Singaporean", "Other Asian" } },
        { "Black or African",
            { "African American", "Caribbean", "Jamaican", "Haitian", "Nigerian", "Ethiopian", "Ghanaian", "Kenyan",
                "Somali", "South African", "Trinidadian", "Other Black or African" } },
        { "Hispanic or Latino",
            { "Mexican", "Puerto Rican", "Cuban", "Dominican", "Colombian", "Peruvian", "Venezuelan", "Argentinian",
                "Chilean", "Brazilian", "Salvadoran", "Guatemalan", "Honduran", "Ecuadorian",
                "Other Hispanic or Latino" } },
        { "Middle Eastern",
            { "Arab", "Persian", "Turkish", "Kurdish", "Lebanese", "Egyptian", "Moroccan", "Israeli", "Syrian", "Iraqi",
                "Palestinian", "Jordanian", "Other Middle Eastern" } },
        { "Pacific Islander",
            { "Hawaiian", "Samoan", "Tongan", "Fijian", QString::fromUtf8("M\u0101ori"), "Guamanian", "Tahitian",
                "Other Pacific Islander" } },
        { "White or European",
            { "British", "Irish", "German", "French", "Italian", "Spanish", "Portuguese", "Greek", "Polish", "Russian",
                "Ukrainian", "Dutch", "Scandinavian", "Jewish", "Armenian", "Other European" } },
        { "Mixed or Multiracial", { "Mixed - specify in bio" } },
        { "Other",
            { "Native American", "Alaska Native", "First Nations", "Indigenous Australian",
                "Other - specify in bio" } },
    };
    return map;
}
