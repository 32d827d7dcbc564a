/*
 * Runs the contact management page: a search field over the list, with a menu on each tile for
 * favourite, chat, call, block and removal. m_contacts holds the full set and the model the part
 * that matches m_query; a change to the set or the query is followed by refresh(), which brings
 * the model, the count and the empty page into line. Blocking and removal are coroutines that
 * touch m_contacts after the backend has agreed. The page hands its outcome to the screen that
 * opened it through closeWith(), as a chat request or an empty value.
 */
#include "app/features/social/contacts/contacts_management_screen.h"

#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/core/navigation/navigator.h"
#include "app/core/navigation/scaffold_messenger.h"
#include "app/core/session/user_session.h"
#include "app/features/social/block_within_deadline.h"
#include "app/features/social/calls/call_service.h"
#include "app/features/social/confirm_dialog.h"
#include "app/features/social/contacts/contact_list_model.h"
#include "app/features/social/contacts/contact_list_rules.h"
#include "app/features/social/contacts/contact_list_view.h"
#include "app/features/social/contacts/demo_contacts.h"
#include "app/features/social/contacts/test_accounts.h"
#include "app/features/social/dm_icon_button.h"
#include "app/features/social/within_deadline.h"
#include "app/services/api/friend_request_service.h"
#include "app/services/api/user_api_service.h"
#include "app/utils/preferences.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/foundation/material_icons.h"
#include "packages/design_system/foundation/plain_label.h"
#include "packages/design_system/tokens/app_colors.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

constexpr qint64 kContactsShortNoticeMs = 1'000;
constexpr qint64 kContactsDoneNoticeMs = 2'000;
constexpr qint64 kContactsFailureNoticeMs = 3'000;
constexpr qint64 kContactsInvalidNoticeMs = 4'000;

QLabel* contactsLabel(const TextStyle& style, const QString& text, QWidget* parent)
{
    auto* label = plainLabel(text, parent);
    label->setFont(style.font());
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(cssColor(style.color)));
    return label;
}

// The event name is read as Latin-1, so keep it to plain ASCII literals.
void trackContacts(const char* event, QVariantMap properties = {})
{
    MixpanelAnalyticsService::instance().track(QString::fromLatin1(event), properties);
}

} // namespace

