#pragma once

#include "app/features/social/dm_icon_button.h"
#include "packages/design_system/foundation/text_style.h"

#include <QColor>
#include <QList>
#include <QWidget>

#include <optional>

// One row of a conversation's menu; a row without a value is the divider.
struct DmMenuEntry {
    enum class Tone { primary, warning, danger };
    QString value;
    DmIconButton::Icon icon = DmGlyph::search;
    QString label;
    Tone tone = Tone::primary;

    bool isDivider() const { return value.isEmpty(); }
};

// The menu's rows: what concerns the other user as a whole (remove, report, block) only in a
// one-to-one conversation.
QList<DmMenuEntry> dmConversationMenuEntries(bool isGroup);

// The look of the menu, for the palette of the hour.
struct DmMenuStyle {
    QColor barrier;
    QColor panel;
    QColor shadow;
    QColor divider;
    QColor pressed;
    QColor primary;
    QColor warning;
    QColor danger;
    TextStyle label;
    int width;
    int radius;
    int rowHeight;
    int padH;
    int iconSize;
    int iconGap;
    int dividerHeight;
    // From the window's top right corner.
    int top;
    int right;

    static DmMenuStyle current();
};

// The conversation's menu over the screen, near its top right corner: a tap outside closes it, a
// row closes it and then calls back with the row's value.
class DmConversationMenu : public QWidget {
    Q_OBJECT
public:
    static DmConversationMenu* show(QWidget* over, bool isGroup, std::function<void(const QString&)> chosen);
    // Another list of rows, its panel's top right corner at anchor (in over's coordinates), moved
    // up or left as far as it must to stay inside over.
    static DmConversationMenu* show(
        QWidget* over, QList<DmMenuEntry> entries, QPoint anchor, std::function<void(const QString&)> chosen);

    const QList<DmMenuEntry>& entries() const { return m_entries; }
    QRect panelRect() const;
    // Where the row of value sits (empty when there is none).
    QRect rowRect(const QString& value) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DmConversationMenu(QWidget* over, QList<DmMenuEntry> entries, std::optional<QPoint> anchor,
        std::function<void(const QString&)> chosen);
    int rowHeight(const DmMenuEntry& entry) const;
    QColor toneColor(DmMenuEntry::Tone tone) const;

    DmMenuStyle m_style = DmMenuStyle::current();
    QList<DmMenuEntry> m_entries;
    std::optional<QPoint> m_anchor;
    std::function<void(const QString&)> m_chosen;
    QString m_pressed;
};
