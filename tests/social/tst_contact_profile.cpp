/*
 * Drives a contact's profile screen through its favourite, message, video call, remove and block
 * actions and checks the outcome. Each test builds its own ProfileBackend, whose one contact entry
 * is shared with the screen: a test changes the entry before open() and reads the screen's writes
 * back from it afterwards. Outcomes are read from the navigator's stack, the requests the fake
 * backend recorded, the captured analytics events and the log lines that start with
 * "CONTACT_PROFILE: ".
 */
#include "app/config/env_config.h"
#include "app/core/session/user_session.h"
#include "app/features/social/calls/outgoing_call_screen.h"
#include "app/features/social/contact_profile_screen.h"
#include "app/features/social/dm_chat_screen.h"
#include "app/services/messaging/chime_messaging_service.h"
#include "tests/social/social_backend.h"
#include "tests/support/log_capture.h"
#include "tests/support/root_navigator.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_registration.h"
#include "tests/support/widget_test_helpers.h"
#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/fake_backend.h"

#include <QPushButton>
#include <QTest>

namespace {

// A contact's profile over a conversation, against the fake backend with the demo user signed in.
class ProfileBackend : public SocialBackend {
public:
    // The user id and the channel id differ, so a check can tell which of the two the screen
    // passed on.
    ProfileBackend()
        : contact(makeContactEntry({ { "name", "Maya" }, { "avatar", "" }, { "user_id", "partner-maya" },
            { "id", "channel-maya" }, { "isOnline", true } }))
    {
    }
    ContactProfileScreen* open()
    {
        screen = new ContactProfileScreen(contact);
        root.navigator.push(screen);
        return screen;
    }
    // The size is narrowed to int so that it compares with plain literals in QCOMPARE.
    int count(const QByteArray& method, const QString& path) { return int(requests(method, path).size()); }

    LogCapture log;
    // A handle to the same entry the screen works on. If the screen kept a copy,
    // favouriteInPlace() would see no change here.
    ContactEntry contact;
    // Null until open(). It is not reset when the profile closes, so removeAndBlock() watches the
    // screen through a QPointer of its own.
    ContactProfileScreen* screen = nullptr;
};

} // namespace

class TestContactProfile : public QObject {
    Q_OBJECT

private slots:
    // The star writes into the caller's entry and nowhere else.
    void favouriteInPlace()
    {
        ProfileBackend b;
        ContactProfileScreen* screen = b.open();
        QVERIFY(!screen->isFavorite());
        screen->toggleFavorite();
        QCOMPARE(b.contact->value("isFavorite").toBool(), true);
        screen->toggleFavorite();
        QCOMPARE(b.contact->value("isFavorite").toBool(), false);
        const auto toggled = b.f.events.take(QStringLiteral("contact_favorite_toggled"));
        QCOMPARE(toggled.size(), 2);
        QCOMPARE(toggled.first().properties.value("source").toString(), QStringLiteral("profile_page"));
        // Nothing is sent.
        QCOMPARE(b.backend.server().requestCount(), 0);
    }

    // Message replaces the profile with the conversation on the entry's channel.
    void messageReplacesTheProfile()
    {
        ProfileBackend b;
        b.open()->openChat();
        auto* chat = qobject_cast<DmChatScreen*>(b.root.navigator.currentScreen());
        QVERIFY(chat);
        // Home and chat make 2. A chat pushed over the profile, instead of taking its place, would
        // make 3.
        QCOMPARE(b.root.navigator.depth(), 2);
        QCOMPARE(chat->args.channelId, QStringLiteral("channel-maya"));
        QCOMPARE(chat->args.recipientUserId, QStringLiteral("partner-maya"));
        QCOMPARE(chat->args.isOnline, true);
        // The entry holds a channel id but no ARN, so the chat must open without one.
        QVERIFY(!chat->args.channelArn);
    }

    // Video Call rings the contact over the profile; without a user id it cannot.
    void videoCall_data()
    {
        QTest::addColumn<bool>("withUser");
        QTest::newRow("user") << true;
        QTest::newRow("no user") << false;
    }
    void videoCall()
    {
        QFETCH(bool, withUser);
        ProfileBackend b;
        // The entry keeps its "id", so this row also shows that the channel id is not used as a
        // substitute for the user id.
        if (!withUser)
            b.contact->remove("user_id");
        ContactProfileScreen* screen = b.open();
        screen->startVideoCall();
        if (!withUser) {
            // There is no wait here: the refusal has to be logged by the time startVideoCall()
            // returns.
            QCOMPARE(b.log.linesStartingWith(QStringLiteral("CONTACT_PROFILE: ")),
                QStringList { "CONTACT_PROFILE: Cannot call this user" });
            QCOMPARE(b.count("POST", "/call/initiate"), 0);
            return;
        }
        QVERIFY(
            WidgetTest::waitFor([&] { return qobject_cast<OutgoingCallScreen*>(b.root.navigator.currentScreen()); }));
        // Index 0 is the home screen, so the profile still lies at 1, under the call.
        QCOMPARE(b.root.navigator.routeAt(1)->widget(), screen);
        auto* ringing = qobject_cast<OutgoingCallScreen*>(b.root.navigator.currentScreen());
        QTest::mouseClick(ringing, Qt::LeftButton, {}, ringing->endCallRect().center());
        QVERIFY(WidgetTest::waitFor([&] { return b.count("POST", "/call/cancel") == 1; }));
        QCOMPARE(b.root.navigator.currentScreen(), screen);
    }

    // Remove and block go to the backend after the dialog and close the profile.
    void removeAndBlock_data()
    {
        QTest::addColumn<bool>("block");
        QTest::newRow("remove") << false;
        QTest::newRow("block") << true;
    }
    void removeAndBlock()
    {
        QFETCH(bool, block);
        ProfileBackend b;
        // Becomes null when the screen is destroyed, so the wait below proves that the profile was
        // deleted and not merely covered.
        QPointer<ContactProfileScreen> screen(b.open());
        if (block)
            screen->blockContact();
        else
            screen->removeContact();
        QWidget* button = nullptr;
        // The dialog may take a few event loop turns to open, so the search repeats. It looks in
        // the top route only, which leaves out the screens underneath.
        QVERIFY(WidgetTest::waitFor([&] {
            button = WidgetTest::findByText(
                b.root.navigator.topRoute()->widget(), block ? QStringLiteral("Block") : QStringLiteral("Remove"));
            return button != nullptr;
        }));
        WidgetTest::click(button);
        QVERIFY(WidgetTest::waitFor([&] { return screen.isNull(); }));
        // Removal names the person in the path, by user id and not by channel id; block posts to a
        // fixed path.
        QCOMPARE(b.count(block ? "POST" : "DELETE", block ? "/blockUser" : "/friends/partner-maya"), 1);
        QCOMPARE(b.log.linesStartingWith(QStringLiteral("CONTACT_PROFILE: ")),
            QStringList {
                block ? "CONTACT_PROFILE: Maya has been blocked" : "CONTACT_PROFILE: Maya has been removed" });
    }
};

TALVIO_TEST_MAIN(TestContactProfile)
#include "tst_contact_profile.moc"
