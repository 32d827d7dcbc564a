/*
 * Builds the mood card: a title row above a chart that an engine from a separately loaded module
 * draws. The constructor gathers points, axis labels and colours into one MoodChartContent and
 * passes it on, so the card itself needs nothing from the chart library. The static label
 * functions hold the rules for the axes, and the constructor asks them for each label it sends.
 */
#include "app/features/insights/mood_graph_card.h"

#include "app/core/design/styled_text.h"
#include "app/features/insights/insights_style.h"
#include "app/features/insights/mood_chart_engine.h"
#include "app/utils/app_module.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int kMoodDataAnimationMs = 150;

} // namespace

// Compares exactly, which works because these five values have exact binary forms; 0.25, or a sum
// that is slightly off, gets no label.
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
    // Cuts the fraction off: 3.7 gives "T3" and 7.9 still "End", while 8 is out of range.
    const double index = std::trunc(x);
    // Written as a negation so that NaN is turned away too, and tested before the cast, since
    // converting a double that does not fit is undefined.
    if (!(index >= 0 && index < labels.size()))
        return {};
    return labels.at(static_cast<qsizetype>(index));
}

QList<double> MoodGraphCard::bottomLabelPositions(double lastX)
{
    QList<double> positions;
    // Ends at lastX or at the last label, whichever comes first: 2.5 gives 0, 1 and 2, while 20
    // gives 0 to 7.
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

    MoodChartContent content;
    content.points = points;
    // Takes the last point for the rightmost, so the points must come in ascending x. Without
    // points only "Start" is labelled.
    const double lastX = points.isEmpty() ? 0 : points.constLast().x();
    for (const double x : bottomLabelPositions(lastX))
        content.bottomLabels.append({ x, bottomLabel(x) });
    for (const double y : { -1.0, -0.5, 0.0, 0.5, 1.0 })
        content.leftLabels.append({ y, leftLabel(y) });
    content.line = s.chartLine;
    content.dotFill = s.cardFill;
    content.grid = s.chartGrid;
    content.labelColor = s.chartLabel.color;
    content.labelFont = s.chartLabel.font();
    content.animationMs = kMoodDataAnimationMs;
    // Without an engine a text takes the chart's place, so m_view is set either way.
    if (const MoodChartEngine* engine = AppModule<MoodChartEngine>::shared().get()) {
        m_view = engine->createChart(content, this);
    } else {
        auto* missing = new StyledText(
            QStringLiteral("The mood chart cannot be shown: this installation lacks it."), s.chartLabel, this);
        missing->setObjectName(QStringLiteral("moodChartUnavailable"));
        missing->setAlignment(Qt::AlignCenter);
        m_view = missing;
    }
    column->addWidget(m_view, 1);
}

void MoodGraphCard::paintEvent(QPaintEvent*)
{
    const InsightsStyle& s = InsightsStyle::standard();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(s.cardBorder, 1));
    p.setBrush(s.cardFill);
    // The inset of half a pixel keeps the one-pixel border whole inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), s.cardRadius, s.cardRadius);
}
