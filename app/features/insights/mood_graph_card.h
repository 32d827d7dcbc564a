#pragma once

#include <QList>
#include <QPointF>
#include <QString>
#include <QWidget>

// "Mood Throughout Session": the mood points as a smoothed line with dots and a soft fill, the
// left axis from −1 to +1, the bottom one from "Start" to "End". The chart comes from a module
// loaded on the first card; without it the card says it cannot show the chart.
class MoodGraphCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 280;

    explicit MoodGraphCard(const QList<QPointF>& points, QWidget* parent = nullptr);

    // The left label at y: only at −1, −0.5, 0, +0.5 and +1, else empty.
    static QString leftLabel(double y);
    // The bottom label at x: that of the whole index below it, empty outside 0 to 7.
    static QString bottomLabel(double x);
    // The positions on the bottom axis that carry a label for points from 0 to lastX.
    static QList<double> bottomLabelPositions(double lastX);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_view = nullptr;
};
