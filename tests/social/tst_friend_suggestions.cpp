/*
 * Checks friend suggestions drawn from the device's contacts at three levels: the loader alone,
 * the built section, and the whole friends screen, whose pull to refresh is also tested. A case
 * sets the server's answers, registers a fake address book if it needs one, and then loads, so
 * both are in place when the load runs. The plugin registry is shared by the whole process, so a
 * scope guard takes the fake out again when the case ends. Results are read from the loader's
 * flags, the requests the fake server recorded, the logged events and the widgets.
 */
#include "app/features/social/friends/friend_suggestions.h"
#include "app/features/social/friends/friend_suggestions_section.h"
#include "app/features/social/friends/friends_screen.h"
#include "app/features/social/pull_to_refresh.h"
#include "app/platform/contacts_plugin.h"
#include "app/platform/plugin_registry.h"
#include "packages/design_system/foundation/material_icons.h"
#include "tests/social/social_backend.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_registration.h"
#include "tests/support/widget_test_helpers.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <optional>

namespace {

// The address book of a platform that has one: granted or refused as told.
class FakeContacts final : public ContactsPlugin {
public:
    // The channel name handed to the base is the one ContactsRegistered later unregisters by, so
    // the two must stay the same.
    FakeContacts(bool granted, QList<DeviceContact> book)
        : ContactsPlugin(QString::fromLatin1(kChannel))
        , m_granted(granted)
        , m_book(std::move(book))
    {
    }
    QCoro::Task<bool> requestPermission() override
    {
        // Counts the asks, not the grants, so a repeated ask shows even though the answer stays
        // the same.
        ++asked;
        co_return m_granted;
    }
    // After a refusal the book reads as empty, so a caller that skipped the permission check would
    // still get no numbers.
    QCoro::Task<QList<DeviceContact>> getContacts() override { co_return m_granted ? m_book : QList<DeviceContact>(); }
    int asked = 0;

private:
    bool m_granted;
    QList<DeviceContact> m_book;
};

// Ties the registration to a scope. A failing QVERIFY or QCOMPARE leaves the test function early,
// and the destructor still unregisters, so the fake does not leak into the next case.
struct ContactsRegistered {
    explicit ContactsRegistered(FakeContacts* plugin)
    {
        // The raw pointer goes into a unique_ptr here, so the caller must not delete the plugin
        // and may use its own pointer only while the plugin is registered.
        PluginRegistry::instance().registerPlugin(std::unique_ptr<PlatformPlugin>(plugin));
    }
    ~ContactsRegistered()
    {
        PluginRegistry::instance().unregisterPlugin(QString::fromLatin1(ContactsPlugin::kChannel));
    }
};

} // namespace

// Qt Test runs each private slot as a case, and a slot ending in _data supplies the rows for the
// slot it is named after. Each case or row builds its own backend, so recorded requests are not
// carried from one to the next.
class TestFriendSuggestions : public QObject {
    Q_OBJECT
private slots:
    // A platform that refuses: the card with "Allow" shows, "Allow" asks again, and no
    // number is read or sent.
    void refusedShowsTheAllowCard()
    {
        SocialBackend b;
        // The pointer is kept beside the registration so the test can read the ask counter. The
        // number is a usable one, so the missing lookup at the end comes from the refusal.
        auto* contacts = new FakeContacts(false, { { QStringLiteral("Ana"), { QStringLiteral("5551234567") } } });
        ContactsRegistered registered(contacts);
        auto* screen = new FriendsScreen(0);
        b.root.navigator.push(screen);
        QVERIFY(WidgetTest::waitFor([&] { return screen->suggestions().isLoaded(); }));
        QVERIFY(screen->suggestions().permissionDenied());
        auto* allow = WidgetTest::find<QPushButton>(screen, QStringLiteral("contactsAllow"));
        QVERIFY(allow);
        WidgetTest::click(allow);
        // Opening the screen asks once and the click asks again, which makes 2. The wait is needed
        // because the click only starts the work.
        QVERIFY(WidgetTest::waitFor([&] { return contacts->asked == 2; }));
        QVERIFY(screen->suggestions().permissionDenied());
        QVERIFY(b.requests("POST", "/contacts/lookup").isEmpty());
    }

