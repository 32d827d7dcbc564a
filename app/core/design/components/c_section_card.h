#pragma once

#include "packages/design_system/foundation/decorated_box.h"

// The card that holds list rows: a light grey fill, a 1-pixel grey border and corners of 16.
class CSectionCard : public DecoratedBox {
    Q_OBJECT
public:
    explicit CSectionCard(QWidget* child, QWidget* parent = nullptr);
};
