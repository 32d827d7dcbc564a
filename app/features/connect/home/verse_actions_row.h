#pragma once

#include <QWidget>

#include <functional>

class ConnectVerse;

// Under a personalised verse, right-aligned: a heart ("helpful") and a cross ("not for me") when
// the verse has an id, and the link "Why this verse?". The feedback given stays marked.
class VerseActionsRow : public QWidget {
    Q_OBJECT
public:
    VerseActionsRow(ConnectVerse* verse, std::function<void()> onWhyThisVerse, QWidget* parent = nullptr);

    bool showsFeedbackIcons() const;
    QRect heartRect() const;
    QRect crossRect() const;
    QRect linkRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ConnectVerse* m_verse;
    std::function<void()> m_onWhyThisVerse;
};
