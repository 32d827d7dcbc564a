/*
 * Lets the user set a preferred age range by steppers, by a slider or by a reset. Each input
 * changes m_min and m_max and, where needed, the slider's window, then calls apply, which informs
 * the controller, stores the changed ends and redraws through refresh. The can... methods hold the
 * limits and serve twice: they guard the step methods and decide which buttons are enabled. The
 * constructor takes its first values from the controller, not from the stored preferences.
 */
#include "app/features/connect/home/age_range_card.h"

#include "app/core/design/styled_text.h"
#include "app/features/connect/home/age_range_slider.h"
#include "app/features/connect/home/connect_glyphs.h"
#include "app/features/connect/home/connect_home_controller.h"
#include "app/features/connect/home/connect_home_style.h"
#include "app/features/connect/home/preference_card.h"
#include "app/utils/matching_preferences.h"
#include "packages/core/haptics/haptic_feedback.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace {

// A round − or + of a stepper: accent while it can act, faint and inert otherwise.
class AgeStepButton : public QAbstractButton {
public:
    AgeStepButton(bool plus, QWidget* parent)
        : QAbstractButton(parent)
        , m_plus(plus)
    {
        setFixedSize(32, 32);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(plus ? QStringLiteral("+") : QStringLiteral("−"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ConnectHomeStyle& s = ConnectHomeStyle::standard();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(isEnabled() ? 1.0 : 0.3);
        p.setPen(Qt::NoPen);
        p.setBrush(isEnabled() ? s.accent : s.chipFill);
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        p.setPen(QPen(s.buttonLabel.color, 2, Qt::SolidLine, Qt::RoundCap));
        // The centre is (16, 16), so the bar runs from 10 to 22. A plus adds the same bar upright.
        const QPointF c = QRectF(rect()).center();
        p.drawLine(QPointF(c.x() - 6, c.y()), QPointF(c.x() + 6, c.y()));
        if (m_plus)
            p.drawLine(QPointF(c.x(), c.y() - 6), QPointF(c.x(), c.y() + 6));
    }

private:
    bool m_plus;
};

// "Reset": a small accent pill.
class AgeResetButton : public QAbstractButton {
public:
    explicit AgeResetButton(QWidget* parent)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("ageReset"));
        setText(QStringLiteral("Reset"));
        setFixedSize(60, 26);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ConnectHomeStyle& s = ConnectHomeStyle::standard();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A copy of the accent colour, so the lower alpha does not touch the shared style.
        QColor fill = s.accent;
        fill.setAlphaF(0.2);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()), 13, 13);
        p.setFont(s.verseLink.font());
        p.setPen(s.buttonLabel.color);
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

} // namespace

