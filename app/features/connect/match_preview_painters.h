#pragma once

#include "packages/design_system/foundation/material_icons.h"

#include <QColor>
#include <QPushButton>
#include <QWidget>

#include <functional>

class QPainter;

// The painted pieces of the match preview: the countdown's border and edge glow, the three card
// icons and the card buttons.
namespace MatchPreviewPainters {

// color with its alpha multiplied by opacity (0 … 1).
QColor faded(QColor color, double opacity);

// The part of the outline (area inset by half the 3-px stroke, from its top-left corner, clockwise)
// that covers the fraction p of its length: a soft halo, then the stroke shaded by a sweep
// gradient round the centre. Nothing when p ≤ 0.
void paintCountdownBorder(
    QPainter& painter, const QRectF& area, double p, const QColor& color, const QColor& bright, const QColor& light);
// The white glow that closes in from the edges as i (0 … 1) grows. Nothing when i ≤ 0.
void paintEdgeGlow(QPainter& painter, const QRectF& area, double i, const QColor& color);

} // namespace MatchPreviewPainters

// The 32 × 32 icons of the card buttons.
class PreviewCardIcon : public QWidget {
    Q_OBJECT
public:
    enum class Kind { skipArrow, peepViewfinder, acceptCheck };
    struct Colors {
        QColor arrow;
        QColor arrowLight;
        QColor viewfinder;
        QColor check;
        QColor checkMark;
    };
    PreviewCardIcon(Kind kind, const Colors& colors, QWidget* parent = nullptr);
    // Draws the icon into the 32 × 32 square at topLeft.
    static void paint(QPainter& painter, QPointF topLeft, Kind kind, const Colors& colors);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind m_kind;
    Colors m_colors;
};

// One button of the preview's row: a rounded card with a soft shadow, its icon above its label,
// an optional red badge on the top-right corner; drawn at 40 % and inert when off.
class PreviewCardButton : public QWidget {
    Q_OBJECT
public:
    struct Style {
        QColor card;
        QColor shadow;
        QColor label;
        QFont font;
        QColor badge;
        QColor badgeRim;
        QColor badgeText;
        QFont badgeFont;
        int height = 84;
        int radius = 20;
    };
    struct Options {
        QColor background {};
        QString badge {};
        bool enabled = true;
    };
    PreviewCardButton(PreviewCardIcon::Kind icon, const PreviewCardIcon::Colors& iconColors, const QString& label,
        std::function<void()> onPressed, const Style& style, const Options& options, QWidget* parent = nullptr);

    QString label() const { return m_label; }
    QString badge() const { return m_options.badge; }
    bool isOn() const { return m_options.enabled; }
    // As a press would, when the button is on.
    void click();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    PreviewCardIcon::Kind m_icon;
    PreviewCardIcon::Colors m_iconColors;
    QString m_label;
    std::function<void()> m_onPressed;
    Style m_style;
    Options m_options;
};

// A pill, chip or disc of the match views: a rounded fill, an optional border, drawn behind its
// children.
class MatchPill : public QWidget {
    Q_OBJECT
public:
    MatchPill(const QColor& fill, const QColor& border, QWidget* parent = nullptr);
    void setColors(const QColor& fill, const QColor& border);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fill;
    QColor m_border;
};

// A round button of the match views: a disc (filled, optionally ringed) with a Material glyph.
class MatchRoundButton : public QPushButton {
    Q_OBJECT
public:
    struct Look {
        int diameter = 64;
        QColor fill;
        QColor border {};
        QColor glyph;
        int glyphSize = 28;
    };
    MatchRoundButton(MaterialIcon icon, const Look& look, std::function<void()> onPressed, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MaterialIcon m_icon;
    Look m_look;
};

// A disc filled with a diagonal gradient and a white Material glyph: the group's and the party's.
class MatchGlyphDisc : public QWidget {
    Q_OBJECT
public:
    MatchGlyphDisc(MaterialIcon icon, int diameter, const QColor& from, const QColor& to, const QColor& glyph,
        QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MaterialIcon m_icon;
    QColor m_from;
    QColor m_to;
    QColor m_glyph;
};