    // This desktop has no contacts plugin: the call fails, no "Allow" card offers what cannot be
    // given, and the friends screen goes on without suggestions.
    void noPluginShowsNoSuggestions()
    {
        SocialBackend b;
        FriendSuggestions suggestions;
        // Must exist before the load starts, as the error line checked below is logged while the
        // load runs.
        LogCapture log;
        TaskTest::waitForTask(suggestions.loadDeviceContacts());
        QVERIFY(suggestions.isLoaded() && !suggestions.isLoading());
        QVERIFY(!suggestions.permissionDenied());
        QVERIFY(suggestions.suggestions().isEmpty());
        QVERIFY(!log.lines().filter("Error loading device contacts: ").isEmpty());
        QVERIFY(b.requests("POST", "/contacts/lookup").isEmpty());
    }

    // Where access is granted: each usable number once, normalised; a match keeps the
    // contact's own name; a book without usable numbers asks nothing.
    void grantedLooksUpNormalisedNumbers()
    {
        SocialBackend b;
        // This answer is fixed and does not depend on the numbers posted, so the request body has
        // to be checked separately below.
        b.backend.server().on("POST", "/contacts/lookup",
            FakeResponse::rawJson(
                R"({"matches":[{"user_id":"partner-priya","handle":"priya","phone_number":"+15551234567"}]})"));
        // Three contacts hold four numbers. The first and third both become +15551234567, "12" is
        // dropped as too short, and the last becomes +442079460958, so two distinct numbers
        // remain.
        ContactsRegistered registered(new FakeContacts(true,
            { { QStringLiteral("Ana"), { QStringLiteral("(555) 123-4567"), QStringLiteral("12") } },
                { QStringLiteral("Priya P."), { QStringLiteral("555.123.4567") } },
                { QStringLiteral("Bo"), { QStringLiteral("+44 20 7946 0958") } } }));
        FriendSuggestions suggestions;
        TaskTest::waitForTask(suggestions.loadDeviceContacts());
        const QList<RecordedRequest> lookups = b.requests("POST", "/contacts/lookup");
        QCOMPARE(lookups.size(), 1);
        QStringList sent;
        const Json body = lookups.first().json();
        for (const Json& number : body["phone_numbers"])
            sent << number.get<QString>();
        // Sorting keeps the check independent of the order in which the numbers were posted.
        sent.sort();
        QCOMPARE(sent, (QStringList { "+15551234567", "+442079460958" }));
        QCOMPARE(suggestions.suggestions().size(), 1);
        // The later contact with the same number names it.
        QCOMPARE(suggestions.suggestions().first()["contact_name"].get<QString>(), QStringLiteral("Priya P."));
        QVERIFY(!suggestions.isLoading() && suggestions.isLoaded() && !suggestions.permissionDenied());
        const auto done = b.f.events.take(QStringLiteral("contacts_lookup_completed"));
        QCOMPARE(done.size(), 1);
        // The count is of the distinct numbers sent, 2, and not of the three contacts in the book.
        QCOMPARE(done.first().properties.value(QStringLiteral("contacts_count")).toInt(), 2);
        QCOMPARE(done.first().properties.value(QStringLiteral("matches_found")).toInt(), 1);
    }

    void noUsableNumberAsksNothing()
    {
        SocialBackend b;
        // Permission is granted here, so the absence of a request is down to the unusable number
        // and not to a refusal.
        ContactsRegistered registered(new FakeContacts(true, { { QStringLiteral("Ana"), { QStringLiteral("12") } } }));
        FriendSuggestions suggestions;
        TaskTest::waitForTask(suggestions.loadDeviceContacts());
        QVERIFY(suggestions.isLoaded() && suggestions.suggestions().isEmpty());
        QVERIFY(b.requests("POST", "/contacts/lookup").isEmpty());
    }

