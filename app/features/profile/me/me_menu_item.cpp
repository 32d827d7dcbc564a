/*
 * Puts a row together inside one button, whose click runs the callback given at construction. The
 * title stays as built, while the subtitle and the badge change through their setters. The row
 * paints only its pressed fill and its divider; the child widgets draw the rest on top.
 */
#include "app/features/profile/me/me_menu_item.h"

#include "app/core/design/styled_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The row's icon on a small tile tinted with the page's accent.
class MeIconTile final : public QWidget {
public:
    MeIconTile(MeMenuItem::Icon icon, const MeStyle& style, QWidget* parent)
        : QWidget(parent)
        , m_icon(icon)
        , m_style(style)
    {
        setFixedSize(36, 36);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_style.rowIconTile);
        painter.drawRoundedRect(rect(), 10, 10);
        const QRectF box(8, 8, 20, 20);
        // The variant holds one of two kinds, so std::get finds the glyph when the first test
        // fails. A third kind would need its own branch, as std::get throws on a mismatch.
        if (const auto* icon = std::get_if<MaterialIcon>(&m_icon))
            MaterialIcons::paint(painter, box, *icon, m_style.rowIcon);
        else
            MeGlyphs::paint(painter, box, std::get<MeGlyphs::Glyph>(m_icon), m_style.rowIcon);
    }

private:
    MeMenuItem::Icon m_icon;
    MeStyle m_style;
};

// The count of a row: a magenta capsule.
class MeCountBadge final : public QWidget {
public:
    MeCountBadge(const MeStyle& style, QWidget* parent)
        : QWidget(parent)
        , m_style(style)
    {
    }
    void setText(const QString& text)
    {
        m_text = text;
        const int width = QFontMetrics(m_style.badgeText.font()).horizontalAdvance(text) + 14;
        // Adds 7 on each side and is never narrower than it is high: a text 7 wide gives 21, held
        // to 22 and so a circle, and one 20 wide gives a capsule of 34.
        setFixedSize(std::max(22, width), 22);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_style.badgeFill);
        painter.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
        painter.setFont(m_style.badgeText.font());
        painter.setPen(m_style.badgeText.color);
        painter.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    MeStyle m_style;
    QString m_text;
};

} // namespace

MeMenuItem::MeMenuItem(Icon icon, const QString& title, const QString& subtitle, std::function<void()> onTap,
    bool showDivider, QWidget* parent)
    : QAbstractButton(parent)
    , m_style(MeStyle::current())
    , m_showDivider(showDivider)
{
    // Not painted from here, since paintEvent() leaves the title to the StyledText below. It
    // serves accessibility and the page's lookup of a row by its title.
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 12, 0, 12);
    row->setSpacing(14);
    row->addWidget(new MeIconTile(icon, m_style, this), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleText = new StyledText(title, m_style.rowTitle, this);
    titleText->setObjectName(QStringLiteral("title"));
    titleText->setMaxLines(1);
    m_subtitle = new StyledText(subtitle, m_style.rowSubtitle, this);
    m_subtitle->setObjectName(QStringLiteral("subtitle"));
    m_subtitle->setMaxLines(1);
    texts->addWidget(titleText);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    auto* badge = new MeCountBadge(m_style, this);
    badge->setObjectName(QStringLiteral("badge"));
    // A hidden widget takes no room in the layout, so the texts reach up to the chevron until
    // setBadge() brings a text.
    badge->hide();
    m_badge = badge;
    row->addWidget(m_badge, 0, Qt::AlignVCenter);
    row->addWidget(new MaterialIconView(MaterialIcon::chevron_right, 22, m_style.chevron, this), 0, Qt::AlignVCenter);
    // An empty callback is allowed: the click then does nothing.
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });
}

void MeMenuItem::setSubtitle(const QString& subtitle)
{
    m_subtitle->setText(subtitle);
}

QString MeMenuItem::subtitle() const
{
    return m_subtitle->text();
}

// Keeps the text as well, because badge() answers from it. The cast relies on the constructor
// having put a MeCountBadge into m_badge.
void MeMenuItem::setBadge(const QString& badge)
{
    m_badgeText = badge;
    static_cast<MeCountBadge*>(m_badge)->setText(badge);
    m_badge->setVisible(!badge.isEmpty());
}

void MeMenuItem::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (isDown())
        painter.fillRect(rect(), m_style.rowPressed);
    // Drawn after the pressed fill, so the line stays visible while the row is held down.
    if (m_showDivider)
        painter.fillRect(QRectF(0, 0, width(), 1), m_style.divider);
}
