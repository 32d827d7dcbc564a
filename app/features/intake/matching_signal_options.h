#pragma once

#include <QString>

// The backend's identifiers of the matching-signal answers.
class MatchingSignalOptions {
public:
    // The identifier of label as an answer to questionId: the fixed identifier of a known label,
    // else the label lower-cased with "_" for each space (denominations also turn "-" into "_").
    // Labels compare exactly, case included.
    static QString toBackendId(const QString& questionId, const QString& label);
};