ContactsManagementScreen::ContactsManagementScreen(QList<ContactEntry> contacts, QWidget* parent)
    : QWidget(parent)
    , m_contacts(contacts)
    , m_model(new ContactListModel(this))
{
    setObjectName(QStringLiteral("ContactsManagementScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    header->setFixedHeight(64);
    auto* bar = new QHBoxLayout(header);
    bar->setContentsMargins(8, 8, 12, 8);
    auto* back = new DmIconButton(MaterialIcon::arrow_back_ios_new, 40, 20, header);
    back->setColor(m_style.icon);
    back->setAccessibleName(QStringLiteral("Back"));
    // An empty result tells the opener that no contact was chosen.
    connect(back, &QAbstractButton::clicked, this, [this] { closeWith({}); });
    bar->addWidget(back);
    auto* title = contactsLabel(m_style.title, QStringLiteral("Manage Contacts"), header);
    title->setAlignment(Qt::AlignCenter);
    bar->addWidget(title, 1);
    auto* add = new DmIconButton(DmGlyph::personAdd, 40, 24, header);
    add->setColor(m_style.icon);
    add->setAccessibleName(QStringLiteral("Add contact"));
    connect(add, &QAbstractButton::clicked, this, &ContactsManagementScreen::addContact);
    bar->addWidget(add);
    column->addWidget(header);

    auto* field = new QWidget(this);
    field->setObjectName(QStringLiteral("contactSearch"));
    field->setAttribute(Qt::WA_StyledBackground);
    field->setFixedHeight(48);
    field->setStyleSheet(QStringLiteral("#contactSearch { background: %1; border: 1px solid %2; border-radius: 24px; }")
                             .arg(cssColor(m_style.fieldFill), cssColor(m_style.fieldBorder)));
    auto* fieldRow = new QHBoxLayout(field);
    fieldRow->setContentsMargins(14, 0, 8, 0);
    fieldRow->setSpacing(8);
    // An icon button used as a plain picture: with mouse events passing through, it neither reacts
    // to hover nor takes clicks.
    auto* glass = new DmIconButton(DmGlyph::search, 24, 20, field);
    glass->setColor(m_style.hint);
    glass->setAttribute(Qt::WA_TransparentForMouseEvents);
    fieldRow->addWidget(glass);
    m_search = new QLineEdit(field);
    m_search->setObjectName(QStringLiteral("contactSearchField"));
    m_search->setPlaceholderText(QStringLiteral("Search contacts..."));
    m_search->setFrame(false);
    m_search->setFont(m_style.body.font());
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: %1; border: none; }")
                                .arg(cssColor(m_style.body.color)));
    // The stylesheet sets the colour of typed text; the palette gives the placeholder its own,
    // fainter one.
    QPalette palette = m_search->palette();
    palette.setColor(QPalette::PlaceholderText, m_style.hint);
    m_search->setPalette(palette);
    connect(m_search, &QLineEdit::textChanged, this, &ContactsManagementScreen::setQuery);
    fieldRow->addWidget(m_search, 1);
    m_clear = new DmIconButton(MaterialIcon::close, 32, 18, field);
    m_clear->setColor(m_style.hint);
    m_clear->setAccessibleName(QStringLiteral("Clear"));
    m_clear->hide();
    // Clearing the field fires textChanged, so setQuery() runs with an empty text, hides this
    // button and brings the full list back.
    connect(m_clear, &QAbstractButton::clicked, m_search, &QLineEdit::clear);
    fieldRow->addWidget(m_clear);
    auto* fieldBox = new QHBoxLayout;
    fieldBox->setContentsMargins(16, 4, 16, 8);
    fieldBox->addWidget(field);
    column->addLayout(fieldBox);

    m_count = contactsLabel(m_style.secondary, {}, this);
    m_count->setObjectName(QStringLiteral("contactCount"));
    m_count->setContentsMargins(20, 4, 20, 8);
    column->addWidget(m_count);

    // The order of the pages matters: the list is added first and gets index 0, the empty page
    // index 1, and refresh() switches between them by these numbers.
    m_body = new QStackedLayout;
    m_list = new ContactListView(m_style, m_model, this);
    // The signals carry a row, not a contact. contactAt() gives an empty entry for a row the model
    // no longer has, and the test drops such a click.
    connect(m_list, &ContactListView::contactTapped, this, [this](int row) {
        if (ContactEntry contact = m_model->contactAt(row))
            pickContact(contact);
    });
    // The anchor arrives in the list's coordinates and the menu is shown over this screen, so it
    // is mapped here first.
    connect(m_list, &ContactListView::menuRequested, this, [this](int row, QPoint anchor) {
        if (ContactEntry contact = m_model->contactAt(row))
            showMenu(contact, m_list->mapTo(this, anchor));
    });
    m_body->addWidget(m_list);
    auto* empty = new QWidget(this);
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch(2);
    auto* people = new DmIconButton(MaterialIcon::people_outline, 72, 64, empty);
    people->setColor(m_style.hint);
    people->setAttribute(Qt::WA_TransparentForMouseEvents);
    emptyColumn->addWidget(people, 0, Qt::AlignHCenter);
    m_empty = contactsLabel(m_style.secondary, {}, empty);
    m_empty->setObjectName(QStringLiteral("contactsEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(m_empty);
    emptyColumn->addStretch(3);
    m_body->addWidget(empty);
    column->addLayout(m_body, 1);

    // Demo entries go into m_contacts before the first refresh(), so they are there from the
    // start. The count tracked below is that of the list passed in, without them.
    if (TestAccounts::contains(Preferences::instance().getEmail()))
        DemoContacts::merge(m_contacts);
    refresh();
    trackContacts("contacts_management_opened", { { QStringLiteral("total_contacts"), contacts.size() } });
}

// A tap on a tile and the menu's "Send message" both close with this map, so the opener handles a
// single form: "action" names the step and "contact" carries the entry itself.
QVariantMap ContactsManagementScreen::openChatResult(const ContactEntry& contact)
{
    return { { QStringLiteral("action"), QStringLiteral("open_chat") },
        { QStringLiteral("contact"), QVariant::fromValue(contact) } };
}

// The first string of an entry is the value that chooseAction() compares with, so a change to one
// must be made in both places. The favourite flag decides which of the two opposite entries comes
// first; the rest of the menu is the same for each contact.
QList<DmMenuEntry> ContactsManagementScreen::menuEntries(bool favourite)
{
    using Tone = DmMenuEntry::Tone;
    return {
        favourite ? DmMenuEntry { QStringLiteral("unfavorite"), DmGlyph::starOutline,
            QStringLiteral("Remove from favorites"), Tone::primary }
                  : DmMenuEntry { QStringLiteral("favorite"), DmGlyph::star, QStringLiteral("Add to favorites"),
                      Tone::primary },
        { QStringLiteral("message"), DmGlyph::chatBubble, QStringLiteral("Send message"), Tone::primary },
        { QStringLiteral("video"), DmGlyph::videocam, QStringLiteral("Video call"), Tone::primary },
        {},
        { QStringLiteral("block"), DmGlyph::blockSign, QStringLiteral("Block contact"), Tone::danger },
        { QStringLiteral("remove"), DmGlyph::personRemove, QStringLiteral("Remove contact"), Tone::danger },
    };
}

QList<ContactEntry> ContactsManagementScreen::shownContacts() const
{
    return m_model->contacts();
}

QString ContactsManagementScreen::countText() const
{
    return m_count->text();
}

// refresh() sets the label's text even while the list is showing, so the current page, not the
// label, tells whether the text is on screen.
QString ContactsManagementScreen::emptyText() const
{
    return m_body->currentWidget() == m_list ? QString() : m_empty->text();
}

void ContactsManagementScreen::setQuery(const QString& text)
{
    // visibleContacts() lower-cases names and bios but expects the query to be lower-cased
    // already, which is done here.
    m_query = text.toLower();
    m_clear->setVisible(!m_query.isEmpty());
    refresh();
}

// The model is filled first, as the count and the choice of page are read back from it. With three
// contacts and a query that matches none, the label says "0 contacts" and the page with "No
// contacts found" comes up; with no query at all, an empty set says "No contacts yet".
void ContactsManagementScreen::refresh()
{
    m_model->setContacts(visibleContacts(m_contacts, m_query));
    const int shown = m_model->rowCount();
    // The word stays plural for one contact too.
    m_count->setText(QString::number(shown) + QStringLiteral(" contacts"));
    m_empty->setText(m_query.isEmpty() ? QStringLiteral("No contacts yet") : QStringLiteral("No contacts found"));
    m_body->setCurrentIndex(shown == 0 ? 1 : 0);
}

// The list and the labels have transparent backgrounds, so this fill is what shows behind them.
void ContactsManagementScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), m_style.page);
}

