#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

class QPainter;

// A square of the given side with rounded corners of 12 in a fill colour, its content painted by
// the caller (a glyph or an emoji).
class ConnectTile : public QWidget {
public:
    using Content = std::function<void(QPainter&, const QRectF& square)>;

    ConnectTile(int side, QColor fill, Content content, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fill;
    Content m_content;
};
