#pragma once

#include "packages/design_system/foundation/material_icons.h"
#include "packages/design_system/foundation/text_style.h"

#include <QAbstractButton>

#include <optional>

class CircularProgressIndicator;

// The buttons, badges, tiles and chips of the pages after a call, painted from one description:
// a brand-gradient fill, an outline, or a tint of a colour, with an optional icon (or a spinner in
// its place) before the label.
class ResultsButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Look { gradient, outlined, tinted, plain };
    struct Style {
        Look look = Look::gradient;
        QColor color {}; // the outline's or the tint's colour
        QColor gradientEnd {};
        double tintOpacity = 0.15;
        TextStyle label {};
        double height = 56;
        double radius = 16;
        double horizontalPadding = 16;
        bool fullWidth = true;
        // Drawn stacked (icon above label), as the answer tiles are.
        bool stacked = false;
    };

    ResultsButton(const QString& label, std::optional<MaterialIcon> icon, Style style, QWidget* parent = nullptr);

    // A spinner in the icon's place; taps are ignored while it shows.
    void setLoading(bool loading);
    bool isLoading() const { return m_loading; }
    void setStyle(const Style& style);
    const Style& buttonStyle() const { return m_style; }
    std::optional<MaterialIcon> icon() const { return m_icon; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void nextCheckState() override { }

private:
    QRectF iconRect() const;
    double contentWidth() const;

    std::optional<MaterialIcon> m_icon;
    Style m_style;
    bool m_loading = false;
    CircularProgressIndicator* m_spinner = nullptr;
};
