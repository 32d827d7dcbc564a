#pragma once

#include "packages/design_system/foundation/material_icons.h"

#include <QColor>
#include <QFont>
#include <QWidget>

#include <optional>

// A notice over the call: a rounded pill with its text in one line, plain text only, and an icon
// drawn beside the text when it has one. Sized to its content.
class NoticePill : public QWidget {
    Q_OBJECT
public:
    explicit NoticePill(QWidget* parent = nullptr);

    void setNotice(const QString& text, std::optional<MaterialIcon> icon, const QColor& fill, const QColor& ink);
    QString text() const { return m_text; }
    std::optional<MaterialIcon> icon() const { return m_icon; }
    QColor fill() const { return m_fill; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    std::optional<MaterialIcon> m_icon;
    QColor m_fill;
    QColor m_ink;
};
