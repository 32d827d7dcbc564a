#pragma once

#include <QSlider>
#include <QWidget>

class CircularProgressIndicator;
class DrawerScaffold;
class QLabel;
class ResponsePaceSettingsState;

// The four-stop slider of the response pace: a magenta track with its stops, and while dragged
// the level's name above the thumb. A press on the track or the thumb moves it to the nearest
// stop, and a drag follows the pointer stop by stop, by the track as drawn here.
class ResponsePaceSlider : public QSlider {
    Q_OBJECT
public:
    explicit ResponsePaceSlider(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    // The stop nearest to x, a position in the slider.
    int valueAt(double x) const;
    // Where the centre of stop value lies.
    QPointF stopCentre(int value) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// "Response Pace": how long the companion's replies are by default, on four levels from
// "Very Brief" to "Detailed". Each move of the slider is saved at once.
class ResponsePaceSettingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit ResponsePaceSettingsScreen(QWidget* parent = nullptr);
    ~ResponsePaceSettingsScreen() override;

    ResponsePaceSettingsState& state() const { return *m_state; }
    ResponsePaceSlider* slider() const { return m_slider; }
    QString levelName() const;
    QString levelDescription() const;
    bool isSavingShown() const;
    // The refused save's message; empty when none shows.
    QString failureShown() const;

private:
    void render();

    ResponsePaceSettingsState* m_state;
    DrawerScaffold* m_scaffold = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_description = nullptr;
    CircularProgressIndicator* m_saving = nullptr;
    QLabel* m_failure = nullptr;
    ResponsePaceSlider* m_slider = nullptr;
};
