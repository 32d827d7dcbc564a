#pragma once

#include "app/models/canonical_memories_response.h"

#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// What the memories screen shows: the last load's memories with the user's verdicts on them, the
// load's state, and the collapsed or open possible memories. Of two loads that overlap, the one
// started last wins.
class MemoryGraphController : public QObject {
    Q_OBJECT
public:
    // One of the four sections the screen shows, with the memories that go into it.
    struct Section {
        QString key;
        QString header;
        QList<int> memories;
    };
    // The memories grouped for showing: the sections that have any, then the possible ones.
    struct Insights {
        QList<Section> sections;
        QList<int> possible;
    };

    explicit MemoryGraphController(QObject* parent = nullptr);

    bool isLoading() const { return m_isLoading; }
    const std::optional<QString>& loadError() const { return m_loadError; }
    qsizetype tripletCount() const { return m_tripletCount; }
    const std::optional<CanonicalMemoriesResponse>& memoriesResponse() const { return m_memoriesResponse; }
    bool possibleExpanded() const { return m_possibleExpanded; }
    // The user's verdict on the memory at index in this load: "keep", "reject", "hide" or empty.
    QString localFeedback(int index) const;
    bool isVisible(int index) const;
    // The loaded list is missing or empty (the empty state).
    bool isEmpty() const;

    // Loads graph and memories together; asks for an extraction when there is a graph but no
    // memories yet.
    QCoro::Task<> loadData();
    // Applies the verdict at once and sends it without waiting.
    void giveFeedback(int index, const QString& feedback);
    void togglePossible();

    Insights insights() const;
    // The section header ("🪞  About You"), or empty for a section the screen does not show.
    static QString sectionHeader(const QString& section);
    static const QStringList& sections();

signals:
    void changed();
    // A load ended, with or without an error; the screen runs its entrance.
    void loaded();

private:
    bool m_isLoading = true;
    std::optional<QString> m_loadError;
    qsizetype m_tripletCount = 0;
    std::optional<CanonicalMemoriesResponse> m_memoriesResponse;
    QList<QString> m_feedback;
    bool m_possibleExpanded = false;
    quint64 m_loadGeneration = 0;
};
