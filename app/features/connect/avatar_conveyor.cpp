/*
 * Animates a looping row of overlapping avatars with one timer for the steps and two controllers
 * per avatar for offset and scale. runPhase moves from rest to gathering to collapse, then hands
 * over to fillNext, which adds avatars until the row is full and starts again at rest. A slot's
 * entry holds the target, while its from values and controllers give the place shown now, which
 * paintEvent draws. Slots are owned by the widget through m_slots and are removed in the collapse
 * phase.
 */
#include "app/features/connect/avatar_conveyor.h"

#include "packages/core/clock/clock_timer.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/curves.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QPainter>

namespace {
// The standard ease-in, which the named curves lack.
constexpr Curve kConveyorEaseIn = Curve::cubic(0.42, 0.0, 1.0, 1.0);
} // namespace

// An entry with its animated offset and scale.
struct AvatarConveyor::Slot {
    Entry entry;
    double leftFrom = 0;
    double scaleFrom = 1;
    Curve scaleCurve = kConveyorEaseIn;
    AnimationController* leftMotion = nullptr;
    AnimationController* scaleMotion = nullptr;

    // Blends from the starting offset to the target. Going from 28 to 0, an eased value of 0.5
    // gives 14.
    double shownLeft() const
    {
        return leftFrom + (entry.left - leftFrom) * Curves::easeInOut.transform(leftMotion->value());
    }
    // The elastic curve used for growing can pass its end value, so the result may briefly exceed
    // 1.
    double shownScale() const
    {
        return scaleFrom + (entry.scale - scaleFrom) * scaleCurve.transform(scaleMotion->value());
    }
};

AvatarConveyor::AvatarConveyor(int count, const QColor& ring, const QColor& fill, const QColor& glyph, QWidget* parent)
    : QWidget(parent)
    , m_count(count)
    , m_ring(ring)
    , m_fill(fill)
    , m_glyph(glyph)
    , m_pending(new ClockTimer(this))
{
    // Single shot, because each step sets the delay of the one after it.
    m_pending->setSingleShot(true);
    // Equals the left edge of the last avatar plus its full size: for three avatars 3 * 14 + 8 =
    // 50, which is 28 + 22.
    setFixedSize(count * kStep + 8, kAvatar);
    for (int i = 0; i < count; ++i)
        append(kStep * i, 1);
    runPhase(0);
}

AvatarConveyor::~AvatarConveyor()
{
    // Slots are plain structs that Qt does not own. Their controllers are children of this widget
    // and go with it.
    qDeleteAll(m_slots);
}

QList<AvatarConveyor::Entry> AvatarConveyor::entries() const
{
    QList<Entry> list;
    for (const Slot* slot : m_slots)
        list.append(slot->entry);
    return list;
}

double AvatarConveyor::shownLeft(int index) const
{
    // The index must lie within the present entries, whose number drops to one in the collapse and
    // grows again during the refill.
    return m_slots.at(index)->shownLeft();
}

double AvatarConveyor::shownScale(int index) const
{
    return m_slots.at(index)->shownScale();
}

