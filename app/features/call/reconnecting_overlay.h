#pragma once

#include <QRectF>
#include <QWidget>

#include <functional>

class AnimationController;

// Covers the call while its connection is restored: a pulsing badge with a spinning ring around a
// Wi-Fi-off icon, a headline and a help line that change as the seconds grow, the seconds in a
// pill and, from 5 seconds on, "End Call". The button's place is kept empty before, so nothing
// moves when it shows up.
class ReconnectingOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr int kEndCallFromSeconds = 5;

    ReconnectingOverlay(int seconds, std::function<void()> onEndCall, QWidget* parent = nullptr);
    ~ReconnectingOverlay() override;

    // The room passes the seconds spent reconnecting each time they grow.
    void setSeconds(int seconds);
    int seconds() const { return m_seconds; }

    static QString headlineFor(int seconds);
    static QString helpLineFor(int seconds);
    QString headline() const { return headlineFor(m_seconds); }
    QString helpLine() const { return helpLineFor(m_seconds); }
    QString pillText() const;
    bool showsEndCall() const { return m_seconds >= kEndCallFromSeconds; }

    // Where each part sits in the current size.
    struct Layout {
        QRectF badge;
        QRectF headline;
        QRectF helpLine;
        QRectF pill;
        // The button, or the empty space that keeps its place.
        QRectF endCall;
    };
    Layout layoutParts() const;
    // The badge's size relative to its own.
    double pulseScale() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    double columnWidth() const;
    void paintBadge(QPainter& painter, const QRectF& area) const;
    void paintPill(QPainter& painter, const QRectF& area) const;
    void paintEndCall(QPainter& painter, const QRectF& area) const;
    bool overEndCall(const QPointF& position) const;

    int m_seconds;
    std::function<void()> m_onEndCall;
    AnimationController* m_pulse;
    AnimationController* m_spin;
};
