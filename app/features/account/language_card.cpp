/*
 * Draws one selectable language card entirely by hand and animates it between its plain and chosen
 * looks. Two pieces of state drive the painting: m_chosen flips at once and picks the name style
 * and the badge, while m_look runs between 0 and 1 and blends fill, border, glow and badge
 * opacity. Each change of either asks for a repaint, and paintEvent reads the style afresh, so a
 * palette switch shows at the next paint.
 */
#include "app/features/account/language_card.h"

#include "app/features/account/language_picker_style.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QDebug>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace {

// Mixes each channel, alpha included, in a straight line: t = 0 gives from, t = 1 gives to.
// Blending alpha as well lets a translucent fill grow solid gradually.
QColor blendCard(const QColor& from, const QColor& to, double t)
{
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * t,
        from.greenF() + (to.greenF() - from.greenF()) * t, from.blueF() + (to.blueF() - from.blueF()) * t,
        from.alphaF() + (to.alphaF() - from.alphaF()) * t);
}

// text in at most two centred lines of width, the second ending in an ellipsis when cut.
QStringList twoLines(const QString& text, const QFont& font, double width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // The second line takes all the text that is left, not just what the layout would fit, so
        // that elidedText can see the overflow and add the ellipsis. A remainder that fits comes
        // back unchanged.
        if (lines.size() == 1) {
            lines << QFontMetricsF(font).elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

} // namespace

LanguageCard::LanguageCard(const ModelLanguages& language, QWidget* parent)
    : QAbstractButton(parent)
    , m_code(language.code)
    , m_name(language.name)
    , m_flag(language.flagAsset)
    , m_look(new AnimationController(LanguagePickerStyle::standard().selectionMs, this))
{
    setObjectName(QStringLiteral("languageCard_") + m_code);
    setText(m_name);
    setCursor(Qt::PointingHandCursor);
    // A pixmap that fails to load is null, which is not an error here: paintEvent tests the same
    // condition and draws the globe.
    if (m_flag.isNull())
        qDebug().noquote() << "[LanguagePicker] No flag image for" << m_code << "- showing the globe";
    connect(m_look, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
}

void LanguageCard::setChosen(bool chosen)
{
    if (chosen == m_chosen)
        return;
    m_chosen = chosen;
    // A card that is not on screen jumps straight to its final look, so the stored language
    // appears already chosen when the picker opens. Only visible cards animate.
    if (!isVisible())
        m_look->setValue(chosen ? 1.0 : 0.0);
    else if (chosen)
        m_look->forward();
    else
        m_look->reverse();
    update();
}

void LanguageCard::setBadgeText(const QString& text)
{
    m_badge = text;
    update();
}

QSize LanguageCard::sizeHint() const
{
    return { 160, LanguagePickerStyle::standard().cardHeight };
}

void LanguageCard::paintEvent(QPaintEvent*)
{
    const LanguagePickerStyle& s = LanguagePickerStyle::standard();
    const double t = m_look->value();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    // The inset leaves a margin for the glow, since a widget cannot paint outside its own
    // rectangle.
    const QRectF card = QRectF(rect()).adjusted(3, 3, -3, -3);
    if (t > 0.0) {
        // Three stacked rounded rectangles imitate a soft shadow, largest and faintest first: at t
        // = 1 they use 1/4, 1/3 and 1/2 of the glow's alpha. Each is shifted one pixel down.
        for (int i = 3; i >= 1; --i) {
            QColor glow = s.selectedGlow;
            glow.setAlphaF(glow.alphaF() * static_cast<float>(t) / static_cast<float>(i + 1));
            painter.setPen(Qt::NoPen);
            painter.setBrush(glow);
            painter.drawRoundedRect(card.adjusted(-i, -i + 1, i, i + 1), s.cardRadius + i, s.cardRadius + i);
        }
    }
    painter.setBrush(blendCard(s.cardFill, s.selectedFill, t));
    painter.setPen(QPen(blendCard(s.cardBorder, s.selectedBorder, t), 1.0 + t));
    painter.drawRoundedRect(card, s.cardRadius, s.cardRadius);

    // The flag, or the globe in its place.
    const QRectF flag(
        card.center().x() - s.flagSize.width() / 2.0, card.top() + 18, s.flagSize.width(), s.flagSize.height());
    if (!m_flag.isNull()) {
        QPainterPath clip;
        clip.addRoundedRect(flag, s.flagRadius, s.flagRadius);
        // The rounded clip must be undone before the name is drawn, or the text would be cut to
        // the flag's shape.
        painter.save();
        painter.setClipPath(clip);
        painter.drawPixmap(flag, m_flag, QRectF(m_flag.rect()));
        painter.restore();
    } else {
        // The globe is square, with the flag's height as its side: a 48 by 32 flag gives a 32 by
        // 32 icon on the same centre, so the name below keeps its place.
        const double size = flag.height();
        MaterialIcons::paint(painter, QRectF(flag.center().x() - size / 2, flag.top(), size, size),
            MaterialIcon::language, s.placeholderIcon);
    }

    // The name, at most two lines.
    const TextStyle& nameStyle = m_chosen ? s.selectedName : s.name;
    const QFont font = nameStyle.font();
    painter.setFont(font);
    painter.setPen(nameStyle.color);
    const double lineHeight = QFontMetricsF(font).height();
    const QStringList lines = twoLines(m_name, font, card.width() - 20);
    double y = flag.bottom() + 10;
    for (const QString& line : lines) {
        painter.drawText(
            QRectF(card.left() + 10, y, card.width() - 20, lineHeight), Qt::AlignHCenter | Qt::AlignTop, line);
        y += lineHeight;
    }

    // The chosen card's badge, centred along the bottom.
    if (m_chosen && !m_badge.isEmpty()) {
        const QFont badgeFont = s.badgeText.font();
        const QFontMetricsF metrics(badgeFont);
        const double iconSize = 12;
        const double height = 22;
        // Left padding, check mark, gap, text and right padding, capped to stay inside the card. A
        // word 50 wide gives 8 + 12 + 4 + 50 + 9 = 83; the label below then gets 83 - 24 - 8 = 51,
        // one more than the word needs, so it is elided only when the cap applies.
        const double width = std::min(card.width() - 16, 8 + iconSize + 4 + metrics.horizontalAdvance(m_badge) + 9);
        const QRectF badge(card.center().x() - width / 2, card.bottom() - 10 - height, width, height);
        // The badge fades in with the selection. It is painted last, so the lowered opacity
        // affects nothing else.
        painter.setOpacity(t);
        painter.setPen(Qt::NoPen);
        painter.setBrush(s.badgeFill);
        painter.drawRoundedRect(badge, height / 2, height / 2);
        MaterialIcons::paint(painter, QRectF(badge.left() + 8, badge.center().y() - iconSize / 2, iconSize, iconSize),
            MaterialIcon::check, s.badgeText.color);
        painter.setFont(badgeFont);
        painter.setPen(s.badgeText.color);
        const QRectF label = badge.adjusted(8 + iconSize + 4, 0, -8, 0);
        painter.drawText(
            label, Qt::AlignVCenter | Qt::AlignLeft, metrics.elidedText(m_badge, Qt::ElideRight, label.width()));
    }
}