void ContactsManagementScreen::pickContact(const ContactEntry& contact)
{
    trackContacts("contact_tapped_in_management", { { QStringLiteral("contact_name"), contactText(contact, "name") } });
    closeWith(openChatResult(contact));
}

void ContactsManagementScreen::addContact()
{
    trackContacts("add_contact_tapped");
    showSnackBar(
        QStringLiteral("Add contact coming soon..."), argb(AppColors::snackBarBackground), kContactsShortNoticeMs);
}

void ContactsManagementScreen::showMenu(const ContactEntry& contact, QPoint anchor)
{
    // The menu calls back later, when the screen may be gone; the QPointer is then null and the
    // choice is dropped. The contact is captured by value, so it doesn't depend on the caller's
    // variable or on the row still being there.
    QPointer<ContactsManagementScreen> self(this);
    DmConversationMenu::show(this, menuEntries(contact->value(QStringLiteral("isFavorite")).toBool()), anchor,
        [self, contact](const QString& value) {
            if (self)
                self->chooseAction(contact, value);
        });
}

// Each choice is tracked before it is carried out, so a block or removal that is then cancelled in
// its dialog has been counted as selected. blockContact() and removeContact() are started and not
// awaited: they run up to their first wait, and the rest follows from the event loop.
void ContactsManagementScreen::chooseAction(const ContactEntry& contact, const QString& value)
{
    trackContacts("contact_action_selected",
        { { QStringLiteral("action"), value }, { QStringLiteral("contact_name"), contactText(contact, "name") } });
    if (value == QLatin1String("favorite") || value == QLatin1String("unfavorite"))
        toggleFavorite(contact);
    else if (value == QLatin1String("message"))
        closeWith(openChatResult(contact));
    else if (value == QLatin1String("video"))
        startVideoCall(contact);
    else if (value == QLatin1String("block"))
        blockContact(contact);
    else if (value == QLatin1String("remove"))
        removeContact(contact);
}

