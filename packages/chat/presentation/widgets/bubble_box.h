#pragma once

#include <QColor>
#include <QWidget>

// The filled shape of a chat bubble: corners rounded by 16 except a corner of 4 at the bottom on
// the side of its writer. Its children are laid out inside.
class BubbleBox : public QWidget {
    Q_OBJECT
public:
    BubbleBox(const QColor& fill, bool alignRight, QWidget* parent = nullptr);

    QColor fill() const { return m_fill; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fill;
    bool m_alignRight;
};

// A row that holds one bubble on the left or the right, at most 75 % of the screen's width wide.
class BubbleRow : public QWidget {
    Q_OBJECT
public:
    BubbleRow(BubbleBox* bubble, bool alignRight, QWidget* parent = nullptr);

    BubbleBox* bubble() const { return m_bubble; }
    // The width of the screen the row is shown on (the whole screen, not the list inside it).
    void setScreenWidth(int width);

private:
    BubbleBox* m_bubble;
};
