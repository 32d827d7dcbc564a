#pragma once

#include "packages/design_system/foundation/text_style.h"

#include <QAbstractButton>

// The slider's upper bound ("15 mi") and the small toggle beside it ("More" or "Less" with its
// icon), tapped as one control. The button's text is the toggle's own.
class RadiusRangeControl : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        TextStyle bound;
        TextStyle toggle;
        QColor toggleFill;
    };

    explicit RadiusRangeControl(Look look, QWidget* parent = nullptr);

    // The bound's text, the toggle's text and whether the toggle shows the range as wide.
    void showRange(const QString& bound, const QString& toggle, bool wide);
    QString boundText() const { return m_bound; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The toggle's pill, at the control's right.
    double toggleWidth() const;
    QRectF toggleRect() const;

    Look m_look;
    QString m_bound;
    bool m_wide = false;
};
