/*
 * Shows two tiles in a sheet and turns the tapped one into a string. Each tile paints itself and
 * runs the callback it was given, which closes the sheet with that tile's value. The sheet stores
 * no choice: the value travels as the QVariant that show awaits and converts for its caller.
 */
#include "app/features/connect/home/match_mode_sheet.h"

#include "app/core/design/styled_text.h"
#include "app/features/connect/home/connect_home_style.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// One choice of the sheet: emoji, title, subtitle and a chevron on a faint rounded tile.
class ModeSheetOption : public QWidget {
public:
    ModeSheetOption(QString emoji, QString title, QString subtitle, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent)
        , m_emoji(std::move(emoji))
        , m_title(std::move(title))
        , m_subtitle(std::move(subtitle))
        , m_onTap(std::move(onTap))
    {
        setFixedHeight(72);
        setCursor(Qt::PointingHandCursor);
        // The title is painted and not held by a label, so the widget has to carry the name for
        // screen readers itself.
        setAccessibleName(m_title);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ConnectHomeStyle& s = ConnectHomeStyle::standard();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(s.optionFill);
        p.drawRoundedRect(QRectF(rect()), 16, 16);
        p.setFont(s.optionTitle.withSize(26).font());
        p.setPen(s.optionTitle.color);
        p.drawText(QRectF(16, 0, 36, height()), Qt::AlignCenter, m_emoji);
        const double left = 62;
        // The text ends exactly where the chevron's box begins. In a tile 360 px wide it gets 360
        // - 62 - 34 = 264 px, from 62 to 326, and the chevron takes 326 to 346.
        const double textWidth = width() - left - 34;
        p.setFont(s.optionTitle.font());
        p.drawText(QRectF(left, 14, textWidth, 22), Qt::AlignLeft | Qt::AlignVCenter, m_title);
        // The font must be set before the subtitle is drawn, because p.fontMetrics() below
        // measures with the current font to decide where to cut the text.
        p.setFont(s.optionSubtitle.font());
        p.setPen(s.optionSubtitle.color);
        p.drawText(QRectF(left, 37, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
            p.fontMetrics().elidedText(m_subtitle, Qt::ElideRight, int(textWidth)));
        MaterialIcons::paint(p, QRectF(width() - 34, (height() - 20) / 2.0, 20, 20), MaterialIcon::chevron_right,
            s.optionSubtitle.color);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The widget under the press also receives the release, even when the pointer has moved
        // off it. Testing the position lets the user slide away to cancel.
        if (m_onTap && rect().contains(event->position().toPoint()))
            m_onTap();
    }

private:
    QString m_emoji;
    QString m_title;
    QString m_subtitle;
    std::function<void()> m_onTap;
};

} // namespace

// Only the two colours of the frame's look are set here; its other members keep their defaults,
// unlike in the preferences sheet, which also sets a width and a height share.
MatchModeSheet::MatchModeSheet(QWidget* parent)
    : ConnectSheetFrame(
        { .panel = ConnectHomeStyle::standard().sheetPanel, .barrier = ConnectHomeStyle::standard().sheetBarrier },
        parent)
{
    const ConnectHomeStyle& s = ConnectHomeStyle::standard();
    column()->setSpacing(12);
    auto* title = new StyledText(QStringLiteral("How do you want to connect?"), s.sheetTitle, this);
    title->setAlignment(Qt::AlignHCenter);
    column()->addWidget(title);
    column()->addSpacing(4);
    // The string passed to close is what show's caller receives unchanged, so "1on1" and "group"
    // are part of this sheet's contract and not display text.
    auto* single = new ModeSheetOption(
        QStringLiteral("🤝"), QStringLiteral("1-on-1 Match"), QStringLiteral("Connect with one person"),
        [this] { close(this, QStringLiteral("1on1")); }, this);
    single->setObjectName(QStringLiteral("mode_1on1"));
    auto* group = new ModeSheetOption(
        QStringLiteral("🌍"), QStringLiteral("Group Match"), QStringLiteral("Join a group conversation (3-6 people)"),
        [this] { close(this, QStringLiteral("group")); }, this);
    group->setObjectName(QStringLiteral("mode_group"));
    column()->addWidget(single);
    column()->addWidget(group);
    column()->addSpacing(8);
}

QCoro::Task<std::optional<QString>> MatchModeSheet::show(QWidget* context)
{
    const QVariant chosen
        = co_await ConnectSheetFrame::show(context, new MatchModeSheet, QStringLiteral("match_mode_sheet"));
    // Validity is tested before the conversion because toString() on an invalid QVariant gives an
    // empty string, which a caller would take for a chosen mode.
    if (!chosen.isValid())
        co_return std::nullopt;
    co_return chosen.toString();
}
