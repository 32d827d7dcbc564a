#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

class AnimationController;
class ClockTimer;

// A small row of avatars beside a live count. It rests, gathers onto its last avatar, collapses
// to it, then refills one avatar at a time: a cycle of 7.6 s for three avatars.
class AvatarConveyor : public QWidget {
    Q_OBJECT
public:
    static constexpr int kStep = 14;
    static constexpr int kAvatar = 22;
    static constexpr qint64 kRestMs = 4000;
    static constexpr qint64 kGatherMs = 800;
    static constexpr qint64 kCollapseMs = 1800;
    static constexpr qint64 kFillMs = 500;
    static constexpr qint64 kOffsetMs = 600;
    static constexpr qint64 kScaleMs = 400;

    struct Entry {
        int id = 0;
        double left = 0;
        double scale = 1;
    };

    AvatarConveyor(int count, const QColor& ring, const QColor& fill, const QColor& glyph, QWidget* parent = nullptr);
    ~AvatarConveyor() override;

    int count() const { return m_count; }
    int phase() const { return m_phase; }
    // The entries' targets, in drawing order.
    QList<Entry> entries() const;
    // Where entry index stands now, while its animations run.
    double shownLeft(int index) const;
    double shownScale(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Slot;

    void runPhase(int phase);
    void fillNext(int index);
    void after(qint64 ms, std::function<void()> step);
    Slot& append(double left, double scale);
    void animateLeft(Slot& slot, double left);
    void animateScale(Slot& slot, double scale);

    int m_count;
    QColor m_ring;
    QColor m_fill;
    QColor m_glyph;
    QList<Slot*> m_slots;
    int m_nextId = 0;
    int m_phase = 0;
    ClockTimer* m_pending = nullptr;
};
