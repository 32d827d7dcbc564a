/*
 * Draws the small widgets of the partner detail page and provides its loading spinner and snack
 * bar helper. Sizes, colours and fonts come mostly from HistoryStyle, and the widgets paint
 * themselves from a little state of their own, such as a mode or a selected index, whose setters
 * ask for a repaint. They make no backend requests beyond loading the avatar picture: taps leave
 * as signals, and the screen that owns them decides what happens. Geometry used for both layout
 * and painting has to be changed in both places.
 */
#include "app/features/history/session_detail_views.h"

#include "app/core/navigation/scaffold_messenger.h"
#include "app/features/history/clip_glyphs.h"
#include "app/features/social/dm_glyphs.h"
#include "app/widgets/network_image_loader.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QDebug>
#include <QFontMetricsF>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

PartnerAvatar::PartnerAvatar(const QString& avatarUrl, QWidget* parent)
    : QWidget(parent)
    , m_style(HistoryStyle::standard())
{
    // Leaves room for the photo, a gap of 3 and the ring on both sides. With a photo of 90 and a
    // ring of 2, for example, the side is 90 + 2 * 5 = 100. paintEvent insets by the same ring +
    // 3, so the two must change together.
    const int side = m_style.detailAvatar + 2 * (m_style.ringWidth + 3);
    setFixedSize(side, side);
    // Without an address no load starts and the placeholder icon stays. Otherwise the icon is
    // shown until the callback stores the picture and repaints.
    if (!avatarUrl.isEmpty()) {
        NetworkImageLoader::instance().load(avatarUrl, this, [this](const QImage& image) {
            m_picture = image;
            update();
        });
    }
}

void PartnerAvatar::setFriend(bool isFriend)
{
    m_isFriend = isFriend;
    update();
}

