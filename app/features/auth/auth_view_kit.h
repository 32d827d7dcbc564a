#pragma once

#include <QRgb>

class QLabel;
class QWidget;
struct TextStyle;

// Small pieces the e-mail flow's views share.
class AuthViewKit {
public:
    // Gives a plain label the font and colour of style.
    static void styleLabel(QLabel* label, const TextStyle& style);
    // A horizontal line one pixel high.
    static QWidget* hairline(QWidget* parent, QRgb colour);
};
