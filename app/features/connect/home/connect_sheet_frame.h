#pragma once

#include <QColor>
#include <QVariant>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class QVBoxLayout;

// Every bottom sheet of the Connect tab: a panel with rounded top corners and a drag handle over
// a dimmed barrier. A tap on the barrier, Escape, or dragging the panel down closes it; show()
// completes with the value it was closed with (none when dismissed).
class ConnectSheetFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDragToClose = 80;

    struct Look {
        QColor panel;
        QColor barrier;
        bool handle = true;
        // Share of the screen's height the sheet may take; its column scrolls beyond it.
        double maxHeightShare = 0.9;
        int width = 480;
    };

    ConnectSheetFrame(Look look, QWidget* parent = nullptr);

    QVBoxLayout* column() const { return m_column; }
    const Look& look() const { return m_look; }
    // Closes the sheet holding inside with result.
    static void close(QWidget* inside, QVariant result = {});
    // Shows sheet over context's navigator until it closes.
    static QCoro::Task<QVariant> show(QWidget* context, ConnectSheetFrame* sheet, const QString& name);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    Look m_look;
    QVBoxLayout* m_column;
    std::optional<double> m_dragStartY;
};