// Adds a slot at rest: start and target are equal and both controllers stand at their end. The
// list stores pointers, so the returned reference survives later appends and ends when the
// collapse deletes the slot.
AvatarConveyor::Slot& AvatarConveyor::append(double left, double scale)
{
    auto* slot = new Slot;
    slot->entry = Entry { .id = m_nextId++, .left = left, .scale = scale };
    slot->leftFrom = left;
    slot->scaleFrom = scale;
    slot->leftMotion = new AnimationController(kOffsetMs, this);
    slot->scaleMotion = new AnimationController(kScaleMs, this);
    slot->leftMotion->setValue(1);
    slot->scaleMotion->setValue(1);
    for (AnimationController* motion : { slot->leftMotion, slot->scaleMotion })
        connect(motion, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    m_slots.append(slot);
    return *slot;
}

void AvatarConveyor::animateLeft(Slot& slot, double left)
{
    if (slot.entry.left == left)
        return;
    // Read before the target is overwritten, since shownLeft depends on it. A change in mid-flight
    // thus starts from the visible place and does not jump.
    slot.leftFrom = slot.shownLeft();
    slot.entry.left = left;
    slot.leftMotion->forward(0);
}

void AvatarConveyor::animateScale(Slot& slot, double scale)
{
    if (slot.entry.scale == scale)
        return;
    // Has to be read before both the target and the curve change, because shownScale uses the two.
    slot.scaleFrom = slot.shownScale();
    slot.entry.scale = scale;
    // Growing in springs; shrinking away eases.
    slot.scaleCurve = scale == 1 ? Curve::elasticOut(0.4) : kConveyorEaseIn;
    slot.scaleMotion->forward(0);
}

// Keeps a single pending step. Without the disconnect, earlier steps would stay connected and run
// again at the next timeout.
void AvatarConveyor::after(qint64 ms, std::function<void()> step)
{
    m_pending->disconnect();
    connect(m_pending, &ClockTimer::timeout, this, std::move(step));
    m_pending->start(ms);
}

void AvatarConveyor::runPhase(int phase)
{
    m_pending->stop();
    m_phase = phase;
    switch (phase) {
    case 0:
        after(kRestMs, [this] { runPhase(1); });
        return;
    case 1:
        // All but the last shrink to 0 while the last slides to the left edge. The 800 ms before
        // the next phase outlast both the 600 ms slide and the 400 ms scaling, so no avatar is
        // removed while still visible.
        for (int i = 0; i + 1 < m_slots.size(); ++i)
            animateScale(*m_slots[i], 0);
        if (!m_slots.isEmpty())
            animateLeft(*m_slots.last(), 0);
        after(kGatherMs, [this] { runPhase(2); });
        return;
    case 2:
        // The survivor is the last avatar, now at offset 0, where it serves as the first of the
        // next row.
        while (m_slots.size() > 1) {
            Slot* gone = m_slots.takeFirst();
            delete gone->leftMotion;
            delete gone->scaleMotion;
            delete gone;
        }
        update();
        after(kCollapseMs, [this] { runPhase(3); });
        return;
    default:
        // Place 0 is already taken by the survivor. For three avatars, places 1 and 2 follow at
        // 500 ms each, which with 4000, 800 and 1800 makes the 7600 ms cycle.
        fillNext(1);
        return;
    }
}

void AvatarConveyor::fillNext(int index)
{
    // Also ends the refill at once for a count of one or less, where there is no further place to
    // fill.
    if (index >= m_count) {
        runPhase(0);
        return;
    }
    Slot& slot = append(kStep * index, 0);
    const int id = slot.entry.id;
    // After the next frame, so the new avatar grows in from nothing.
    ClockTimer::singleShot(0, this, [this, id] {
        // Looks the slot up by id instead of keeping the reference, so a slot removed in the
        // meantime is simply not found.
        for (Slot* candidate : m_slots) {
            if (candidate->entry.id == id)
                animateScale(*candidate, 1);
        }
    });
    after(kFillMs, [this, index] { fillNext(index + 1); });
}

void AvatarConveyor::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = kAvatar / 2.0;
    for (const Slot* slot : m_slots) {
        const double scale = slot->shownScale();
        if (scale <= 0)
            continue;
        const QPointF centre(slot->shownLeft() + radius, radius);
        painter.save();
        // The origin moves to the avatar's centre first, so that scaling shrinks it in place and
        // not towards the corner.
        painter.translate(centre);
        painter.scale(scale, scale);
        painter.setPen(QPen(m_ring, 1.2));
        painter.setBrush(m_fill);
        // The 1.2 wide pen reaches 0.6 beyond the path, so a radius of 10.4 keeps the ring within
        // the 22 pixel avatar.
        painter.drawEllipse(QPointF(0, 0), radius - 0.6, radius - 0.6);
        MaterialIcons::paint(painter, QRectF(-7, -7, 14, 14), MaterialIcon::person_outline, m_glyph);
        painter.restore();
    }
}
