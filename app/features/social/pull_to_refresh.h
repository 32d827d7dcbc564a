#pragma once

#include <QObject>

class CircularProgressIndicator;
class QAbstractScrollArea;
class QEvent;

// Pull-to-refresh for a scroll area: dragging down (or scrolling up) past the top by the
// threshold asks for a refresh, and a spinner shows at the top while the owner says one runs.
// A pull is no click: the release that ends it goes no further.
class PullToRefresh : public QObject {
    Q_OBJECT
public:
    PullToRefresh(QAbstractScrollArea* area, double threshold, const QColor& spinnerColour);

    void setRefreshing(bool refreshing);
    bool isRefreshing() const { return m_refreshing; }
    double pullDistance() const { return m_pull; }

signals:
    void triggered();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool atTop() const;
    void end();
    void place();

    QAbstractScrollArea* m_area;
    double m_threshold;
    CircularProgressIndicator* m_spinner;
    bool m_refreshing = false;
    double m_pull = 0.0;
    bool m_dragging = false;
    double m_dragStartY = 0.0;
};
