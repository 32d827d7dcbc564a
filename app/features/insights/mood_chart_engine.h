#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointF>
#include <QString>
#include <QtPlugin>

#include <utility>

class QWidget;

// What the mood chart shows and how: the points, the labels of both axes at their values, the
// colours and the labels' font.
struct MoodChartContent {
    QList<QPointF> points;
    QList<std::pair<double, QString>> bottomLabels;
    QList<std::pair<double, QString>> leftLabels;
    QColor line;
    QColor dotFill;
    QColor grid;
    QColor labelColor;
    QFont labelFont;
    int animationMs = 0;
};

// Draws the mood chart with QtCharts. It lives in a module of its own, loaded when a chart is first
// shown (AppModule), so that no start pays for loading QtCharts and the OpenGL modules it needs.
class MoodChartEngine {
public:
    static constexpr auto kModuleFile = "talvio-mood-chart.so";
    static constexpr auto kModuleName = "MoodChart";

    virtual ~MoodChartEngine() = default;
    // The chart as a widget of parent.
    virtual QWidget* createChart(const MoodChartContent& content, QWidget* parent) const = 0;
};

#define TalvioMoodChartEngine_iid "app.talvio.MoodChartEngine/1"
Q_DECLARE_INTERFACE(MoodChartEngine, TalvioMoodChartEngine_iid)
