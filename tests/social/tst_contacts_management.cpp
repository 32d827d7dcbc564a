/*
 * Checks the contact list screen and the rule that filters and orders its rows. filterAndOrder()
 * calls that rule directly; the other tests build a ContactsBackend, adjust its contacts, call
 * open() and then act through clicks, keys or chooseAction(). The screen shares the entries with
 * the caller but not the list: a favourite shows up in the caller's entry, while a removal or
 * block changes only what the screen shows. Outcomes are read from the screen, the recorded
 * requests, the analytics events, the snack bar lines in the log and the value the screen closes
 * with.
 */
#include "app/features/social/calls/outgoing_call_screen.h"
#include "app/features/social/contacts/contact_list_rules.h"
#include "app/features/social/contacts/contact_list_view.h"
#include "app/features/social/contacts/contacts_management_screen.h"
#include "app/utils/preferences.h"
#include "tests/social/social_backend.h"
#include "tests/support/log_capture.h"
#include "tests/support/server_time.h"
#include "tests/support/test_registration.h"
#include "tests/support/widget_test_helpers.h"

#include <QLineEdit>
#include <QTest>

namespace {

// One id fills both "id" and "user_id", so a test that changes a person's id has to change both
// keys, as removal() does.
ContactEntry person(const QString& id, const QString& name, const QString& bio)
{
    return makeContactEntry(
        { { "id", id }, { "user_id", id }, { "name", name }, { "bio", bio }, { "avatar", "" }, { "isOnline", false } });
}

// Keeps the order of the list, so comparing the result checks the sorting as well as the
// filtering.
QStringList names(const QList<ContactEntry>& contacts)
{
    QStringList found;
    for (const ContactEntry& contact : contacts)
        found << contactText(contact, "name");
    return found;
}

// The contact list over the home screen, against the fake backend with the demo user signed in.
class ContactsBackend : public SocialBackend {
public:
    // The caller's order is Maya, Jonah, priya, but the screen sorts by code point: "J" (74), "M"
    // (77), "p" (112). Tile 0 is therefore contacts[1] and tile 1 is contacts[0].
    ContactsBackend()
        : contacts({ person("partner-maya", "Maya", "Plays the cello"), person("partner-jonah", "Jonah", "Runner"),
            person("partner-priya", "priya", "Bakes bread") })
    {
    }
    // Pushes the list and returns at once; the value it closes with lands in result later. Changes
    // to contacts must come before this call.
    ContactsManagementScreen* open()
    {
        screen = new ContactsManagementScreen(contacts);
        // Shared with the coroutine below, so its write has a valid target even if the fixture is
        // gone by then.
        result = std::make_shared<QVariant>();
        // The task and the target are passed as parameters, not captured. Parameters live in the
        // coroutine's frame, while captures would die with the temporary lambda at the end of this
        // statement, before the awaited push finishes.
        [](QCoro::Task<QVariant> pushed, std::shared_ptr<QVariant> into) -> QCoro::Task<> {
            *into = co_await std::move(pushed);
        }(root.navigator.push(screen), result);
        return screen;
    }
    // Waits for a button with this label in the top route and clicks it. It returns false if none
    // appears, so that the caller's QVERIFY ends the test; a QVERIFY in here could not do that.
    bool answerDialog(const QString& label)
    {
        QWidget* button = nullptr;
        if (!WidgetTest::waitFor([&] {
                button = WidgetTest::findByText(root.navigator.topRoute()->widget(), label);
                return button != nullptr;
            }))
            return false;
        WidgetTest::click(button);
        return true;
    }
    // The snack bars are read from the log, in the order shown and with their prefix, so expected
    // texts must include it.
    QStringList snackTexts() const { return log.linesStartingWith(QStringLiteral("CONTACTS_MANAGEMENT: ")); }

    LogCapture log;
    QList<ContactEntry> contacts;
    ContactsManagementScreen* screen = nullptr;
    // Holds an invalid QVariant until the list closes with a value, and stays invalid when it
    // closes without one.
    std::shared_ptr<QVariant> result;
};

} // namespace

