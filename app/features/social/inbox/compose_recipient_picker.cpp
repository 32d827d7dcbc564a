/*
 * Lets the user choose the recipients of a new message in a bottom sheet. show() pushes the picker
 * and waits; next() closes the route with the chosen ids, which show() turns back into recipients.
 * The set of ids in m_selected and the text in m_query are what changes: typing, a tap in the list
 * and a tap on a chip each alter one of them and call render(), which brings title, chips and list
 * up to date. The search narrows only the list, so people selected earlier stay selected while it
 * hides them.
 */
#include "app/features/social/inbox/compose_recipient_picker.h"

#include "app/core/navigation/app_navigator.h"
#include "app/core/navigation/navigator.h"
#include "app/features/social/dm_icon_button.h"
#include "app/features/social/inbox/compose_recipient_list_view.h"
#include "app/features/social/inbox/dm_inbox_sheet.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/foundation/plain_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kPickerChipHeight = 32;
constexpr int kPickerFieldHeight = 44;
constexpr int kPickerFallbackHeight = 560;

} // namespace

ComposeRecipientPicker::ComposeRecipientPicker(QList<ComposeRecipient> recipients, QWidget* parent)
    : QWidget(parent)
    , m_style(DmInboxStyle::current())
    , m_recipients(std::move(recipients))
{
    setObjectName(QStringLiteral("composeRecipientPicker"));
    const DmInboxStyle& s = m_style;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 28, 0, 0);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(20, 0, 16, 0);
    m_title = plainLabel(this);
    m_title->setObjectName(QStringLiteral("composeTitle"));
    m_title->setFont(s.sheetTitle.font());
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(s.sheetTitle.color)));
    header->addWidget(m_title, 1);
    m_next = new QPushButton(QStringLiteral("Next"), this);
    m_next->setObjectName(QStringLiteral("composeNext"));
    m_next->setFont(s.joinLabel.font());
    m_next->setCursor(Qt::PointingHandCursor);
    m_next->setFixedHeight(34);
    m_next->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 17px; padding: 0 18px; }")
            .arg(cssColor(s.onAccent), cssColor(s.accent)));
    connect(m_next, &QPushButton::clicked, this, &ComposeRecipientPicker::next);
    header->addWidget(m_next);
    column->addLayout(header);

    m_chipArea = new QScrollArea(this);
    m_chipArea->setFrameShape(QFrame::NoFrame);
    m_chipArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipArea->setFixedHeight(kPickerChipHeight);
    m_chipArea->setWidgetResizable(true);
    m_chipArea->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_chips = new QWidget;
    m_chipRow = new QHBoxLayout(m_chips);
    m_chipRow->setContentsMargins(20, 0, 20, 0);
    m_chipRow->setSpacing(8);
    // The chips' layout is set before this call: QScrollArea does not show a widget whose layout
    // is added later.
    m_chipArea->setWidget(m_chips);
    column->addWidget(m_chipArea);

    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("composeSearch"));
    m_field->setPlaceholderText(QStringLiteral("Search contacts..."));
    m_field->setFont(s.field.font());
    m_field->setFixedHeight(kPickerFieldHeight);
    // Leaves 36 px for the search icon, which sits at x = 8 and is 28 wide.
    m_field->setTextMargins(36, 0, 12, 0);
    m_field->setStyleSheet(QStringLiteral("QLineEdit { color: %1; background: %2; border: 1px solid %3; "
                                          "border-radius: %4px; } QLineEdit[text=\"\"] { color: %5; }")
                               .arg(cssColor(s.field.color), cssColor(s.fieldFill), cssColor(s.fieldBorder))
                               .arg(kPickerFieldHeight / 2)
                               .arg(cssColor(s.hint)));
    auto* searchIcon = new DmIconButton(DmGlyph::search, 28, 18, m_field);
    searchIcon->setColor(s.hint);
    // Lets clicks on the icon reach the field, so they put the cursor there.
    searchIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    searchIcon->move(8, (kPickerFieldHeight - 28) / 2);
    auto* fieldRow = new QHBoxLayout;
    fieldRow->setContentsMargins(20, 0, 20, 0);
    fieldRow->addWidget(m_field);
    column->addLayout(fieldRow);
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Lower-cased once here; filtered() compares it with lower-cased names. Blanks are kept,
        // so a single space counts as a query.
        m_query = text.toLower();
        render();
    });

    m_list = new ComposeRecipientListView(this);
    column->addWidget(m_list, 1);
    connect(m_list, &ComposeRecipientListView::toggled, this, &ComposeRecipientPicker::toggleSelection);
    render();
}

