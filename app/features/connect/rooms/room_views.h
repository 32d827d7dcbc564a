#pragma once

#include "packages/design_system/foundation/text_style.h"

#include <QColor>
#include <QWidget>

#include <functional>

class QLabel;
class QPainter;

// A label in a text style, word-wrapped and centred when asked.
QLabel* roomLabel(const QString& text, const TextStyle& style, QWidget* parent, bool centred = false);

// The screens' floating red snack bar, shown only while context is on screen.
void showRoomSnackBar(QWidget* context, const QString& message, const QColor& background, const QColor& text);

// A glyph in a filled circle (the screens' headline icons).
class RoomIconCircle : public QWidget {
    Q_OBJECT
public:
    using Glyph = std::function<void(QPainter&, const QRectF&)>;

    RoomIconCircle(Glyph glyph, int diameter, double glyphSize, const QColor& fill, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Glyph m_glyph;
    double m_glyphSize;
    QColor m_fill;
};
