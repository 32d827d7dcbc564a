#pragma once

#include "app/features/profile/me/me_glyphs.h"
#include "app/features/profile/me/me_style.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QAbstractButton>

#include <functional>
#include <variant>

class StyledText;

// One row of the profile page's cards: a tinted icon tile, the title over its subtitle, an
// optional count badge and a chevron; a thin line above it unless it is its card's first.
class MeMenuItem : public QAbstractButton {
    Q_OBJECT
public:
    using Icon = std::variant<MaterialIcon, MeGlyphs::Glyph>;

    MeMenuItem(Icon icon, const QString& title, const QString& subtitle, std::function<void()> onTap, bool showDivider,
        QWidget* parent = nullptr);

    void setSubtitle(const QString& subtitle);
    QString subtitle() const;
    // Empty hides the badge.
    void setBadge(const QString& badge);
    QString badge() const { return m_badgeText; }
    bool showsDivider() const { return m_showDivider; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MeStyle m_style;
    bool m_showDivider;
    StyledText* m_subtitle;
    QWidget* m_badge;
    QString m_badgeText;
};