// nullopt means nothing was confirmed: there was no navigator, or the sheet went away without a
// result. The context is used only before the wait; recipients is the coroutine's own copy and so
// still there afterwards.
QCoro::Task<std::optional<QList<ComposeRecipient>>> ComposeRecipientPicker::show(
    QWidget* context, QList<ComposeRecipient> recipients)
{
    Navigator* navigator = context ? Navigator::of(context) : nullptr;
    if (!navigator)
        navigator = AppNavigator::state();
    if (!navigator)
        co_return std::nullopt;
    PopupRouteOptions options;
    options.placement = PopupRouteOptions::Placement::bottomSheet;
    auto* picker = new ComposeRecipientPicker(recipients);
    const QVariant result = co_await navigator->pushPopup(picker, options);
    if (!result.isValid())
        co_return std::nullopt;
    // The ids are matched against the full list, so the answer comes in the order of recipients,
    // not in that of the taps.
    const QStringList ids = result.toStringList();
    QList<ComposeRecipient> chosen;
    for (const ComposeRecipient& r : recipients) {
        if (ids.contains(r.id))
            chosen << r;
    }
    co_return chosen;
}

void ComposeRecipientPicker::toggleSelection(const QString& id)
{
    // remove() tells whether the id was there: a selected one is thereby dropped, one that was not
    // is inserted.
    if (!m_selected.remove(id))
        m_selected.insert(id);
    render();
}

QList<ComposeRecipient> ComposeRecipientPicker::filtered() const
{
    if (m_query.isEmpty())
        return m_recipients;
    QList<ComposeRecipient> kept;
    for (const ComposeRecipient& r : m_recipients) {
        // Matches anywhere in the name, whatever the case: "AN" finds "Joanna".
        if (r.name.toLower().contains(m_query))
            kept << r;
    }
    return kept;
}

// Walks m_recipients because a QSet has no order to rely on; the chips and the ids from next()
// keep the list's order, and the search has no influence.
QList<ComposeRecipient> ComposeRecipientPicker::selectedRecipients() const
{
    QList<ComposeRecipient> chosen;
    for (const ComposeRecipient& r : m_recipients) {
        if (m_selected.contains(r.id))
            chosen << r;
    }
    return chosen;
}

void ComposeRecipientPicker::next()
{
    QStringList ids;
    for (const ComposeRecipient& r : selectedRecipients())
        ids << r.id;
    if (Navigator* navigator = Navigator::of(this))
        navigator->removeRoute(this, ids);
}

QString ComposeRecipientPicker::title() const
{
    if (m_selected.isEmpty())
        return QStringLiteral("New Message");
    return QStringLiteral("New Message (") + QString::number(m_selected.size()) + QStringLiteral(" selected)");
}

QStringList ComposeRecipientPicker::chipNames() const
{
    QStringList names;
    for (const ComposeRecipient& r : selectedRecipients())
        names << r.name;
    return names;
}

void ComposeRecipientPicker::render()
{
    const DmInboxStyle& s = m_style;
    m_title->setText(title());
    m_next->setVisible(!m_selected.isEmpty());
    m_chipArea->setVisible(!m_selected.isEmpty());
    // Also takes out the stretch of the last run, an item whose widget() is null. takeAt() gives
    // up the item, so it has to be deleted here.
    while (QLayoutItem* item = m_chipRow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const ComposeRecipient& r : selectedRecipients()) {
        auto* chip = new QPushButton(r.name + QStringLiteral("  ✕"), m_chips);
        chip->setObjectName(QStringLiteral("composeChip"));
        chip->setFont(s.pickerChip.font());
        chip->setCursor(Qt::PointingHandCursor);
        chip->setFixedHeight(kPickerChipHeight);
        chip->setStyleSheet(QStringLiteral(
            "QPushButton { color: %1; background: %2; border: none; border-radius: %3px; padding: 0 12px; }")
                                .arg(cssColor(s.pickerChip.color), cssColor(s.pickerChipFill))
                                .arg(kPickerChipHeight / 2));
        // Copied, as r refers into the temporary list of this loop, gone by the time of a click.
        const QString id = r.id;
        connect(chip, &QPushButton::clicked, this, [this, id] { toggleSelection(id); });
        m_chipRow->addWidget(chip);
    }
    // Takes up the spare width, so a few chips stay at the left at their own size.
    m_chipRow->addStretch(1);
    // The list paints this only when it has no rows: without a query that means there are no
    // recipients at all, with one that none matched.
    const QString empty = m_query.isEmpty() ? QStringLiteral("No contacts yet") : QStringLiteral("No contacts found");
    m_list->setRows(filtered(), m_selected, empty);
}

int ComposeRecipientPicker::heightForWidth(int) const
{
    // A share of the window's height: the navigator's, the sheet's barrier may not be sized yet.
    const Navigator* navigator = Navigator::of(this);
    // Divided by the share here and multiplied by it below, so the fallback sheet itself ends up
    // about 560 high, whatever the share.
    const int available = navigator ? navigator->height() : int(kPickerFallbackHeight / kHeightShare);
    return int(available * kHeightShare);
}

QSize ComposeRecipientPicker::sizeHint() const
{
    return { 420, heightForWidth(420) };
}

void ComposeRecipientPicker::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    DmInboxSheet::paintPanel(p, rect(), m_style);
}