    // With no friend and no suggestion once the contacts check has ended, My Friends says "No
    // friends yet" and "Search by username above to find friends"; a refused check shows its
    // "Allow" card instead, and a friend or a suggestion shows itself.
    void theEmptyFriendsTab_data()
    {
        QTest::addColumn<bool>("hasFriend");
        // Selects the setup: "none" registers no plugin, "refused" registers one that denies
        // access, and the other two grant it with a number that does or does not match.
        QTest::addColumn<QString>("contacts");
        QTest::addColumn<bool>("empty");
        QTest::newRow("no contacts on this desktop") << false << "none" << true;
        QTest::newRow("contacts without a match") << false << "no match" << true;
        QTest::newRow("contacts refused") << false << "refused" << false;
        QTest::newRow("a suggestion") << false << "match" << false;
        QTest::newRow("a friend") << true << "none" << false;
    }
    void theEmptyFriendsTab()
    {
        QFETCH(bool, hasFriend);
        QFETCH(QString, contacts);
        QFETCH(bool, empty);
        SocialBackend b;
        // Only the rows without a friend replace the list. The row with one relies on the friend
        // the fake backend serves by itself.
        if (!hasFriend)
            b.backend.server().on(
                "GET", "/friends", FakeResponse::json({ { "friends", Json::array() }, { "count", 0 } }));
        b.backend.server().on("POST", "/contacts/lookup",
            FakeResponse::rawJson(
                R"({"matches":[{"user_id":"partner-priya","handle":"priya","phone_number":"+15551234567"}]})"));
        // Optional, so the "none" row leaves the registry untouched. In the other rows the guard
        // lives to the end of the function, and so past the screen's asynchronous load.
        std::optional<ContactsRegistered> registered;
        if (contacts != QLatin1String("none")) {
            const QString number
                = contacts == QLatin1String("no match") ? QStringLiteral("5559876543") : QStringLiteral("5551234567");
            // Sets the same route a second time and relies on the later answer winning, so it must
            // stay after the general one above.
            if (contacts == QLatin1String("no match"))
                b.backend.server().on("POST", "/contacts/lookup", FakeResponse::rawJson(R"({"matches":[]})"));
            registered.emplace(
                new FakeContacts(contacts != QLatin1String("refused"), { { QStringLiteral("Priya P."), { number } } }));
        }
        auto* screen = new FriendsScreen(0);
        b.root.navigator.push(screen);
        // A loading flag that is false could also mean loading has not begun, so the friends
        // request must have been seen as well. The contacts check has to end too, since the empty
        // state depends on it.
        QVERIFY(WidgetTest::waitFor([&] {
            return !b.requests("GET", "/friends").isEmpty() && !screen->controller().isLoadingFriends()
                && screen->suggestions().isLoaded() && !screen->suggestions().isLoading();
        }));
        QCOMPARE(screen->controller().friends().isEmpty(), !hasFriend);
        // Lets pending updates run, then carries out deleteLater calls, which processEvents leaves
        // waiting at this loop level. Without the second step, widgets already replaced could
        // still be found below.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QWidget* state = nullptr;
        // isVisibleTo asks whether the widget would show if the screen did, so hidden leftovers
        // are skipped without the window having to be on display.
        for (QWidget* shown : screen->findChildren<QWidget*>(QStringLiteral("friendsEmpty"))) {
            if (shown->isVisibleTo(screen))
                state = shown;
        }
        QCOMPARE(state != nullptr, empty);
        if (empty) {
            QStringList texts;
            for (const QLabel* label : state->findChildren<QLabel*>())
                texts << label->text();
            QCOMPARE(texts, (QStringList { "No friends yet", "Search by username above to find friends" }));
        }
        // The button must be there in the refused row and absent in the others, including the one
        // with no plugin at all.
        QCOMPARE(WidgetTest::find<QPushButton>(screen, QStringLiteral("contactsAllow")) != nullptr,
            contacts == QLatin1String("refused"));
    }

