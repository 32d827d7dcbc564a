#pragma once

#include <QWidget>

#include <functional>

class QHBoxLayout;
class QPainter;
class QVBoxLayout;
class StyledText;

// A card of the preferences sheet: a faint rounded panel (tinted with the accent while
// highlighted) whose first row is an icon, a title and a subtitle, with room at its right.
class PreferenceCard : public QWidget {
    Q_OBJECT
public:
    using Icon = std::function<void(QPainter&, const QRectF&, const QColor&)>;

    PreferenceCard(Icon icon, const QString& title, const QString& subtitle, QWidget* parent = nullptr);

    QVBoxLayout* column() const { return m_column; }
    // The header row, for a switch, a button or a chevron at its right.
    QHBoxLayout* headerRow() const { return m_header; }
    StyledText* titleText() const { return m_title; }
    StyledText* subtitleText() const { return m_subtitle; }
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return m_highlighted; }
    // A tap anywhere on the card (for the rows that open a picker).
    void setOnTap(std::function<void()> onTap);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Icon m_icon;
    QVBoxLayout* m_column;
    QHBoxLayout* m_header;
    StyledText* m_title;
    StyledText* m_subtitle;
    bool m_highlighted = false;
    std::function<void()> m_onTap;
};
