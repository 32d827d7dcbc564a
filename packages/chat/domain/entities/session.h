/*
 * Holds a chat session as a plain value.
 */
#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The user's daily chat session.
struct Session {
    QString id;
    QString userId;
    QDateTime createdAt;
    // Independent of isActive; nothing here keeps the two in step.
    std::optional<QDateTime> endedAt;
    std::optional<QString> greeting;
    bool isActive = true;

    bool operator==(const Session& other) const;
    QString toString() const;
};

size_t qHash(const Session& session, size_t seed = 0);