    // A suggestion asked for says "Sent" in green beside a check icon; one not asked for yet
    // offers "Add".
    void aSuggestionAskedForSaysSent_data()
    {
        QTest::addColumn<bool>("sent");
        QTest::newRow("asked for") << true;
        QTest::newRow("not yet") << false;
    }
    void aSuggestionAskedForSaysSent()
    {
        QFETCH(bool, sent);
        SocialBackend b;
        b.backend.server().on("POST", "/contacts/lookup",
            FakeResponse::rawJson(
                R"({"matches":[{"user_id":"partner-priya","handle":"priya","phone_number":"+15551234567"}]})"));
        ContactsRegistered registered(
            new FakeContacts(true, { { QStringLiteral("Priya P."), { QStringLiteral("5551234567") } } }));
        FriendSuggestions suggestions;
        TaskTest::waitForTask(suggestions.loadDeviceContacts());
        QCOMPARE(suggestions.suggestions().size(), 1);
        const FriendsStyle style = FriendsStyle::current();
        // The set holds the user ids already asked, and the id given here equals the match's
        // user_id, which is what turns "Add" into "Sent". The callbacks do nothing because no
        // button is pressed.
        const std::unique_ptr<QWidget> section(FriendSuggestionsSection::build(
            style, suggestions, sent ? QSet<QString> { QStringLiteral("partner-priya") } : QSet<QString>(), [] {},
            [](const QString&) {}, nullptr));
        QVERIFY(section);
        QWidget* row = section->findChild<QWidget*>(QStringLiteral("suggestionRow"));
        QVERIFY(row);
        QStringList texts;
        for (const QLabel* label : row->findChildren<QLabel*>())
            texts << label->text();
        QCOMPARE(texts.contains(QStringLiteral("Sent")), sent);
        // The button and the check icon exclude each other: an asked row has no button and one
        // icon, an open row one button and no icon.
        QCOMPARE(row->findChildren<QPushButton*>().size(), sent ? 0 : 1);
        const QList<MaterialIconView*> icons = row->findChildren<MaterialIconView*>();
        QCOMPARE(icons.size(), sent ? 1 : 0);
        if (sent) {
            QCOMPARE(icons.first()->icon(), MaterialIcon::check);
            QCOMPARE(icons.first()->color(), style.success);
        }
    }

    void pullReloadsTheTab_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("path");
        QTest::newRow("my friends") << 0 << QStringLiteral("/friends");
        QTest::newRow("requests") << 1 << QStringLiteral("/friend-requests");
    }
    // A drag down over the top of a tab reloads what that tab lists; the spinner goes after.
    void pullReloadsTheTab()
    {
        QFETCH(int, tab);
        QFETCH(QString, path);
        SocialBackend b;
        auto* screen = new FriendsScreen(tab);
        b.root.navigator.push(screen);
        // Both lists must have settled before the requests are counted, or a late first load would
        // pass for the reload.
        QVERIFY(WidgetTest::waitFor(
            [&] { return screen->controller().friends().size() == 1 && !screen->controller().isLoadingRequests(); }));
        const qsizetype before = b.requests("GET", path).size();
        QVERIFY(before > 0);
        // The cast gives null if the parent is not a scroll area, and the check on the viewport
        // then fails the test instead of letting it crash.
        auto* area = qobject_cast<QAbstractScrollArea*>(screen->pullToRefresh(tab)->parent());
        QWidget* viewport = area ? area->viewport() : nullptr;
        QVERIFY(viewport);
        QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(100, 10));
        // A move changes no button, hence NoButton, but the held left button must be listed or the
        // event would not read as a drag. From y 10 to y 200 the pull is 190 pixels.
        QMouseEvent move(QEvent::MouseMove, QPointF(100, 200), viewport->mapToGlobal(QPointF(100, 200)), Qt::NoButton,
            Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(100, 200));
        // Compared with the earlier count, since the first load already asked for the same path.
        QVERIFY(WidgetTest::waitFor([&] { return b.requests("GET", path).size() > before; }));
        QVERIFY(WidgetTest::waitFor([&] { return !screen->pullToRefresh(tab)->isRefreshing(); }));
    }
};

// The .moc include below is needed because the Q_OBJECT class is defined in this source file and
// not in a header.
TALVIO_TEST_MAIN(TestFriendSuggestions)
#include "tst_friend_suggestions.moc"
