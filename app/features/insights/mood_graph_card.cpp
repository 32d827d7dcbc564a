#include "app/features/insights/mood_graph_card.h"

#include "app/core/design/styled_text.h"
#include "app/features/insights/insights_style.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QtCharts/QAreaSeries>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QSplineSeries>

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int kMoodDataAnimationMs = 150;

} // namespace

QString MoodGraphCard::leftLabel(double y)
{
    static const QList<std::pair<double, QString>> labels
        = { { -1.0, QStringLiteral("-1.0") }, { -0.5, QStringLiteral("-0.5") }, { 0.0, QStringLiteral("0") },
              { 0.5, QStringLiteral("+0.5") }, { 1.0, QStringLiteral("+1.0") } };
    for (const auto& [at, text] : labels) {
        if (y == at)
            return text;
    }
    return {};
}

QString MoodGraphCard::bottomLabel(double x)
{
    static const QStringList labels = { QStringLiteral("Start"), QStringLiteral("T1"), QStringLiteral("T2"),
        QStringLiteral("T3"), QStringLiteral("T4"), QStringLiteral("T5"), QStringLiteral("T6"), QStringLiteral("End") };
    const double index = std::trunc(x);
    if (!(index >= 0 && index < labels.size()))
        return {};
    return labels.at(static_cast<qsizetype>(index));
}

QList<double> MoodGraphCard::bottomLabelPositions(double lastX)
{
    QList<double> positions;
    for (double x = 0; x <= lastX && !bottomLabel(x).isEmpty(); x += 1)
        positions.append(x);
    return positions;
}

MoodGraphCard::MoodGraphCard(const QList<QPointF>& points, QWidget* parent)
    : QWidget(parent)
{
    const InsightsStyle& s = InsightsStyle::standard();
    setObjectName(QStringLiteral("moodCard"));
    setFixedHeight(kHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 12);
    column->setSpacing(8);
    auto* title = new QHBoxLayout;
    title->setSpacing(8);
    title->addWidget(new MaterialIconView(MaterialIcon::trending_up, 20, s.accent, this));
    title->addWidget(new StyledText(QStringLiteral("Mood Throughout Session"), s.cardTitle, this), 1);
    column->addLayout(title);

    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setBackgroundVisible(false);
    chart->setPlotAreaBackgroundVisible(false);
    chart->setMargins(QMargins(0, 4, 4, 0));
    chart->setBackgroundRoundness(0);
    chart->setAnimationOptions(QChart::SeriesAnimations);
    chart->setAnimationDuration(kMoodDataAnimationMs);

    auto* line = new QSplineSeries;
    auto* floor = new QLineSeries;
    auto* dots = new QScatterSeries;
    for (const QPointF& point : points) {
        line->append(point);
        floor->append(point.x(), -1.0);
        dots->append(point);
    }
    line->setPen(QPen(s.chartLine, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    auto* fill = new QAreaSeries(line, floor);
    QLinearGradient gradient(QPointF(0, 0), QPointF(0, 1));
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    QColor top = s.chartLine;
    top.setAlphaF(0.30);
    QColor bottom = s.chartLine;
    bottom.setAlphaF(0.0);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    fill->setBrush(gradient);
    fill->setPen(Qt::NoPen);
    dots->setMarkerShape(QScatterSeries::MarkerShapeCircle);
    dots->setMarkerSize(8);
    dots->setColor(s.cardFill);
    dots->setBorderColor(s.chartLine);
    dots->setPen(QPen(s.chartLine, 2));
    chart->addSeries(fill);
    // The area series draws its upper line only as an edge; the spline goes on top of it.
    auto* curve = new QSplineSeries;
    curve->append(line->points());
    curve->setPen(line->pen());
    chart->addSeries(curve);
    chart->addSeries(dots);

    const double lastX = points.isEmpty() ? 0 : points.constLast().x();
    auto* xAxis = new QCategoryAxis;
    xAxis->setRange(0, std::max(lastX, 1e-9));
    xAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    for (const double x : bottomLabelPositions(lastX))
        xAxis->append(bottomLabel(x), x);
    xAxis->setGridLineVisible(false);
    xAxis->setLineVisible(false);
    xAxis->setLabelsFont(s.chartLabel.font());
    xAxis->setLabelsColor(s.chartLabel.color);
    auto* yAxis = new QCategoryAxis;
    yAxis->setRange(-1.0, 1.0);
    yAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    for (const double y : { -1.0, -0.5, 0.0, 0.5, 1.0 })
        yAxis->append(leftLabel(y), y);
    yAxis->setLineVisible(false);
    yAxis->setGridLinePen(QPen(s.chartGrid, 1));
    yAxis->setLabelsFont(s.chartLabel.font());
    yAxis->setLabelsColor(s.chartLabel.color);
    chart->addAxis(xAxis, Qt::AlignBottom);
    chart->addAxis(yAxis, Qt::AlignLeft);
    for (QAbstractSeries* series : chart->series()) {
        series->attachAxis(xAxis);
        series->attachAxis(yAxis);
    }

    m_view = new QChartView(chart, this);
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setStyleSheet(QStringLiteral("background: transparent"));
    m_view->setFrameShape(QFrame::NoFrame);
    column->addWidget(m_view, 1);
}

void MoodGraphCard::paintEvent(QPaintEvent*)
{
    const InsightsStyle& s = InsightsStyle::standard();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(s.cardBorder, 1));
    p.setBrush(s.cardFill);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), s.cardRadius, s.cardRadius);
}
