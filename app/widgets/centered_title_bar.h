#pragma once

#include "packages/design_system/foundation/text_style.h"

#include <QWidget>

// A 56-high bar with a back arrow on the left, which leaves the screen, and the title centred
// across the bar.
class CenteredTitleBar : public QWidget {
    Q_OBJECT
public:
    CenteredTitleBar(const QString& title, const TextStyle& titleStyle, const QColor& iconColor, QWidget* parent = nullptr);
};
