#pragma once

#include "packages/design_system/tokens/app_colors.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <deque>
#include <functional>

class ClockTimer;
class QLabel;

// A snack bar that draws itself (the themed ones); it places itself against the messenger.
class SnackBarView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void place(const QSize& area) = 0;

protected:
    // Lays the view along the area's bottom, side apart from either edge and bottom above it, as
    // tall as its width needs.
    void placeAlongBottom(const QSize& area, int side, int bottom);
    // Fills the whole view as one panel with rounded corners.
    void paintPanel(const QColor& colour, double radius);
};

// Shows snack bars over its child (the app's navigator): one at a time, floating at the bottom,
// each for its duration on the app's clock; the next one waits its turn.
class ScaffoldMessenger : public QWidget {
    Q_OBJECT
public:
    struct SnackBar {
        QString message;
        QColor backgroundColor = argb(AppColors::snackBarBackground);
        QColor textColor = argb(AppColors::snackBarText);
        qint64 durationMs = 4000;
        // Stays until it is hidden, whatever its duration.
        bool persist = false;
        // Builds the snack bar's own view when its turn comes; without it the messenger shows
        // the message on its plain panel.
        std::function<SnackBarView*()> view;
    };

    explicit ScaffoldMessenger(QWidget* parent = nullptr);

    // The messenger at or above context, or none.
    static ScaffoldMessenger* maybeOf(const QWidget* context);

    // The widget it lays over the whole of itself (the navigator).
    void setChild(QWidget* child);
    QWidget* child() const { return m_child; }

    void showSnackBar(const SnackBar& snackBar);
    void hideCurrentSnackBar();
    // The snack bar on screen, or none.
    QWidget* currentSnackBar() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showNext();
    void placeSnackBar();

    QPointer<QWidget> m_child;
    std::deque<SnackBar> m_queue;
    QWidget* m_bar = nullptr;
    QLabel* m_label = nullptr;
    QPointer<SnackBarView> m_view;
    ClockTimer* m_timer = nullptr;
};
