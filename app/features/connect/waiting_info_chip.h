#pragma once

#include "packages/design_system/foundation/material_icons.h"
#include "packages/design_system/foundation/text_style.h"

#include <QWidget>

// A rounded pill with a small icon and one line of text: the wait estimate and the elapsed time.
class WaitingInfoChip : public QWidget {
    Q_OBJECT
public:
    struct Style {
        QColor fill;
        QColor border;
        TextStyle text;
        int height = 32;
    };

    WaitingInfoChip(MaterialIcon icon, const Style& style, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    MaterialIcon icon() const { return m_icon; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MaterialIcon m_icon;
    Style m_style;
    QString m_text;
};
