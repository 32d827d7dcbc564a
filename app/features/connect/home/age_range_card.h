#pragma once

#include "app/features/connect/home/age_window.h"

#include <QWidget>

class AgeRangeSlider;
class ConnectHomeController;
class QAbstractButton;
class StyledText;

// "Age Range" of the preferences sheet: two steppers (minimum and maximum, kept a year apart),
// a two-thumb slider over a window around the range, and "Reset" while the range is not 18 to
// 65. Each change goes to the Connect tab at once and is stored.
class AgeRangeCard : public QWidget {
    Q_OBJECT
public:
    explicit AgeRangeCard(ConnectHomeController* controller, QWidget* parent = nullptr);

    double minimum() const { return m_min; }
    double maximum() const { return m_max; }
    const AgeWindow& window() const { return m_window; }
    AgeRangeSlider* slider() const { return m_slider; }

    bool canLowerMinimum() const;
    bool canRaiseMinimum() const;
    bool canLowerMaximum() const;
    bool canRaiseMaximum() const;
    bool showsReset() const;

    void lowerMinimum();
    void raiseMinimum();
    void lowerMaximum();
    void raiseMaximum();
    void reset();
    void slide(int start, int end);

    // "65+" for the oldest age.
    static QString ageLabel(double age);

private:
    void apply(bool minimumChanged, bool maximumChanged);
    void refresh();

    ConnectHomeController* m_controller;
    double m_min;
    double m_max;
    AgeWindow m_window;
    AgeRangeSlider* m_slider = nullptr;
    QWidget* m_reset = nullptr;
    QAbstractButton* m_minDown = nullptr;
    QAbstractButton* m_minUp = nullptr;
    QAbstractButton* m_maxDown = nullptr;
    QAbstractButton* m_maxUp = nullptr;
    StyledText* m_minValue = nullptr;
    StyledText* m_maxValue = nullptr;
    StyledText* m_lowLabel = nullptr;
    StyledText* m_highLabel = nullptr;
};