void ContactsManagementScreen::toggleFavorite(const ContactEntry& contact)
{
    const bool favourite = !contact->value(QStringLiteral("isFavorite")).toBool();
    // The entry is changed in place, so the full list and the model, which hold the same entry,
    // both see the new value. No request is sent from here.
    contact->insert(QStringLiteral("isFavorite"), favourite);
    // Neither the search nor the order looks at the favourite, so repainting the row is enough and
    // the list needn't be rebuilt.
    m_model->refresh(contact);
    showSnackBar(contactText(contact, "name")
            + (favourite ? QStringLiteral(" added to favorites") : QStringLiteral(" removed from favorites")),
        argb(AppColors::snackBarBackground), kContactsShortNoticeMs);
}

void ContactsManagementScreen::startVideoCall(const ContactEntry& contact)
{
    // A call needs "user_id" itself; unlike removal, it does not start from "id".
    const QString userId = contactText(contact, "user_id");
    const QString name = contactText(contact, "name");
    if (userId.isEmpty()) {
        showSnackBar(
            QStringLiteral("Cannot call this user"), argb(AppColors::snackBarBackground), kContactsInvalidNoticeMs);
        return;
    }
    showSnackBar(QStringLiteral("Starting video call with ") + name + QStringLiteral("..."),
        argb(AppColors::snackBarBackground), kContactsShortNoticeMs);
    const QString avatar = contactText(contact, "avatar");
    // An entry without a photo passes no value at all instead of an empty address.
    CallService::instance().initiateCall(avatar.isEmpty() ? std::nullopt : std::optional<QString>(avatar), name, userId,
        contactCallChannel(contact), QStringLiteral("video"));
}

// The contact is taken by value, so the coroutine keeps its own copy while it waits; a reference
// could outlive what it points to, since the caller does not wait for the end.
QCoro::Task<> ContactsManagementScreen::blockContact(ContactEntry contact)
{
    // Each co_await lets the event loop run, and the screen may be destroyed meanwhile. After
    // every wait self is tested before a member is touched.
    QPointer<ContactsManagementScreen> self(this);
    const QString name = contactText(contact, "name");
    const QString userId = contactText(contact, "user_id");
    const bool yes = co_await confirmWithDialog(this, QStringLiteral("Block Contact"),
        QStringLiteral("Are you sure you want to block ") + name
            + QStringLiteral("? They won't be able to message or call you."),
        QStringLiteral("Block"));
    // A contact without "user_id" ends here as well, after the dialog and with no request sent.
    if (!self || !yes || userId.isEmpty())
        co_return;
    // The block is sent, as the profile's is, so it cannot be taken back from here.
    const std::optional<ApiResponse<Json>> blocked = co_await blockUserWithinDeadline(userId, kRequestTimeoutMs);
    if (!self)
        co_return;
    if (blocked && blocked->success()) {
        // The entry leaves the full list and refresh() rebuilds the shown one from it. Taking it
        // out of the model alone would bring it back with the next search.
        m_contacts.removeAll(contact);
        refresh();
        showSnackBar(
            name + QStringLiteral(" has been blocked"), argb(AppColors::snackBarBackground), kContactsDoneNoticeMs);
        co_return;
    }
    // With no response there is no error text to read, so the general text is shown; a response
    // that failed without a text of its own gets the same one.
    showSnackBar(blocked ? blocked->error().value_or(QStringLiteral("Failed to block user"))
                         : QStringLiteral("Failed to block user"),
        m_style.danger, kContactsFailureNoticeMs);
}

