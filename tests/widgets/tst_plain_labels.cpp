/*
 * Checks that text another user can supply appears literally in labels, markup included. One test
 * builds single widgets around a hostile string and inspects the labels that hold it; its data
 * rows carry builder functions, so the widgets come to life inside the test, after the environment
 * and the clock. The other walks the windows of the gallery's screens through the shared sweep and
 * inspects their labels whatever the text. Both read the label's text format instead of looking at
 * pixels.
 */
#include "app/features/call/desktop_room/desktop_chat_history_sheet.h"
#include "app/features/call/in_call/conversation_history_sheet.h"
#include "app/features/connect/rooms/create_room_created_view.h"
#include "app/features/connect/rooms/rooms_style.h"
#include "app/features/social/contact_entry.h"
#include "app/features/social/contact_profile_screen.h"
#include "app/features/social/friends/friend_rows.h"
#include "app/features/social/friends/friends_style.h"
#include "tests/gallery/gallery_sweep.h"
#include "tests/support/test_environment.h"
#include "tests/support/test_registration.h"
#include "tests/support/virtual_clock.h"
#include "tests/support/widget_test_helpers.h"

#include <QLabel>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// What another user could put in a name, a bio or a chat line: as rich text it would make the
// app load a file.
const QString kHostile = QStringLiteral("<img src=\"file:///etc/hostname\"><b>Maya</b>");

using Build = std::function<QWidget*()>;

} // namespace

// QTest keeps column values as meta types, so Build needs this before it can be a column. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Build)

// Text from the network or another user shows as the characters it holds, in every label that
// shows it: never read as HTML.
class TestPlainLabels : public QObject {
    Q_OBJECT

    GallerySweep m_sweep;

private slots:
    // Each row stores a way to build a widget, not a widget: QTest runs this function before the
    // test body, when no TestEnvironment exists yet.
    void othersTextShowsAsText_data()
    {
        QTest::addColumn<Build>("build");
        QTest::newRow("a partner's in-call chat") << Build([] {
            // The string stands in the partner's name and in both messages, so the chat line under
            // "You" is covered too.
            return new DesktopChatHistorySheet(
                { { .sender = kHostile, .text = kHostile }, { .sender = QStringLiteral("You"), .text = kHostile } },
                QStringLiteral("You"));
        });
        QTest::newRow("a partner's spoken line") << Build([] {
            return new ConversationHistorySheet(
                { { { QStringLiteral("speaker"), kHostile }, { QStringLiteral("text"), kHostile },
                    { QStringLiteral("timestamp"), QStringLiteral("00:12") } } },
                QStringLiteral("You"));
        });
        QTest::newRow("a contact's name and bio") << Build([] {
            return new ContactProfileScreen(makeContactEntry({ { "name", kHostile }, { "bio", kHostile },
                { "avatar", "" }, { "user_id", "partner-maya" }, { "id", "channel-maya" }, { "isOnline", true } }));
        });
        QTest::newRow("a friend's name") << Build([] {
            return FriendRows::friendTile(
                FriendsStyle::current(), FriendInfo { QStringLiteral("u-2"), kHostile, QString(), std::nullopt }, [] {},
                [] {}, nullptr);
        });
        // The name and the handle are both hostile, as a search result can show either.
        QTest::newRow("a found user's name") << Build([] {
            return FriendRows::searchResultRow(
                FriendsStyle::current(),
                Json { { "user_id", "u-3" }, { "first_name", kHostile }, { "handle", kHostile } }, [] {}, nullptr);
        });
        QTest::newRow("a group's name") << Build([] {
            auto* view = new CreateRoomCreatedView(RoomsStyle::current());
            // The name reaches this view after construction, so the builder has to call showRoom
            // before handing it over.
            view->showRoom(kHostile, kHostile);
            return view;
        });
    }
    void othersTextShowsAsText()
    {
        QFETCH(Build, build);
        TestEnvironment environment;
        VirtualClock clock;
        // Declared after the environment and the clock, so the widget is destroyed before them,
        // also when a check below leaves the function early.
        const std::unique_ptr<QWidget> widget(build());
        widget->resize(420, 860);
        widget->show();
        // Collected after show(), so labels a widget makes while being shown are in the list.
        QList<QLabel*> labels = widget->findChildren<QLabel*>();
        // findChildren returns descendants only; a builder that returns a bare label would
        // otherwise go unchecked.
        if (auto* self = qobject_cast<QLabel*>(widget.get()))
            labels << self;
        int shown = 0;
        for (const QLabel* label : labels) {
            // Labels with fixed captions are passed over. Text escaped to "&lt;img" would not
            // count as shown either.
            if (!label->text().contains(QStringLiteral("<img")))
                continue;
            ++shown;
            // Qt::AutoText, the default of QLabel, fails here too: it lets Qt decide from the text
            // whether to read it as HTML.
            QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->text()));
        }
        // Without this a widget that no longer shows the string would pass with nothing checked.
        QVERIFY(shown > 0);
    }

    // Every label of every screen the gallery builds, and of every window a screen opens, shows
    // its text as it is. The one label of rich text is the sign-in screen's legal line: the app's
    // own words with two links.
    void everyScreensLabelsArePlain_data() { GallerySweep::addScreenRows(); }
    void everyScreensLabelsArePlain()
    {
        QFETCH(QString, screen);
        QStringList rich;
        // Offenders are gathered in the callback and judged after the walk, so one run names every
        // bad label of the screen. A false result from the sweep fails the row by itself.
        QVERIFY(m_sweep.visitWindows(screen, [&](QWidget* window) {
            QList<QLabel*> labels = window->findChildren<QLabel*>();
            if (auto* self = qobject_cast<QLabel*>(window))
                labels << self;
            for (const QLabel* label : std::as_const(labels)) {
                // A label left on AutoText is reported even when its present text has no tags,
                // since a later text could have some.
                if (label->textFormat() != Qt::PlainText && label->objectName() != QLatin1String("legalLine"))
                    rich << QStringLiteral("%1 in %2: \"%3\"")
                                .arg(label->objectName().isEmpty() ? QStringLiteral("a label") : label->objectName(),
                                    QString::fromLatin1(label->parent() ? label->parent()->metaObject()->className()
                                                                        : label->metaObject()->className()),
                                    label->text().left(60));
            }
        }));
        QVERIFY2(rich.isEmpty(), qPrintable(rich.join(QStringLiteral("; "))));
    }
};

// The class with Q_OBJECT lives in a .cpp file, so the moc output has to be included here, after
// its definition.
TALVIO_TEST_MAIN(TestPlainLabels)
#include "tst_plain_labels.moc"
