/*
 * Lays out a text field with two icons placed over it and a contacts button beside it. Every
 * change of the text, typed or made by code, shows or hides the cross and then goes out as
 * queryChanged; the bar itself does no searching.
 */
#include "app/features/social/inbox/dm_inbox_search_bar.h"

#include "app/features/social/dm_icon_button.h"
#include "app/features/social/inbox/dm_inbox_style.h"
#include "packages/design_system/foundation/brand_colors.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>

namespace {

// The field's height also sets its corner radius (22) and the contacts button's size, so the field
// and button stay equally tall. An icon box of 28 then sits 8 from the top.
constexpr int kSearchFieldHeight = 44;
constexpr int kSearchIconBox = 28;

} // namespace

DmInboxSearchBar::DmInboxSearchBar(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("dmInboxSearchBar"));
    const DmInboxStyle s = DmInboxStyle::current();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(s.sideMargin, 4, s.sideMargin, 8);
    row->setSpacing(10);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("dmInboxSearchField"));
    m_field->setPlaceholderText(QStringLiteral("Search conversations..."));
    m_field->setFont(s.field.font());
    m_field->setFixedHeight(kSearchFieldHeight);
    // Keeps the text away from the icons at both ends, which lie over the field and take no room
    // of their own.
    m_field->setTextMargins(34, 0, 34, 0);
    m_field->setStyleSheet(
        QStringLiteral("QLineEdit { color: %1; background: %2; border: 1px solid %3; border-radius: %4px; }")
            .arg(cssColor(s.field.color), cssColor(s.fieldFill), cssColor(s.fieldBorder))
            .arg(kSearchFieldHeight / 2));
    auto* icon = new DmIconButton(DmGlyph::search, kSearchIconBox, 18, m_field);
    icon->setColor(s.hint);
    // Clicks on the magnifier go through to the field, so they place the cursor there.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    icon->move(8, (kSearchFieldHeight - kSearchIconBox) / 2);
    m_clear = new DmIconButton(MaterialIcon::close, kSearchIconBox, 16, m_field);
    m_clear->setObjectName(QStringLiteral("dmInboxSearchClear"));
    m_clear->setColor(s.hint);
    m_clear->setCursor(Qt::PointingHandCursor);
    m_clear->hide();
    connect(m_clear, &QAbstractButton::clicked, m_field, &QLineEdit::clear);
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_clear->setVisible(!text.isEmpty());
        emit queryChanged(text);
    });
    // Installed after the cross is made, because the filter moves it.
    m_field->installEventFilter(this);
    row->addWidget(m_field, 1);

    m_contacts = new DmIconButton(MaterialIcon::people_outline, kSearchFieldHeight, 20, this);
    m_contacts->setObjectName(QStringLiteral("dmInboxContacts"));
    m_contacts->setToolTip(QStringLiteral("Contacts"));
    m_contacts->setColor(s.accent);
    connect(m_contacts, &QAbstractButton::clicked, this, &DmInboxSearchBar::contactsRequested);
    row->addWidget(m_contacts);
}

bool DmInboxSearchBar::eventFilter(QObject* watched, QEvent* event)
{
    // The cross keeps to the field's right end.
    if (watched == m_field && event->type() == QEvent::Resize)
        m_clear->move(m_field->width() - 8 - kSearchIconBox, (kSearchFieldHeight - kSearchIconBox) / 2);
    // The resize is passed on, so the field still handles it itself.
    return QWidget::eventFilter(watched, event);
}