class TestContactsManagement : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this after each test and data row, failed ones too. The variable belongs to the
    // whole process and would otherwise turn on the demo contacts in later tests.
    void cleanup() { qunsetenv("TALVIO_TEST_ACCOUNTS"); }

    // Plain substring search over name and bio, then code-point order by name.
    void filterAndOrder_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        // "Z" is U+005A, "a" U+0061 and "É" U+00C9. A locale-aware sort would put adam first.
        QTest::newRow("all, capitals first") << QString() << QStringList { "Zoe", "adam", "Émile" };
        // Matches both "Jazz piano" and "Piano teacher", so capitals in the contact's own text do
        // not matter.
        QTest::newRow("bio word in small letters") << QStringLiteral("piano") << QStringList { "Zoe", "Émile" };
        QTest::newRow("name") << QStringLiteral("ada") << QStringList { "adam" };
        QTest::newRow("nothing") << QStringLiteral("violin") << QStringList {};
    }
    void filterAndOrder()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        const QList<ContactEntry> contacts { person("3", "Émile", "Jazz piano"), person("1", "adam", "Chess"),
            person("2", "Zoe", "Piano teacher") };
        QCOMPARE(names(visibleContacts(contacts, query)), expected);
    }

    // The count line and the empty list's text follow the search; typed capitals still match.
    void countAndEmptyTexts_data()
    {
        QTest::addColumn<int>("contacts");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("empty");
        QTest::newRow("no contacts") << 0 << QString() << "0 contacts"
                                     << "No contacts yet";
        QTest::newRow("all") << 3 << QString() << "3 contacts"
                             << "";
        // "CELLO" finds Maya through her bio, "Plays the cello".
        QTest::newRow("one match, still plural") << 3 << QStringLiteral("CELLO") << "1 contacts"
                                                 << "";
        QTest::newRow("no match") << 3 << QStringLiteral("violin") << "0 contacts"
                                  << "No contacts found";
    }
    void countAndEmptyTexts()
    {
        QFETCH(int, contacts);
        QFETCH(QString, typed);
        QFETCH(QString, count);
        QFETCH(QString, empty);
        ContactsBackend b;
        // With 0 this leaves an empty list, with 3 the whole one.
        b.contacts = b.contacts.mid(0, contacts);
        ContactsManagementScreen* screen = b.open();
        // Real key events, so the search runs as it does for a user. An empty text types nothing
        // and leaves the list unfiltered.
        QTest::keyClicks(screen->searchField(), typed);
        QCOMPARE(screen->countText(), count);
        QCOMPARE(screen->emptyText(), empty);
        const auto opened = b.f.events.take(QStringLiteral("contacts_management_opened"));
        QCOMPARE(opened.size(), 1);
        // The event reports the size of the caller's list, whatever the search shows: 3 even in
        // the row that counts "1 contacts".
        QCOMPARE(opened.first().properties.value("total_contacts").toInt(), contacts);
    }

    // Test accounts get the demo contacts the list does not hold yet; others get none.
    void demoContacts_data()
    {
        QTest::addColumn<QByteArray>("accounts");
        QTest::addColumn<int>("working");
        QTest::newRow("test account holding one demo id") << QByteArray("someone@else.app, Tester@Talvio.App") << 3 + 5;
        QTest::newRow("other account") << QByteArray("someone@else.app") << 3;
    }
    void demoContacts()
    {
        QFETCH(QByteArray, accounts);
        QFETCH(int, working);
        ContactsBackend b;
        // Set before open(), because the working list is checked right after it, without a wait.
        qputenv("TALVIO_TEST_ACCOUNTS", accounts);
        Preferences::instance().saveEmail(QStringLiteral("tester@talvio.app"));
        b.contacts[2] = person("mock-user-2", "priya", "Bakes bread");
        ContactsManagementScreen* screen = b.open();
        QCOMPARE(screen->workingContacts().size(), working);
        // Demo contacts are not counted here: the event says 3 even when the working list holds 8.
        QCOMPARE(
            b.f.events.take(QStringLiteral("contacts_management_opened")).first().properties.value("total_contacts"),
            QVariant(3));
        QCOMPARE(b.backend.server().requestCount(), 0);
    }

    // A tap closes the list with the contact; going back closes it with nothing.
    void pickOrGoBack_data()
    {
        QTest::addColumn<bool>("pick");
        QTest::newRow("tap a tile") << true;
        QTest::newRow("back") << false;
    }
    void pickOrGoBack()
    {
        QFETCH(bool, pick);
        ContactsBackend b;
        ContactsManagementScreen* screen = b.open();
        screen->show();
        if (pick) {
            // Jonah's tile comes first: "J" < "M" < "p".
            QTest::mouseClick(screen->list()->viewport(), Qt::LeftButton, {}, screen->list()->tileRect(0).center());
        } else {
            b.root.navigator.pop();
        }
        QVERIFY(WidgetTest::waitFor([&] { return b.root.navigator.depth() == 1; }));
        if (!pick) {
            // A missing result cannot be waited for, so a late one is given time to arrive before
            // the check.
            QVERIFY(ServerTime::settle());
            QVERIFY(!b.result->isValid());
            return;
        }
        // The result is written by the coroutine in open(), which may resume only after the
        // navigator's depth has dropped.
        QVERIFY(WidgetTest::waitFor([&] { return b.result->isValid(); }));
        const QVariantMap result = b.result->toMap();
        QCOMPARE(result.value("action").toString(), QStringLiteral("open_chat"));
        // Jonah is tile 0 on the screen but second in the caller's list.
        QCOMPARE(result.value("contact").value<ContactEntry>(), b.contacts[1]);
        QCOMPARE(b.f.events.take(QStringLiteral("contact_tapped_in_management")).size(), 1);
    }

    // The tile's menu: its rows, and a favourite written into the caller's own entry.
    void menuAndFavourite()
    {
        ContactsBackend b;
        ContactsManagementScreen* screen = b.open();
        screen->show();
        // Tile 1 is Maya, who is contacts[0].
        QTest::mouseClick(screen->list()->viewport(), Qt::LeftButton, {}, screen->list()->moreButtonRect(1).center());
        auto* menu = screen->findChild<DmConversationMenu*>();
        QVERIFY(menu);
        QStringList rows;
        // A divider is written as "-", so the comparison also fixes where it stands.
        for (const DmMenuEntry& entry : menu->entries())
            rows << (entry.isDivider() ? QStringLiteral("-") : entry.value);
        QCOMPARE(rows, QStringList({ "favorite", "message", "video", "-", "block", "remove" }));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->rowRect(QStringLiteral("favorite")).center());
        QCOMPARE(b.contacts[0]->value("isFavorite").toBool(), true);
        QCOMPARE(ContactsManagementScreen::menuEntries(true).first().label, QStringLiteral("Remove from favorites"));
        // Calls the action directly, without the menu. The two events checked below show that a
        // click on a row and a direct call are both recorded.
        screen->chooseAction(b.contacts[0], QStringLiteral("unfavorite"));
        QCOMPARE(b.contacts[0]->value("isFavorite").toBool(), false);
        QCOMPARE(b.snackTexts(),
            QStringList({ "CONTACTS_MANAGEMENT: Maya added to favorites",
                "CONTACTS_MANAGEMENT: Maya removed from favorites" }));
        const auto chosen = b.f.events.take(QStringLiteral("contact_action_selected"));
        QCOMPARE(chosen.size(), 2);
        QCOMPARE(chosen.first().properties.value("action").toString(), QStringLiteral("favorite"));
        // A favourite stays on the device.
        QCOMPARE(b.backend.server().requestCount(), 0);
    }

    // The menu's video call rings the contact over the list.
    void videoCall()
    {
        ContactsBackend b;
        ContactsManagementScreen* screen = b.open();
        screen->chooseAction(b.contacts[0], QStringLiteral("video"));
        QVERIFY(
            WidgetTest::waitFor([&] { return qobject_cast<OutgoingCallScreen*>(b.root.navigator.currentScreen()); }));
        QCOMPARE(b.snackTexts(), QStringList { "CONTACTS_MANAGEMENT: Starting video call with Maya..." });
        // Read without a further wait: the request has to be recorded by the time the call screen
        // is up.
        QCOMPARE(b.requests("POST", "/call/initiate").first().json()["callee_user_id"].get<QString>(),
            QStringLiteral("partner-maya"));
        auto* ringing = qobject_cast<OutgoingCallScreen*>(b.root.navigator.currentScreen());
        QTest::mouseClick(ringing, Qt::LeftButton, {}, ringing->endCallRect().center());
        QVERIFY(WidgetTest::waitFor([&] { return b.requests("POST", "/call/cancel").size() == 1; }));
    }

    // Removal needs the body's success true; every other outcome keeps the contact.
    void removal_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("snack");
        QTest::addColumn<bool>("removed");
        // An empty answer leaves the fake backend's own reply in place.
        QTest::newRow("friend") << "partner-maya" << QByteArray() << "Maya has been removed from your friends" << true;
        // The status alone is not enough: a body without "success" counts as a failure.
        QTest::newRow("success status, no success")
            << "partner-maya" << QByteArray(R"({"message":"ok"})")
            << "Failed to remove friend: Exception: Failed to remove friend" << false;
        // The backend's reason is passed on in the snack bar, in place of the general text.
        QTest::newRow("not a friend") << "partner-priya" << QByteArray()
                                      << "Failed to remove friend: Exception: You are not friends" << false;
        // The dialog still opens for a contact without an id; the refusal comes after the answer,
        // and no request goes out.
        QTest::newRow("no id") << "" << QByteArray() << "Cannot remove: Invalid contact ID" << false;
    }
    void removal()
    {
        QFETCH(QString, id);
        QFETCH(QByteArray, answer);
        QFETCH(QString, snack);
        QFETCH(bool, removed);
        ContactsBackend b;
        if (!answer.isEmpty())
            b.backend.server().on("DELETE", "/friends/{userId}", FakeResponse::json(Json::parse(answer.toStdString())));
        // The name is left alone, so the texts and the check of the shown names still speak of
        // Maya.
        b.contacts[0]->insert("id", id);
        b.contacts[0]->insert("user_id", id);
        ContactsManagementScreen* screen = b.open();
        screen->chooseAction(b.contacts[0], QStringLiteral("remove"));
        QVERIFY(b.answerDialog(QStringLiteral("Remove")));
        // Success and failure both end in one snack bar, so this wait serves every row.
        QVERIFY(WidgetTest::waitFor([&] { return !b.snackTexts().isEmpty(); }));
        QCOMPARE(b.snackTexts(), QStringList { "CONTACTS_MANAGEMENT: " + snack });
        QCOMPARE(b.requests("DELETE", "/friends/").size(), id.isEmpty() ? 0 : 1);
        QCOMPARE(names(screen->shownContacts()).contains("Maya"), !removed);
        QCOMPARE(b.f.events.take(QStringLiteral("friend_removed")).size(), removed ? 1 : 0);
        // The caller's list is never changed.
        QCOMPARE(b.contacts.size(), 3);
    }

    // A removal that does not answer within 30 s fails; the contact stays.
    void removalTimesOut()
    {
        ContactsBackend b;
        // The answer is due after an hour on the test clock, so only the time limit can end the
        // request here.
        b.backend.server().on(
            "DELETE", "/friends/{userId}", FakeResponse::json({ { "success", true } }).after(3'600'000));
        ContactsManagementScreen* screen = b.open();
        screen->chooseAction(b.contacts[0], QStringLiteral("remove"));
        QVERIFY(b.answerDialog(QStringLiteral("Remove")));
        // The clock may move only once the request is out; moved earlier, the time would not count
        // towards its limit.
        QVERIFY(WidgetTest::waitFor([&] { return b.requests("DELETE", "/friends/").size() == 1; }));
        // Stops 100 ms short: at 29,900 of 30,000 ms nothing may be shown yet, and the next 100 ms
        // reach the limit.
        b.f.clock.advance(ContactsManagementScreen::kRequestTimeoutMs - 100);
        // Gives a failure that came too early the chance to show before the check.
        QVERIFY(ServerTime::settle());
        QVERIFY(b.snackTexts().isEmpty());
        b.f.clock.advance(100);
        QVERIFY(WidgetTest::waitFor([&] { return !b.snackTexts().isEmpty(); }));
        QCOMPARE(b.snackTexts(),
            QStringList { "CONTACTS_MANAGEMENT: Failed to remove friend: Exception: Failed to remove friend" });
        QCOMPARE(screen->shownContacts().size(), 3);
    }

    // Block goes to the backend after the dialog and takes the contact off the list only.
    void block_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("requests");
        QTest::newRow("block") << QStringLiteral("Block") << 1;
        QTest::newRow("cancel") << QStringLiteral("Cancel") << 0;
    }
    void block()
    {
        QFETCH(QString, answer);
        QFETCH(int, requests);
        ContactsBackend b;
        ContactsManagementScreen* screen = b.open();
        screen->chooseAction(b.contacts[1], QStringLiteral("block"));
        QVERIFY(b.answerDialog(answer));
        if (requests == 0) {
            // First the dialog has to close, then settle() lets a stray request go out, so that
            // the count of 0 below means something.
            QVERIFY(WidgetTest::waitFor([&] { return b.root.navigator.currentScreen() == screen; }));
            QVERIFY(ServerTime::settle());
        } else {
            QVERIFY(WidgetTest::waitFor([&] { return !b.snackTexts().isEmpty(); }));
            QCOMPARE(b.snackTexts(), QStringList { "CONTACTS_MANAGEMENT: Jonah has been blocked" });
            // The person is named in the body, unlike removal, which puts the id in the path.
            QCOMPARE(b.requests("POST", "/blockUser").first().json()["target_user_id"].get<QString>(),
                QStringLiteral("partner-jonah"));
        }
        QCOMPARE(int(b.requests("POST", "/blockUser").size()), requests);
        // Jonah stays on the screen only when the dialog was cancelled.
        QCOMPARE(names(screen->shownContacts()).contains("Jonah"), requests == 0);
        QCOMPARE(b.contacts.size(), 3);
    }
};

TALVIO_TEST_MAIN(TestContactsManagement)
#include "tst_contacts_management.moc"
