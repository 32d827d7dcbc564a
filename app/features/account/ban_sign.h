#pragma once

#include <QColor>
#include <QWidget>

// The block sign of the banned notice: a ring crossed by a bar, on a faint disc.
class BanSign : public QWidget {
public:
    BanSign(QColor color, QColor disc, int iconSize, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
    QColor m_disc;
    int m_iconSize;
};
