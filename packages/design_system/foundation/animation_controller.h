#pragma once

#include <QObject>

#include <memory>
#include <optional>

class ClockAnimationDriver;
class QVariantAnimation;

// A value that runs from 0 to 1 over a duration on the clock seam: forwards, backwards or
// repeating, with a status, like the controllers of the app's motion design.
class AnimationController : public QObject {
    Q_OBJECT
public:
    enum class Status { dismissed, forward, reverse, completed };
    Q_ENUM(Status)

    explicit AnimationController(qint64 durationMs, QObject* parent = nullptr);
    ~AnimationController() override;

    qint64 duration() const;
    void setDuration(qint64 durationMs);

    double value() const;
    // Jumps to value and stops.
    void setValue(double value);
    Status status() const { return m_status; }
    // Milliseconds between frames (16 unless set).
    void setFrameInterval(qint64 ms);
    bool isAnimating() const;

    void forward(std::optional<double> from = std::nullopt);
    void reverse(std::optional<double> from = std::nullopt);
    // Runs from the current value to 1, then from 0 to 1 again and again.
    void repeat();
    // Holds the value where it is.
    void stop();
    // Back to 0, stopped.
    void reset();
    // Holds a running controller while its view is hidden and picks up the same run (forwards,
    // backwards or repeating) when it is shown again; time spent hidden is skipped.
    void setPaused(bool paused);

signals:
    void valueChanged(double value);
    void statusChanged(AnimationController::Status status);

private:
    void setStatus(Status status);
    qint64 timeFor(double value) const;

    enum class Run { none, forward, reverse, repeat };

    std::unique_ptr<QVariantAnimation> m_animation;
    Run m_run = Run::none;
    Run m_pausedRun = Run::none;
    ClockAnimationDriver* m_driver = nullptr;
    Status m_status = Status::dismissed;
    double m_value = 0.0;
};
