#pragma once

#include "packages/design_system/foundation/decorated_box.h"

// The design system's card: a white surface at elevation 2 with corners of 12.
class AppCard : public DecoratedBox {
    Q_OBJECT
public:
    AppCard(QWidget* child, const QMargins& padding, QWidget* parent = nullptr);

    static constexpr double kRadius = 12;
    // The shadows of elevation 2.
    static const QList<BoxShadow>& elevation2();
};