void PartnerAvatar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double ring = m_style.ringWidth;
    QColor ringColour = m_isFriend ? m_style.green : m_style.brand;
    ringColour.setAlphaF(m_isFriend ? 0.30 : 0.20);
    p.setPen(QPen(ringColour, ring));
    p.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so the circle is inset by half the ring width; otherwise the
    // outer half of the ring would be cut off at the widget's edge.
    p.drawEllipse(QRectF(rect()).adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2));
    const QRectF photo = QRectF(rect()).adjusted(ring + 3, ring + 3, -ring - 3, -ring - 3);
    p.setPen(Qt::NoPen);
    p.setBrush(m_style.avatarFill);
    p.drawEllipse(photo);
    // Covers both a picture still loading and one that never arrived, since m_picture is null in
    // either case.
    if (m_picture.isNull()) {
        MaterialIcons::paint(p, photo.adjusted(20, 20, -20, -20), MaterialIcon::person_outline, m_style.icon);
        return;
    }
    QPainterPath circle;
    circle.addEllipse(photo);
    // The clip is set only now, after the ring and the fill, because it would cut off anything
    // outside the photo circle.
    p.setClipPath(circle);
    // Scaled to cover the circle without distortion, then centred so the surplus is cropped
    // evenly. A 200 x 100 picture on a 90 x 90 photo becomes 180 x 90 and loses 45 on the left and
    // on the right.
    const QImage fitted
        = m_picture.scaled(photo.size().toSize(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    p.drawImage(photo.center() - QPointF(fitted.width() / 2.0, fitted.height() / 2.0), fitted);
}

FriendActionButton::FriendActionButton(QWidget* parent)
    : QAbstractButton(parent)
    , m_style(HistoryStyle::standard())
{
    setMode(Mode::add);
}

void FriendActionButton::setMode(Mode mode)
{
    // The mode decides the label, and the label decides the width, so updateGeometry is needed for
    // the layout to ask sizeHint again; update alone would repaint at the old size. The button
    // isn't disabled in the inert modes: only the cursor changes here, and the click handler has
    // to check mode().
    m_mode = mode;
    setText(mode == Mode::friends   ? QStringLiteral("Friends")
            : mode == Mode::pending ? QStringLiteral("Request Pending")
                                    : QStringLiteral("Add as Friend - $5"));
    setAccessibleName(text());
    setCursor(mode == Mode::add ? Qt::PointingHandCursor : Qt::ArrowCursor);
    updateGeometry();
    update();
}

QSize FriendActionButton::sizeHint() const
{
    const QFontMetricsF metrics(m_style.button.font());
    // Of the 72 added, 28 are the icon (20) and its gap (8) that paintEvent puts before the text;
    // the other 44 leave 22 free at each end.
    return QSize(int(metrics.horizontalAdvance(text())) + 72, 44);
}

void FriendActionButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by 1 so that the outer half of the 1.5 wide outline, 0.75, stays inside the widget.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    const double radius = box.height() / 2;
    QColor ink = m_style.onAccent;
    if (m_mode == Mode::add) {
        QLinearGradient gradient(box.topLeft(), box.topRight());
        gradient.setColorAt(0, m_style.brand);
        gradient.setColorAt(1, m_style.brandEnd);
        p.setPen(Qt::NoPen);
        p.setBrush(gradient);
    } else {
        // In the outlined modes one colour serves the border, the icon and the text; the filled
        // mode keeps the accent ink chosen above.
        ink = m_mode == Mode::friends ? m_style.green : m_style.orange;
        p.setPen(QPen(ink, 1.5));
        p.setBrush(Qt::NoBrush);
    }
    p.drawRoundedRect(box, radius, radius);
    const QFontMetricsF metrics(m_style.button.font());
    // Icon, gap and text are centred as one block. With a text width of 100 the block is 128 wide,
    // so the icon starts 64 left of the centre and the text 28 after it.
    const double contentWidth = 20 + 8 + metrics.horizontalAdvance(text());
    const double left = box.center().x() - contentWidth / 2;
    const QRectF icon(left, box.center().y() - 10, 20, 20);
    if (m_mode == Mode::friends)
        MaterialIcons::paint(p, icon, MaterialIcon::check, ink);
    else
        paintClipGlyph(p, icon, m_mode == Mode::pending ? ClipGlyph::hourglass : ClipGlyph::personAdd, ink);
    p.setFont(m_style.button.font());
    p.setPen(ink);
    p.drawText(
        QRectF(icon.right() + 8, box.top(), contentWidth, box.height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

PillTabBar::PillTabBar(QStringList labels, QWidget* parent)
    : QWidget(parent)
    , m_style(HistoryStyle::standard())
    , m_labels(std::move(labels))
{
    // The first tab is selected from the start without a signal, so the owner must already show
    // the matching page.
    setFixedHeight(48);
    setCursor(Qt::PointingHandCursor);
}

void PillTabBar::setCurrentIndex(int index)
{
    // Ignoring the current index matters to the owner: the detail screen rebuilds its conversation
    // page on every signal for index 0, and a repeated tap must not trigger that.
    if (index == m_current || index < 0 || index >= m_labels.size())
        return;
    // Stored before the signal, so a listener that asks currentIndex() already gets the new tab.
    m_current = index;
    update();
    emit currentChanged(index);
}

QRect PillTabBar::tabRect(int index) const
{
    // Painting and hit testing both use this rectangle, so a tap lands on the tab that is drawn
    // there. At a width of 320 the inner width is 312 and two tabs get 156 each, starting at 4 and
    // 160. The max keeps an empty label list from dividing by zero; a remainder of the division
    // stays unused at the right.
    const QRect inner = rect().adjusted(4, 4, -4, -4);
    const int width = inner.width() / int(std::max<qsizetype>(1, m_labels.size()));
    return QRect(inner.left() + index * width, inner.top(), width, inner.height());
}

QSize PillTabBar::sizeHint() const
{
    return QSize(320, 48);
}

void PillTabBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel of inset keeps the whole 1 wide border inside the widget.
    const QRectF bar = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(m_style.cardBorder, 1));
    p.setBrush(m_style.cardBg);
    p.drawRoundedRect(bar, bar.height() / 2, bar.height() / 2);
    for (int i = 0; i < m_labels.size(); ++i) {
        const QRectF tab = tabRect(i);
        if (i == m_current) {
            QLinearGradient gradient(tab.topLeft(), tab.topRight());
            gradient.setColorAt(0, m_style.brand);
            gradient.setColorAt(1, m_style.brandEnd);
            p.setPen(Qt::NoPen);
            p.setBrush(gradient);
            p.drawRoundedRect(tab, tab.height() / 2, tab.height() / 2);
        }
        // Set after the pill has been drawn, as the text has to lie on top of it and the pill
        // switches the pen off.
        p.setFont(m_style.tab.font());
        p.setPen(i == m_current ? m_style.onAccent : m_style.textSecondary);
        p.drawText(tab, Qt::AlignCenter, m_labels.at(i));
    }
}

void PillTabBar::mouseReleaseEvent(QMouseEvent* event)
{
    // The point of release picks the tab. The rectangles don't overlap, so at most one matches,
    // and a release in the outer margin of 4 selects nothing.
    for (int i = 0; i < m_labels.size(); ++i) {
        if (tabRect(i).contains(event->position().toPoint()))
            setCurrentIndex(i);
    }
}

SessionHeaderButton::SessionHeaderButton(Icon icon, const QString& accessibleName, QWidget* parent)
    : QAbstractButton(parent)
    , m_icon(icon)
    , m_color(HistoryStyle::standard().textPrimary)
{
    setAccessibleName(accessibleName);
    setFixedSize(44, 44);
    setCursor(Qt::PointingHandCursor);
}

void SessionHeaderButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // An icon of 22 with 11 on each side fills the fixed size of 44, so the tap area is twice as
    // wide as the drawing.
    const QRectF icon(11, 11, 22, 22);
    if (m_icon == Icon::back)
        MaterialIcons::paint(p, icon, MaterialIcon::arrow_back_ios_new, m_color);
    else
        paintDmGlyph(p, icon, DmGlyph::moreVert, m_color);
}

