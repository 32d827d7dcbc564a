#pragma once

#include "packages/design_system/foundation/decorated_box.h"

// A plain white card with corners of 16 and the small shadow, the same in both palettes.
class CCard : public DecoratedBox {
    Q_OBJECT
public:
    explicit CCard(QWidget* child, const QMargins& padding = QMargins(16, 16, 16, 16), QWidget* parent = nullptr);
};