// Goes from the dialog to the token, then the request, and ends in one message either way. The
// contact is held by value and self tested after each wait, as in blockContact().
QCoro::Task<> ContactsManagementScreen::removeContact(ContactEntry contact)
{
    QPointer<ContactsManagementScreen> self(this);
    const QString name = contactText(contact, "name");
    // Removal accepts "id" or, failing that, "user_id". When both are missing the user is told so
    // after confirming, and m_removing has not been set yet.
    const QString id = contactIdentifier(contact);
    const bool yes = co_await confirmWithDialog(this, QStringLiteral("Remove Friend"),
        QStringLiteral("Are you sure you want to remove ") + name
            + QStringLiteral(" from your friends? You won't be able to message them unless you become friends again."),
        QStringLiteral("Remove"));
    // One removal at a time.
    if (!self || !yes || m_removing)
        co_return;
    if (id.isEmpty()) {
        showSnackBar(QStringLiteral("Cannot remove: Invalid contact ID"), m_style.danger, kContactsInvalidNoticeMs);
        co_return;
    }
    // Set before the first wait that follows, so a second removal confirmed while this one is
    // running stops at the test above. The early exits below leave it set, which is harmless as
    // the screen no longer exists by then.
    m_removing = true;
    QString failure;
    const std::optional<QString> token = co_await UserSession::instance().token();
    if (!self)
        co_return;
    if (!token || token->isEmpty()) {
        failure = QStringLiteral("Not authenticated");
    } else {
        const std::optional<ApiResponse<bool>> removed
            = co_await withinDeadline(FriendRequestService::instance().removeFriend(id, *token), kRequestTimeoutMs);
        if (!self)
            co_return;
        // Three things must hold: a response came, it reports success, and its data is true. A
        // success with false or without data counts as a failure, and the contact stays in the
        // list.
        if (removed && removed->success() && removed->data().value_or(false)) {
            m_contacts.removeAll(contact);
            refresh();
            showSnackBar(name + QStringLiteral(" has been removed from your friends"), argb(AppColors::emerald),
                kContactsDoneNoticeMs);
            trackContacts(
                "friend_removed", { { QStringLiteral("contact_id"), id }, { QStringLiteral("contact_name"), name } });
        } else {
            failure = removed ? removed->error().value_or(QStringLiteral("Failed to remove friend"))
                              : QStringLiteral("Failed to remove friend");
        }
    }
    // The success branch leaves failure empty, which skips this. Without a token the message reads
    // "Failed to remove friend: Exception: Not authenticated".
    if (!failure.isEmpty())
        showSnackBar(
            QStringLiteral("Failed to remove friend: Exception: ") + failure, m_style.danger, kContactsFailureNoticeMs);
    m_removing = false;
}

void ContactsManagementScreen::showSnackBar(const QString& message, const QColor& background, qint64 durationMs)
{
    // Without a messenger around the screen the message goes to the debug log, so the callers
    // needn't check for one.
    ScaffoldMessenger* messenger = ScaffoldMessenger::maybeOf(this);
    if (!messenger) {
        qDebug().noquote() << "CONTACTS_MANAGEMENT: " + message;
        return;
    }
    ScaffoldMessenger::SnackBar snackBar;
    snackBar.message = message;
    snackBar.durationMs = durationMs;
    snackBar.backgroundColor = background;
    // The standard background keeps the snack bar's default text colour; on the danger red or the
    // emerald of a removal the text is set to white.
    if (background != argb(AppColors::snackBarBackground))
        snackBar.textColor = argb(AppColors::white);
    messenger->showSnackBar(snackBar);
}

void ContactsManagementScreen::closeWith(const QVariant& result)
{
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        return;
    // pop() acts on the screen on top. When another one lies over this screen, popping would close
    // that one, so this route is taken out by itself; the result is passed on in both cases.
    if (navigator->currentScreen() == this)
        navigator->pop(result);
    else
        navigator->removeRoute(this, result);
}