// m_window is computed from m_min and m_max, so these must stay declared before it in the class:
// members are initialised in that order.
AgeRangeCard::AgeRangeCard(ConnectHomeController* controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_min(controller->ageMin())
    , m_max(controller->ageMax())
    , m_window(AgeWindow::around(m_min, m_max))
{
    const ConnectHomeStyle& s = ConnectHomeStyle::standard();
    setObjectName(QStringLiteral("ageRangeCard"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card
        = new PreferenceCard([](QPainter& p, const QRectF& area,
                                 const QColor& color) { paintConnectGlyph(p, area, ConnectGlyph::calendar, color); },
            QStringLiteral("Age Range"), QString(), this);
    outer->addWidget(card);
    auto* resetButton = new AgeResetButton(card);
    connect(resetButton, &QAbstractButton::clicked, this, &AgeRangeCard::reset);
    m_reset = resetButton;
    card->headerRow()->addWidget(resetButton, 0, Qt::AlignVCenter);

    auto* steppers = new QHBoxLayout;
    steppers->setSpacing(8);
    // Builds one stepper and stores its widgets in the members for that end. It is called twice,
    // with the dash added in between, so the order of the calls is the order on screen.
    const auto stepper = [&](bool minimum) {
        auto* down = new AgeStepButton(false, card);
        auto* up = new AgeStepButton(true, card);
        auto* value = new StyledText(QString(), s.sheetTitle.withSize(20), card);
        value->setAlignment(Qt::AlignHCenter);
        auto* caption = new StyledText(minimum ? QStringLiteral("min") : QStringLiteral("max"), s.optionSubtitle, card);
        caption->setAlignment(Qt::AlignHCenter);
        auto* middle = new QVBoxLayout;
        middle->setSpacing(0);
        middle->addWidget(value);
        middle->addWidget(caption);
        steppers->addWidget(down, 0, Qt::AlignVCenter);
        steppers->addLayout(middle, 1);
        steppers->addWidget(up, 0, Qt::AlignVCenter);
        down->setObjectName(minimum ? QStringLiteral("minDown") : QStringLiteral("maxDown"));
        up->setObjectName(minimum ? QStringLiteral("minUp") : QStringLiteral("maxUp"));
        connect(
            down, &QAbstractButton::clicked, this, minimum ? &AgeRangeCard::lowerMinimum : &AgeRangeCard::lowerMaximum);
        connect(
            up, &QAbstractButton::clicked, this, minimum ? &AgeRangeCard::raiseMinimum : &AgeRangeCard::raiseMaximum);
        (minimum ? m_minDown : m_maxDown) = down;
        (minimum ? m_minUp : m_maxUp) = up;
        (minimum ? m_minValue : m_maxValue) = value;
    };
    stepper(true);
    auto* dash = new StyledText(QStringLiteral("—"), s.optionSubtitle, card);
    steppers->addWidget(dash, 0, Qt::AlignVCenter);
    stepper(false);
    card->column()->addLayout(steppers);

    auto* sliderRow = new QHBoxLayout;
    sliderRow->setSpacing(8);
    m_lowLabel = new StyledText(QString(), s.optionSubtitle, card);
    m_highLabel = new StyledText(QString(), s.optionSubtitle, card);
    // Slider moves come back through slide, which treats them as a change of both ends.
    m_slider = new AgeRangeSlider([this](int start, int end) { slide(start, end); }, card);
    sliderRow->addWidget(m_lowLabel);
    sliderRow->addWidget(m_slider, 1);
    sliderRow->addWidget(m_highLabel);
    card->column()->addLayout(sliderRow);
    // The labels were created empty and get their text here. It must come last, since refresh uses
    // all the widgets built above.
    refresh();
}

QString AgeRangeCard::ageLabel(double age)
{
    // Rounds to the nearest whole year before the comparison. With 65 as the oldest age, 64.4
    // shows "64" and 64.5 already shows "65+".
    const int whole = int(std::lround(age));
    return whole >= AgeWindow::kOldest ? QStringLiteral("65+") : QString::number(whole);
}

bool AgeRangeCard::canLowerMinimum() const
{
    return m_min > AgeWindow::kYoungest;
}

bool AgeRangeCard::canRaiseMinimum() const
{
    // Keeps a year between the ends. For 25 to 27 the test is 25 < 26 and the step gives 26 to 27;
    // there 26 < 26 fails and the button goes faint.
    return m_min < m_max - 1;
}

bool AgeRangeCard::canLowerMaximum() const
{
    // The same gap seen from the other end: 25 to 27 may shrink to 25 to 26 but no further.
    return m_max > m_min + 1;
}

bool AgeRangeCard::canRaiseMaximum() const
{
    return m_max < AgeWindow::kOldest;
}

bool AgeRangeCard::showsReset() const
{
    // One end off its limit is enough to show the button.
    return m_min != AgeWindow::kYoungest || m_max != AgeWindow::kOldest;
}

void AgeRangeCard::lowerMinimum()
{
    // The disabled button already prevents this from a click, but the method is public and can be
    // called directly.
    if (!canLowerMinimum())
        return;
    HapticFeedback::selectionClick();
    m_min -= 1;
    // Stepping outwards can leave the slider's window, so the window is told. raiseMinimum and
    // lowerMaximum move towards the other end and need no such call.
    m_window.followMinimumDown(int(m_min));
    apply(true, false);
}

void AgeRangeCard::raiseMinimum()
{
    if (!canRaiseMinimum())
        return;
    HapticFeedback::selectionClick();
    m_min += 1;
    apply(true, false);
}

void AgeRangeCard::lowerMaximum()
{
    if (!canLowerMaximum())
        return;
    HapticFeedback::selectionClick();
    m_max -= 1;
    apply(false, true);
}

void AgeRangeCard::raiseMaximum()
{
    if (!canRaiseMaximum())
        return;
    HapticFeedback::selectionClick();
    m_max += 1;
    // The counterpart for the upper end, called with the new maximum, so m_max has to be raised
    // first.
    m_window.followMaximumUp(int(m_max));
    apply(false, true);
}

void AgeRangeCard::reset()
{
    // Without a difference from the full range there is no haptic tick and nothing is stored
    // again.
    if (!showsReset())
        return;
    HapticFeedback::lightImpact();
    m_min = AgeWindow::kYoungest;
    m_max = AgeWindow::kOldest;
    // The default window replaces the one built around the old range.
    m_window = AgeWindow();
    apply(true, true);
}

// Takes both ends as the slider reports them and does not test the one-year gap itself. Both are
// stored, even if one thumb alone moved.
void AgeRangeCard::slide(int start, int end)
{
    HapticFeedback::selectionClick();
    m_window.followSlider(start, end);
    m_min = start;
    m_max = end;
    apply(true, true);
}

// The controller gets the full range each time, while the flags limit what is written to the
// preferences. Callers must have updated m_min, m_max and the window beforehand, because refresh
// reads all three.
void AgeRangeCard::apply(bool minimumChanged, bool maximumChanged)
{
    m_controller->setAgeRange(int(m_min), int(m_max));
    MatchingPreferences& store = MatchingPreferences::instance();
    if (minimumChanged)
        store.savePreferredAgeMin(qint64(m_min));
    if (maximumChanged)
        store.savePreferredAgeMax(qint64(m_max));
    refresh();
}

// Derives the whole display from the range and the window, so it can be called after any change.
// The maximum and the window's upper end go through ageLabel and can read "65+"; the two lower
// numbers are shown plainly.
void AgeRangeCard::refresh()
{
    m_reset->setVisible(showsReset());
    m_minValue->setText(QString::number(int(m_min)));
    m_maxValue->setText(ageLabel(m_max));
    m_minDown->setEnabled(canLowerMinimum());
    m_minUp->setEnabled(canRaiseMinimum());
    m_maxDown->setEnabled(canLowerMaximum());
    m_maxUp->setEnabled(canRaiseMaximum());
    m_slider->setWindow(m_window.low, m_window.high);
    m_slider->setValues(m_min, m_max);
    m_lowLabel->setText(QString::number(m_window.low));
    m_highLabel->setText(ageLabel(m_window.high));
}