namespace {

// One row of the overflow sheet.
class OverflowSheetRow : public QAbstractButton {
public:
    OverflowSheetRow(DmGlyph glyph, const QString& label, QWidget* parent)
        : QAbstractButton(parent)
        , m_glyph(glyph)
        , m_style(HistoryStyle::standard())
    {
        setText(label);
        setAccessibleName(label);
        setFixedHeight(56);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse())
            p.fillRect(rect(), m_style.faintFill);
        // The icon spans 24 to 46 and the text starts at 62, a gap of 16. The text width of
        // width() - 80 then ends 18 before the right edge.
        paintDmGlyph(p, QRectF(24, height() / 2.0 - 11, 22, 22), m_glyph, m_style.lightRed);
        p.setFont(m_style.menuRow.font());
        p.setPen(m_style.menuRow.color);
        p.drawText(QRect(62, 0, width() - 80, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    DmGlyph m_glyph;
    HistoryStyle m_style;
};

} // namespace

SessionOverflowSheet::SessionOverflowSheet(QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    // The top margin of 22 keeps the rows clear of the handle, which paintEvent draws from 8 to
    // 12.
    column->setContentsMargins(0, 22, 0, 24);
    column->setSpacing(0);
    auto* report = new OverflowSheetRow(DmGlyph::flag, QStringLiteral("Report"), this);
    auto* block = new OverflowSheetRow(DmGlyph::blockSign, QStringLiteral("Block"), this);
    column->addWidget(report);
    column->addWidget(block);
    // The rows only report the choice and leave the sheet open; the listener removes it. The
    // strings are the contract with showOverflowMenu, which compares against "report".
    connect(report, &QAbstractButton::clicked, this, [this] { emit picked(QStringLiteral("report")); });
    connect(block, &QAbstractButton::clicked, this, [this] { emit picked(QStringLiteral("block")); });
}

void SessionOverflowSheet::paintEvent(QPaintEvent*)
{
    const HistoryStyle s = HistoryStyle::standard();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath sheet;
    const QRectF r = rect();
    // The shape reaches 20 below the widget, as far as the corner radius, so the lower corners
    // fall outside and only the top ones look round.
    sheet.addRoundedRect(r.adjusted(0, 0, 0, 20), 20, 20);
    p.fillPath(sheet, s.modalBg);
    p.setPen(Qt::NoPen);
    p.setBrush(s.strongFill);
    p.drawRoundedRect(QRectF(r.center().x() - 20, 8, 40, 4), 2, 2);
}

QWidget* makeBrandLoadingDialog()
{
    // Returned without a parent, so the caller has to hand it on, as showLoading does by pushing
    // it as a popup. What can dismiss it is also decided there and not by this widget.
    auto* spinner = new CircularProgressIndicator(HistoryStyle::standard().brand);
    spinner->setObjectName(QStringLiteral("loadingDialog"));
    return spinner;
}

void showHistorySnackBar(QWidget* context, const QString& message, const QColor& background)
{
    // A null context is allowed and ends in the log line, just like a context with no messenger
    // above it.
    ScaffoldMessenger* messenger = context ? ScaffoldMessenger::maybeOf(context) : nullptr;
    if (!messenger) {
        qDebug().noquote() << QStringLiteral("[History] ") + message;
        return;
    }
    ScaffoldMessenger::SnackBar snackBar;
    snackBar.message = message;
    snackBar.backgroundColor = background;
    snackBar.textColor = HistoryStyle::standard().onAccent;
    snackBar.durationMs = 4000;
    messenger->showSnackBar(snackBar);
}
