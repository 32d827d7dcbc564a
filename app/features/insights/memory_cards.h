#pragma once

#include "app/models/memory_item.h"

#include <QWidget>

#include <functional>

class AnimationController;

// One memory: its summary, the entity chip and how long ago it was seen, and the buttons Keep,
// Not accurate and Hide. A kept memory's Keep button reads "Kept", in green, and takes no tap.
class MemoryCard : public QWidget {
    Q_OBJECT
public:
    MemoryCard(const MemoryItem& item, const QString& localFeedback, std::function<void(QString)> onFeedback,
        QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The possible memories' header: its title, the "n more" badge and a chevron that turns half
// way round as the section opens or closes. The whole row takes the tap.
class PossibleMemoriesHeader : public QWidget {
    Q_OBJECT
public:
    PossibleMemoriesHeader(
        int count, bool expanded, bool turnNow, std::function<void()> onTap, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> m_onTap;
    AnimationController* m_turn = nullptr;
    bool m_expanded;
    QString m_badge;
};

// The empty state's round badge with a sparkle.
class MemorySparkleBadge : public QWidget {
    Q_OBJECT
public:
    explicit MemorySparkleBadge(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Fades widget in, or out and then hides it, over durationMs on the clock.
void fadePossibleMemories(QWidget* widget, bool in, int durationMs);
