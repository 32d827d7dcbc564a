#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// A step the companion reports while it works on a reply.
struct AgentPhase {
    // The phase name as the backend sends it.
    QString phase;
    // When the client received it.
    QDateTime timestamp;
    std::optional<QString> description;

    bool operator==(const AgentPhase& other) const;
    QString toString() const;
};

size_t qHash(const AgentPhase& phase, size_t seed = 0);
