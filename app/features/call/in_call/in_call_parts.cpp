/*
 * Makes small widgets that in-call views place in their own layouts, with colours and fonts read
 * from the standard style. The factories give each widget the parent they receive, so Qt's parent
 * ownership deletes it, and leave click handling to the caller. The icon view and the round button
 * are private to this code and reach callers as plain widget and button pointers. The notice
 * styling differs: it dresses a label that the caller already has.
 */
#include "app/features/call/in_call/in_call_parts.h"

#include "app/features/call/in_call/in_call_notice.h"
#include "app/features/call/in_call/in_call_style.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/foundation/plain_label.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

class InCallIconView final : public QWidget {
public:
    InCallIconView(InCallIcon icon, QColor colour, int size, QWidget* parent)
        : QWidget(parent)
        , m_icon(icon)
        , m_colour(colour)
    {
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        InCallIcons::paint(painter, QRectF(rect()), m_icon, m_colour);
    }

private:
    InCallIcon m_icon;
    QColor m_colour;
};

class InCallRoundButton final : public QAbstractButton {
public:
    // iconShare is a fraction of the button's width, not a pixel size, so the icon scales with the
    // button.
    InCallRoundButton(InCallIcon icon, QColor fill, QColor ink, int size, double iconShare, QWidget* parent)
        : QAbstractButton(parent)
        , m_icon(icon)
        , m_fill(fill)
        , m_ink(ink)
        , m_iconShare(iconShare)
    {
        setFixedSize(size, size);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_fill);
        painter.drawEllipse(QRectF(rect()));
        // Centres the icon's square in the circle: a 32 px send button with a share of 0.55 gives
        // a 17.6 px icon, placed 7.2 px from each edge.
        const qreal icon = width() * m_iconShare;
        InCallIcons::paint(painter, QRectF((width() - icon) / 2, (height() - icon) / 2, icon, icon), m_icon, m_ink);
    }

private:
    InCallIcon m_icon;
    QColor m_fill;
    QColor m_ink;
    double m_iconShare;
};

QLabel* inCallLabel(const QString& text, const TextStyle& look, QWidget* parent)
{
    auto* label = plainLabel(text, parent);
    label->setFont(look.font());
    // The colour goes through the stylesheet, and the transparent background lets the parent's own
    // painting show behind the text.
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(cssColor(look.color)));
    return label;
}

} // namespace

QWidget* InCallParts::header(InCallIcon icon, const QString& title, QWidget* parent)
{
    const InCallStyle& style = InCallStyle::standard();
    auto* header = new QWidget(parent);
    auto* row = new QHBoxLayout(header);
    // The right margin leaves room for the sheet's close button, which lies outside the layout.
    // That button starts 48 px from the sheet's right edge; with the sheet's 20 px margin the
    // title ends 60 px from it, so 12 px stay free.
    row->setContentsMargins(0, 0, 40, 0);
    row->setSpacing(10);
    row->addWidget(new InCallIconView(icon, style.accent, 24, header));
    row->addWidget(inCallLabel(title, style.sheetTitle, header), 1);
    return header;
}

QWidget* InCallParts::emptyState(const QString& title, const QString& text, QWidget* parent)
{
    const InCallStyle& style = InCallStyle::standard();
    auto* empty = new QWidget(parent);
    auto* column = new QVBoxLayout(empty);
    column->setSpacing(8);
    // This stretch and the equal one at the end share the spare height, which keeps the group
    // vertically centred.
    column->addStretch(1);
    column->addWidget(new InCallIconView(InCallIcon::inbox, style.sheetHandle, 56, empty), 0, Qt::AlignHCenter);
    // An empty title adds no label, so no blank line or extra spacing appears above the text.
    if (!title.isEmpty())
        column->addWidget(inCallLabel(title, style.sheetTitle.withSize(16), empty), 0, Qt::AlignHCenter);
    // This label is added without a layout alignment so that it gets the column's full width to
    // wrap in; its text is centred inside the label instead.
    QLabel* line = inCallLabel(text, style.sheetBody.withColor(style.sheetMuted), empty);
    line->setWordWrap(true);
    line->setAlignment(Qt::AlignHCenter);
    column->addWidget(line);
    column->addStretch(1);
    return empty;
}

QAbstractButton* InCallParts::roundButton(InCallIcon icon, const QColor& fill, const QColor& ink, int size,
    double iconShare, const QString& name, QWidget* parent)
{
    auto* button = new InCallRoundButton(icon, fill, ink, size, iconShare, parent);
    // The button paints an icon and has no text, so this name is what assistive technology can
    // announce.
    button->setAccessibleName(name);
    return button;
}

QAbstractButton* InCallParts::sendButton(int size, QWidget* parent)
{
    const InCallStyle& style = InCallStyle::standard();
    return roundButton(InCallIcon::send, style.accent, style.white, size, 0.55, QStringLiteral("Send"), parent);
}

void InCallParts::styleNotice(QLabel* label, const InCallNotice& notice)
{
    const InCallStyle& style = InCallStyle::standard();
    // Any tone other than success or failure falls through to the plain fill.
    const QColor fill = notice.tone == InCallNotice::Tone::success ? style.success
        : notice.tone == InCallNotice::Tone::failure               ? style.failure
                                                                   : style.plainNotice;
    label->setText(notice.text);
    label->setFont(style.noticeText.font());
    label->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 12px; padding: 10px 16px;")
                             .arg(cssColor(fill), cssColor(style.white)));
    // Comes last because the text, font and stylesheet padding together decide the size the label
    // needs.
    label->adjustSize();
}
