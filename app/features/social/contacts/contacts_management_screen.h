#pragma once

#include "app/features/social/contact_entry.h"
#include "app/features/social/contact_style.h"
#include "app/features/social/dm_conversation_menu.h"

#include <QVariantMap>
#include <QWidget>

#include <QCoro/QCoroTask>

class ContactListModel;
class ContactListView;
class DmIconButton;
class QLabel;
class QLineEdit;
class QStackedLayout;

// The user's contacts, as the caller hands them in, with a search field and per contact the
// actions favourite, send message, video call, block and remove. It closes with
// openChatResult(contact) when the user picks a contact, or with nothing on the way back. The
// working list holds the caller's own entries: a favourite set here reaches the caller, a contact
// removed here stays in the caller's list.
class ContactsManagementScreen : public QWidget {
    Q_OBJECT
public:
    // Removing and blocking give up after this long.
    static constexpr qint64 kRequestTimeoutMs = 30'000;

    explicit ContactsManagementScreen(QList<ContactEntry> contacts, QWidget* parent = nullptr);

    // {"action": "open_chat", "contact": the entry (a ContactEntry)}.
    static QVariantMap openChatResult(const ContactEntry& contact);
    // The tile menu's rows, in their order, for a contact that is or is not a favourite.
    static QList<DmMenuEntry> menuEntries(bool favourite);

    const QList<ContactEntry>& workingContacts() const { return m_contacts; }
    // The tiles shown, in their order.
    QList<ContactEntry> shownContacts() const;
    QString countText() const;
    // The empty list's text, or empty text while tiles show.
    QString emptyText() const;
    QLineEdit* searchField() const { return m_search; }
    ContactListView* list() const { return m_list; }

    void pickContact(const ContactEntry& contact);
    void showMenu(const ContactEntry& contact, QPoint anchor);
    void chooseAction(const ContactEntry& contact, const QString& value);
    void addContact();
    QCoro::Task<> blockContact(ContactEntry contact);
    QCoro::Task<> removeContact(ContactEntry contact);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setQuery(const QString& text);
    void refresh();
    void toggleFavorite(const ContactEntry& contact);
    void startVideoCall(const ContactEntry& contact);
    void showSnackBar(const QString& message, const QColor& background, qint64 durationMs);
    void closeWith(const QVariant& result);

    ContactStyle m_style = ContactStyle::current();
    QList<ContactEntry> m_contacts;
    QString m_query;
    bool m_removing = false;
    ContactListModel* m_model = nullptr;
    ContactListView* m_list = nullptr;
    QLineEdit* m_search = nullptr;
    DmIconButton* m_clear = nullptr;
    QLabel* m_count = nullptr;
    QLabel* m_empty = nullptr;
    QStackedLayout* m_body = nullptr;
};
