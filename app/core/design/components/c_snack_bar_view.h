#pragma once

#include "app/core/navigation/scaffold_messenger.h"
#include "packages/design_system/foundation/material_icons.h"

class StyledText;

// One floating snack bar: a coloured panel with corners of 8 holding a white icon and the
// message, 20 from the sides and 16 above the bottom of the area it floats on.
class CSnackBarView : public SnackBarView {
    Q_OBJECT
public:
    CSnackBarView(const QString& message, const QColor& background, MaterialIcon icon, QWidget* parent = nullptr);

    QString message() const;
    QColor background() const { return m_background; }
    MaterialIcon icon() const { return m_icon; }
    // The panel, inside the room kept for its shadow.
    QRect panelRect() const;

    // Places the snack bar against an area of that size.
    void place(const QSize& area) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_background;
    MaterialIcon m_icon;
    StyledText* m_message;
};
