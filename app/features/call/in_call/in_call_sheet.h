#pragma once

#include "app/features/call/in_call/in_call_icons.h"

#include <QWidget>

#include <optional>

class QAbstractButton;
class QVBoxLayout;

// How tall a sheet is: none for as tall as its content, else a share of the screen's height that
// dragging the handle changes between minimum and maximum.
struct InCallSheetSizing {
    std::optional<double> initial {};
    double minimum = 0.5;
    double maximum = 0.9;
};

// The call's bottom sheet: a white panel with rounded top corners and a small drag handle; a round
// close button at the top right when asked for. Sized to its content, or to a share of the
// screen's height that dragging the handle changes within bounds. It takes the keyboard when it
// shows: Escape asks to close it, as its close button does.
class InCallSheet : public QWidget {
    Q_OBJECT
public:
    using Sizing = InCallSheetSizing;

    explicit InCallSheet(bool withCloseButton, Sizing sizing = {}, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    double heightFraction() const { return m_fraction.value_or(0.0); }

signals:
    void closeRequested();

protected:
    QVBoxLayout* content() const { return m_content; }
    // A full-width row with an optional icon, in colour; bordered rows get a thin grey outline.
    QAbstractButton* addRow(std::optional<InCallIcon> icon, const QString& text, const QColor& colour, bool bordered);

    void paintEvent(QPaintEvent* event) override;
    // The panel with its top corners rounded by radius, and the drag handle on it.
    void paintPanel(const QColor& fill, const QColor& handle, qreal radius);
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    int screenHeight() const;

    QVBoxLayout* m_content;
    QAbstractButton* m_close = nullptr;
    Sizing m_sizing;
    std::optional<double> m_fraction;
    std::optional<double> m_dragFrom;
};
