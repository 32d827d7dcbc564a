#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// The pictures the free-text page shows beside a question.
enum class IntakeIcon { cake, person, globe, sparkles, chatBubble, timeline, church };

// One question of the intake questionnaire: its id (the key of the answer and of its page kind),
// its page title, the question as a sentence, its icon and the phase it belongs to (1 or 2).
struct IntakeQuestion {
    QString id;
    QString title;
    QString prompt;
    IntakeIcon icon = IntakeIcon::person;
    int phase = 1;

    bool operator==(const IntakeQuestion&) const = default;
};

// The questions in their fixed order: date of birth and gender (phase 1), then cultural
// background and the four matching signals (phase 2).
const QList<IntakeQuestion>& kIntakeQuestions();
const QList<IntakeQuestion>& kPhase1Questions();
const QList<IntakeQuestion>& kPhase2Questions();

// The options and texts the questionnaire hands to its pages.
class IntakeOptions {
public:
    // The labels of a single-choice question ("gender", "faithJourney", "vibePreference",
    // "lifeStage", "denomination"), in display order; empty for any other id.
    static QStringList options(const QString& questionId);
    // The short explanation shown above those options; empty for any other id.
    static QString infoText(const QString& questionId);

    // The cultural-background question: its explanation, its eight categories and each
    // category's sub-categories, all in order.
    static QString ethnicityInfo();
    static QStringList ethnicityCategories();
    static const std::vector<std::pair<QString, QStringList>>& ethnicitySubCategories();
};
