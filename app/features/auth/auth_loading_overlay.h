#pragma once

#include <QWidget>

// The blocking layer of a social sign-in: a dimmed screen with a spinner, taking every tap. Its
// level (0 to 1) scales the dimming.
class AuthLoadingOverlay : public QWidget {
    Q_OBJECT
public:
    explicit AuthLoadingOverlay(QWidget* parent = nullptr);

    void setLevel(double level);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    double m_level = 0.0;
};
