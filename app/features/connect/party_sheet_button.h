#pragma once

#include "packages/design_system/foundation/text_style.h"

#include <QAbstractButton>

#include <functional>

class QPainter;

// A painted button of the party's sheets: a rounded fill or outline with an optional icon before
// the label, or a tab's label with its underline.
class PartySheetButton : public QAbstractButton {
    Q_OBJECT
public:
    using Icon = std::function<void(QPainter&, const QRectF&, const QColor&)>;
    struct Look {
        TextStyle label;
        QColor fill = Qt::transparent;
        QColor border = Qt::transparent;
        double height = 48;
        double radius = 12;
        Icon icon = nullptr;
        // A tab: no fill, an underline in the label's colour while checked.
        bool tab = false;
    };

    PartySheetButton(const QString& text, Look look, QWidget* parent = nullptr);

    void setLook(Look look);
    const Look& look() const { return m_look; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look m_look;
};
