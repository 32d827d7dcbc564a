#pragma once

#include "packages/design_system/foundation/material_icons.h"

#include <QWidget>

class QHBoxLayout;
class StyledText;

// The layout the list rows share: padding 16 at the sides and 14 above and below, a grey icon of
// 22, a gap of 14, the title over the subtitle, and a trailing widget at the end.
class CListRow : public QWidget {
    Q_OBJECT
public:
    CListRow(MaterialIcon icon, const QString& title, const QString& subtitle, QWidget* parent = nullptr);

    QString title() const;
    QString subtitle() const;

protected:
    void setTrailing(QWidget* trailing);

private:
    StyledText* m_title;
    StyledText* m_subtitle;
    QHBoxLayout* m_layout;
};
