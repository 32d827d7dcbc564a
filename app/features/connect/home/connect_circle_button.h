#pragma once

#include <QWidget>

#include <functional>

class QPainter;

// A small round glass button of the Connect tab: a glyph (or a character) on a translucent
// circle with a faint rim.
class ConnectCircleButton : public QWidget {
    Q_OBJECT
public:
    using Glyph = std::function<void(QPainter&, const QRectF&)>;

    ConnectCircleButton(int diameter, Glyph glyph, std::function<void()> onTap, QWidget* parent = nullptr);
    // A button showing a single character ("?").
    static ConnectCircleButton* withText(
        int diameter, const QString& text, std::function<void()> onTap, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int m_diameter;
    Glyph m_glyph;
    std::function<void()> m_onTap;
};
