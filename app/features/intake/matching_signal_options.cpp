/*
 * Maps an answer's label to a backend identifier, trying a fixed table first and a text rule
 * second.
 */
#include "app/features/intake/matching_signal_options.h"

#include <QHash>

namespace {

// Holds labels the rule may not convert as needed: "Anglican / Episcopal" would become
// "anglican_/_episcopal". One static table keeps the iterators in toBackendId() comparable.
const QHash<QString, QHash<QString, QString>>& fixedBackendIds()
{
    static const QHash<QString, QHash<QString, QString>> ids = {
        { "vibePreference",
            { { "Deep & reflective", "deep_reflective" }, { "Fun & lighthearted", "fun_lighthearted" },
                { "Encouraging & supportive", "encouraging_supportive" },
                { "Intellectual & theological", "intellectual_theological" } } },
        { "lifeStage",
            { { "College student", "college" }, { "Young professional", "young_professional" },
                { "Career change", "career_change" } } },
        { "denomination", { { "I don't know", "idk" }, { "Anglican / Episcopal", "anglican" } } },
    };
    return ids;
}

} // namespace

QString MatchingSignalOptions::toBackendId(const QString& questionId, const QString& label)
{
    const auto fixed = fixedBackendIds().constFind(questionId);
    if (fixed != fixedBackendIds().cend()) {
        const auto id = fixed->constFind(label);
        if (id != fixed->cend())
            return *id;
    }
    // As a denomination "Non-Denominational" gives "non_denominational"; for other questions the
    // hyphen stays.
    QString id = label.toLower().replace(QLatin1Char(' '), QLatin1Char('_'));
    if (questionId == QLatin1String("denomination"))
        id.replace(QLatin1Char('-'), QLatin1Char('_'));
    return id;
}
