#pragma once

#include <QColor>
#include <QMargins>
#include <QVariant>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class QVBoxLayout;

// A bottom sheet: a panel with rounded top corners and, when it has one, a grab handle, holding a
// column of content over the navigator's barrier. Escape closes it, and so does dragging the panel
// down where the look allows; show() completes with the value it was closed with (none when
// dismissed).
class BottomSheetFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDragToClose = 80;

    struct Look {
        QColor panel;
        // None: no grab handle.
        std::optional<QColor> handle;
        // None: the navigator's own barrier.
        std::optional<QColor> barrier;
        double corner = 24;
        int width = 440;
        QMargins margins;
        // Share of the host's height the sheet may take (its column scrolls beyond it); none: as
        // tall as its column.
        std::optional<double> maxHeightShare;
        bool dragToClose = false;
    };

    explicit BottomSheetFrame(Look look, QWidget* parent = nullptr);

    QVBoxLayout* column() const { return m_column; }
    // Closes the sheet holding inside with result.
    static void close(QWidget* inside, QVariant result = {});
    // Shows sheet (a frame, or any widget drawn as a sheet) over context's navigator until it
    // closes.
    static QCoro::Task<QVariant> show(QWidget* context, QWidget* sheet, const QString& name);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    Look m_frame;
    QVBoxLayout* m_column;
    std::optional<double> m_dragStartY;
};
