#pragma once

#include <QColor>
#include <QWidget>

class QPainter;
class QPainterPath;
class QRectF;

// The Material icons the app shows, drawn as vector paths on the icons' 24-unit grid (no icon
// font ships with the app). Names are the Material names.
enum class MaterialIcon {
    arrow_back_ios_new,
    chevron_right,
    content_copy,
    check_circle_outline,
    error_outline,
    warning_amber_outlined,
    check_circle_rounded,
    error_rounded,
    warning_rounded,
    info_rounded,
    visibility,
    visibility_off,
    mic,
    stop,
    timer,
    workspace_premium,
    person_outline,
    settings,
    support_agent,
    privacy_tip_outlined,
    close,
    check,
    mail_outline,
    lock_reset,
    fingerprint,
    people_outline,
    phone_disabled,
    shield_outlined,
    videocam_off_outlined,
    storage,
    description_outlined,
    phone_iphone,
    cancel,
    monetization_on,
    remove_circle_outline,
    notifications_active,
    language,
    videocam,
    headset_mic,
    wifi_off,
    call_end,
    star_rounded,
    confirmation_number,
    account_balance_wallet,
    trending_up,
    shopping_cart,
    arrow_back,
    favorite,
    all_inclusive,
    menu_book,
    local_offer,
    schedule,
    notifications,
    notifications_off,
    insights,
    announcement,
    delete_outline,
    cloud_off,
    alternate_email,
    auto_awesome,
    refresh,
    chat_bubble_outline,
    summarize,
    lightbulb_outline,
    expand_more,
    expand_less,
    person_add_outlined,
    shuffle,
    play_circle,
    lock_outline,
    question_mark,
    video_call_outlined,
    person_off,
};

// The last icon of MaterialIcon, for code that goes through all of them.
constexpr MaterialIcon kLastMaterialIcon = MaterialIcon::person_off;

class MaterialIcons {
public:
    // The Material name of icon.
    static QString name(MaterialIcon icon);
    // The icon's outline on the 24-unit grid, for a widget that draws its own icon (a button's).
    static QPainterPath path(MaterialIcon icon);
    // Paints icon filling the square rect.
    static void paint(QPainter& painter, const QRectF& rect, MaterialIcon icon, const QColor& color);
};

// Shows one icon at a size and colour, like a glyph in a line of text.
class MaterialIconView : public QWidget {
    Q_OBJECT
public:
    MaterialIconView(MaterialIcon icon, double size, const QColor& color, QWidget* parent = nullptr);

    MaterialIcon icon() const { return m_icon; }
    void setIcon(MaterialIcon icon);
    void setColor(const QColor& color);
    QColor color() const { return m_color; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MaterialIcon m_icon;
    double m_size;
    QColor m_color;
};
