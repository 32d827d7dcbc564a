/*
 * Lays the name, badge, buttons and pills over a background the card paints itself, and keeps the
 * state of that background's photo. setPhoto() either settles the state at once, for no address or
 * a kept file, or starts a load whose answer arrives through showLoaded(). paintEvent() then picks
 * the photo, the loading colour or the placeholder by that state. Clicks leave through the
 * callbacks given to the constructor; the other setters only pass values on to the children.
 */
#include "app/features/profile/me/me_hero_card.h"

#include "app/core/design/styled_text.h"
#include "app/features/profile/me/me_controller.h"
#include "app/features/profile/me/me_glyphs.h"
#include "app/widgets/network_image_loader.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// An address starting with this is read from disk in setPhoto() and does not reach the network
// loader.
constexpr auto kKeptPhotoPrefix = "local://";

// A counter of the hero card: the number, then its label, on a frosted pill.
class MeHeroPill final : public QAbstractButton {
public:
    // Keeps its own copy of the style, as the other small widgets here do, so painting does not
    // depend on how long the caller's lives.
    MeHeroPill(const MeStyle& style, QWidget* parent)
        : QAbstractButton(parent)
        , m_style(style)
    {
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(44);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // The count's text may be empty: the label alone then shows.
    void setCount(const QString& count, const QString& label)
    {
        m_count = count;
        m_label = label;
        // paintEvent() draws the two parts itself; the button's text holds them joined, such as "3
        // Intros", which is what Qt's accessibility reads.
        setText(count.isEmpty() ? label : count + QLatin1Char(' ') + label);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(m_style.pillBorder, 1));
        painter.setBrush(isDown() ? m_style.pillBorder : m_style.pillFill);
        // Set in by half a pixel so that the 1-wide border lies within the widget instead of being
        // cut at its edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        // Measured with the painter, which may draw at another resolution than the screen's.
        const QFont countFont = m_style.pillCount.font();
        const QFont labelFont = m_style.pillLabel.font();
        painter.setFont(countFont);
        const int countWidth = painter.fontMetrics().horizontalAdvance(m_count);
        painter.setFont(labelFont);
        const QFontMetrics labelMetrics = painter.fontMetrics();
        const int gap = m_count.isEmpty() ? 0 : 6;
        // The count keeps its full width and the label gives way: in a pill 160 wide with a count
        // of 20 and the gap of 6, the label gets at most 160 - 24 - 20 - 6 = 110 and is elided
        // beyond that. The 2 extra pixels keep a label that fits from being elided by rounding;
        // the 0 keeps a very narrow pill from giving a negative width.
        const int labelWidth
            = std::min(labelMetrics.horizontalAdvance(m_label) + 2, std::max(0, width() - 24 - countWidth - gap));
        // Centres count, gap and label as one group: with 20, 6 and 54 in a pill of 160, x is 40.
        int x = (width() - countWidth - gap - labelWidth) / 2;
        painter.setFont(countFont);
        painter.setPen(m_style.pillCount.color);
        painter.drawText(QRect(x, 0, countWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, m_count);
        x += countWidth + gap;
        painter.setFont(labelFont);
        painter.setPen(m_style.pillLabel.color);
        const QString label = labelMetrics.elidedText(m_label, Qt::ElideRight, labelWidth);
        painter.drawText(QRect(x, 0, labelWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, label);
    }

private:
    MeStyle m_style;
    QString m_count;
    QString m_label;
};

// The "Edit" button: a pencil and the word on a translucent white capsule.
class MeEditButton final : public QAbstractButton {
public:
    MeEditButton(const MeStyle& style, QWidget* parent)
        : QAbstractButton(parent)
        , m_style(style)
    {
        setText(QStringLiteral("Edit"));
        setCursor(Qt::PointingHandCursor);
        const int textWidth = QFontMetrics(m_style.editText.font()).horizontalAdvance(text());
        // Has to agree with the offsets in paintEvent(): the pencil starts at 14, the word at 36,
        // and 14 stay free on the right, so the word gets its measured width plus 4 to spare.
        setFixedSize(16 + 16 + 6 + textWidth + 16, 36);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(m_style.editBorder, 1));
        painter.setBrush(isDown() ? m_style.editBorder : m_style.editFill);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        MeGlyphs::paint(
            painter, QRectF(14, (height() - 16) / 2.0, 16, 16), MeGlyphs::Glyph::edit, m_style.editText.color);
        painter.setFont(m_style.editText.font());
        painter.setPen(m_style.editText.color);
        painter.drawText(QRect(36, 0, width() - 36 - 14, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    MeStyle m_style;
};

// The gold "Premium" badge under the name.
class MePremiumBadge final : public QWidget {
public:
    MePremiumBadge(const MeStyle& style, QWidget* parent)
        : QWidget(parent)
        , m_style(style)
    {
        const int textWidth = QFontMetrics(m_style.premiumText.font()).horizontalAdvance(QStringLiteral("Premium"));
        // The word is painted from 28 to 8 before the right edge, which leaves it its measured
        // width plus 2. A change to these sums needs the same change in paintEvent().
        setFixedSize(10 + 14 + 4 + textWidth + 10, 24);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_style.premiumFill);
        painter.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
        MaterialIcons::paint(painter, QRectF(10, (height() - 14) / 2.0, 14, 14), MaterialIcon::workspace_premium,
            m_style.premiumText.color);
        painter.setFont(m_style.premiumText.font());
        painter.setPen(m_style.premiumText.color);
        painter.drawText(rect().adjusted(28, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Premium"));
    }

private:
    MeStyle m_style;
};

} // namespace

// Takes the style once, so the children and the card share the values of that moment. All three
// callbacks must be set, since a click calls its callback without checking it.
MeHeroCard::MeHeroCard(
    std::function<void()> onEdit, std::function<void()> onIntros, std::function<void()> onFriends, QWidget* parent)
    : QWidget(parent)
    , m_style(MeStyle::current())
{
    setObjectName(QStringLiteral("heroCard"));
    m_name = new StyledText(QString(), m_style.heroName, this);
    m_name->setObjectName(QStringLiteral("heroName"));
    m_name->setMaxLines(1);
    m_premium = new MePremiumBadge(m_style, this);
    m_premium->setObjectName(QStringLiteral("premiumBadge"));
    m_premium->hide();
    m_edit = new MeEditButton(m_style, this);
    m_edit->setObjectName(QStringLiteral("editButton"));
    auto* intros = new MeHeroPill(m_style, this);
    intros->setObjectName(QStringLiteral("introsPill"));
    auto* friends = new MeHeroPill(m_style, this);
    friends->setObjectName(QStringLiteral("friendsPill"));
    // The members are plain QAbstractButton pointers because the pill class is local to these
    // sources. setCounts() casts them back, so they must keep pointing at MeHeroPill objects.
    m_intros = intros;
    m_friends = friends;
    connect(m_edit, &QAbstractButton::clicked, this, [onEdit] { onEdit(); });
    connect(m_intros, &QAbstractButton::clicked, this, [onIntros] { onIntros(); });
    connect(m_friends, &QAbstractButton::clicked, this, [onFriends] { onFriends(); });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    // Takes up the spare height, which pushes the name row and the pills down to where the shade
    // is darkest.
    column->addStretch(1);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(12);
    auto* names = new QVBoxLayout;
    names->setSpacing(6);
    names->addWidget(m_name);
    names->addWidget(m_premium, 0, Qt::AlignLeft);
    nameRow->addLayout(names, 1);
    nameRow->addWidget(m_edit, 0, Qt::AlignBottom);
    column->addLayout(nameRow);
    auto* pills = new QHBoxLayout;
    pills->setSpacing(12);
    pills->addWidget(m_intros, 1);
    pills->addWidget(m_friends, 1);
    column->addLayout(pills);
    // Gives the pills their texts before any figures come.
    setCounts(0, 0);
}

// Rounds the share first, then holds it to the bounds. With a share of 0.55 and bounds of 340 and
// 480, a window of 800 gives 440, one of 1000 gives 550 and so 480, and one of 500 gives 275 and
// so 340.
int MeHeroCard::heightFor(int windowHeight, const MeStyle& style)
{
    return std::clamp(
        static_cast<int>(std::lround(windowHeight * style.heroShare)), style.heroMinHeight, style.heroMaxHeight);
}

void MeHeroCard::setName(const QString& name)
{
    m_name->setText(name);
}

QString MeHeroCard::name() const
{
    return m_name->text();
}

void MeHeroCard::setPremium(bool premium)
{
    m_premium->setVisible(premium);
}

// Asks for the badge's own hidden flag: isVisible() would be false for as long as the card itself
// is not on screen.
bool MeHeroCard::showsPremium() const
{
    return !m_premium->isHidden();
}

void MeHeroCard::setCounts(int connections, int friends)
{
    static_cast<MeHeroPill*>(m_intros)->setCount(QString::number(connections), QStringLiteral("Intros"));
    static_cast<MeHeroPill*>(m_friends)->setCount(QString::number(friends), MeController::friendsLabel(friends));
}

void MeHeroCard::setPhoto(const QString& address, const QString& localFile)
{
    // The page calls this on every change, so a photo already handled is left alone: a running
    // load is not started twice, and a failed one is not tried again until the address or the file
    // changes. From the state none the call goes on, which for an empty address costs only a
    // repaint.
    if (address == m_address && localFile == m_localFile && m_photoState != Photo::none)
        return;
    m_address = address;
    m_localFile = localFile;
    m_image = QImage();
    if (address.isEmpty()) {
        m_photoState = Photo::none;
        update();
        return;
    }
    if (address.startsWith(QLatin1String(kKeptPhotoPrefix))) {
        // Read at once, so a kept photo skips the loading state. No file name, or a file that
        // cannot be decoded, gives a null image and ends as failed.
        showLoaded(localFile.isEmpty() ? QImage() : QImage(localFile));
        return;
    }
    // Set before the load starts, so that an answer given from within load() would not be
    // overwritten by the loading state.
    m_photoState = Photo::loading;
    update();
    NetworkImageLoader::instance().load(address, this, [this, address](const QImage& image) {
        // An answer for a photo that has since been replaced.
        if (address == m_address)
            showLoaded(image);
    });
}

// A null image stands for failure here, whether it comes from the loader or from a file.
void MeHeroCard::showLoaded(const QImage& image)
{
    m_image = image;
    m_photoState = image.isNull() ? Photo::failed : Photo::shown;
    update();
}

void MeHeroCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_style.heroRadius, m_style.heroRadius);
    // Holds for everything painted below, so the photo, the fills and the shade all get the
    // rounded corners.
    painter.setClipPath(shape);
    const QRectF box(rect());
    if (m_photoState == Photo::shown) {
        // Cropped to cover the card.
        const QSizeF scaled = QSizeF(m_image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        // The side that overflows is cut equally at both ends: a 400 by 300 photo in a card of 360
        // by 440 grows to about 587 by 440, x is about -113 and y is 0.
        const QRectF target(
            (box.width() - scaled.width()) / 2, (box.height() - scaled.height()) / 2, scaled.width(), scaled.height());
        painter.drawImage(target, m_image);
    } else if (m_photoState == Photo::loading) {
        painter.fillRect(box, m_style.heroLoading);
    } else {
        // Both none and failed end here, so a photo that could not be loaded looks the same as no
        // photo.
        QLinearGradient fill(box.topLeft(), box.bottomRight());
        fill.setColorAt(0, m_style.placeholderTop);
        fill.setColorAt(1, m_style.placeholderBottom);
        painter.fillRect(box, fill);
        const double icon = std::min(box.width(), box.height()) * 0.42;
        MaterialIcons::paint(painter, QRectF((box.width() - icon) / 2, box.height() * 0.16, icon, icon),
            MaterialIcon::person_outline, m_style.placeholderIcon);
    }
    QLinearGradient shade(0, box.height() * 0.4, 0, box.height());
    // The same colour at zero opacity, so only the strength changes on the way down. In a card 440
    // high the shade begins at 176; above that the gradient repeats its first stop and leaves the
    // picture clear.
    QColor clear = m_style.heroShade;
    clear.setAlphaF(0);
    shade.setColorAt(0, clear);
    shade.setColorAt(1, m_style.heroShade);
    painter.fillRect(box, shade);
}
