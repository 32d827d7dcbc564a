// The module talvio-mood-chart.so: the session's mood chart drawn by QtCharts. The App loads it
// when a mood chart is first shown (AppModule).
#include "app/features/insights/mood_chart_engine.h"

#include <QtCharts/QAreaSeries>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QSplineSeries>

#include <QLinearGradient>
#include <QObject>

#include <algorithm>

// Keeps no state of its own: each call of createChart() builds a new chart from the content it is
// given, and later changes to that content do not reach it.
class ChartsMoodChartEngine final : public QObject, public MoodChartEngine {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TalvioMoodChartEngine_iid)
    Q_INTERFACES(MoodChartEngine)
public:
    // Ownership runs downwards: parent owns the returned view, the view takes over the chart, and
    // the chart takes over the series and axes added to it.
    QWidget* createChart(const MoodChartContent& content, QWidget* parent) const override
    {
        auto* chart = new QChart;
        chart->legend()->hide();
        chart->setBackgroundVisible(false);
        chart->setPlotAreaBackgroundVisible(false);
        chart->setMargins(QMargins(0, 4, 4, 0));
        chart->setBackgroundRoundness(0);
        chart->setAnimationOptions(QChart::SeriesAnimations);
        chart->setAnimationDuration(content.animationMs);

        auto* line = new QSplineSeries;
        auto* floor = new QLineSeries;
        auto* dots = new QScatterSeries;
        // The floor gets the same x values at -1.0, the lower end of the y axis, so the fill
        // reaches down to the bottom of the plot.
        for (const QPointF& point : content.points) {
            line->append(point);
            floor->append(point.x(), -1.0);
            dots->append(point);
        }
        line->setPen(QPen(content.line, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        auto* fill = new QAreaSeries(line, floor);
        QLinearGradient gradient(QPointF(0, 0), QPointF(0, 1));
        // In this mode 0 and 1 are the edges of the filled shape, not pixels. The colour starts at
        // 30% opacity at the shape's highest point and fades to nothing at its bottom, whatever
        // the chart's size.
        gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
        QColor top = content.line;
        top.setAlphaF(0.30);
        QColor bottom = content.line;
        bottom.setAlphaF(0.0);
        gradient.setColorAt(0, top);
        gradient.setColorAt(1, bottom);
        fill->setBrush(gradient);
        fill->setPen(Qt::NoPen);
        dots->setMarkerShape(QScatterSeries::MarkerShapeCircle);
        dots->setMarkerSize(8);
        dots->setColor(content.dotFill);
        dots->setBorderColor(content.line);
        dots->setPen(QPen(content.line, 2));
        // Series are drawn in the order they are added: the fill lowest, then the curve, then the
        // dots on top of both.
        chart->addSeries(fill);
        // The area series draws its upper line only as an edge; the spline goes on top of it.
        auto* curve = new QSplineSeries;
        curve->append(line->points());
        curve->setPen(line->pen());
        chart->addSeries(curve);
        chart->addSeries(dots);

        // The points must be in ascending x order, since the last one sets the width: a last x of
        // 12.5 gives the range 0 to 12.5. With no points, or a single one at 0, the tiny minimum
        // keeps the range from being empty.
        const double lastX = content.points.isEmpty() ? 0 : content.points.constLast().x();
        auto* xAxis = new QCategoryAxis;
        xAxis->setRange(0, std::max(lastX, 1e-9));
        xAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        // QCategoryAxis skips a label whose text is already there or whose value is not above the
        // previous one, so labels have to come in ascending order with distinct texts. The same
        // holds for the left axis.
        for (const auto& [x, text] : content.bottomLabels)
            xAxis->append(text, x);
        xAxis->setGridLineVisible(false);
        xAxis->setLineVisible(false);
        xAxis->setLabelsFont(content.labelFont);
        xAxis->setLabelsColor(content.labelColor);
        auto* yAxis = new QCategoryAxis;
        // Fixed rather than fitted to the data, so charts of different sessions can be compared by
        // height.
        yAxis->setRange(-1.0, 1.0);
        yAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        for (const auto& [y, text] : content.leftLabels)
            yAxis->append(text, y);
        yAxis->setLineVisible(false);
        yAxis->setGridLinePen(QPen(content.grid, 1));
        yAxis->setLabelsFont(content.labelFont);
        yAxis->setLabelsColor(content.labelColor);
        chart->addAxis(xAxis, Qt::AlignBottom);
        chart->addAxis(yAxis, Qt::AlignLeft);
        // A series can be attached only to an axis its chart already has, so this follows both
        // addAxis() calls. Sharing the two axes keeps fill, curve and dots on one scale.
        for (QAbstractSeries* series : chart->series()) {
            series->attachAxis(xAxis);
            series->attachAxis(yAxis);
        }

        auto* view = new QChartView(chart, parent);
        view->setObjectName(QStringLiteral("moodChart"));
        view->setRenderHint(QPainter::Antialiasing);
        view->setStyleSheet(QStringLiteral("background: transparent"));
        view->setFrameShape(QFrame::NoFrame);
        return view;
    }
};

#include "charts_mood_chart_engine.moc"
