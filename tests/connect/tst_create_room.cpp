/*
 * Drives the group creation screen from typed name to closing, with a scripted server behind it.
 * CreateRig puts the screen on a navigator, sets the answer to the creation POST and submits names
 * through the name field. The tests then read the outcome from the controller's state and snackBar
 * signal, the requests the server recorded, the clipboard and the value the screen was closed
 * with. An answer has to be registered before the name is submitted, and the event loop has to run
 * before the result can be read.
 */
#include "app/core/navigation/navigator.h"
#include "app/features/connect/rooms/create_room_controller.h"
#include "app/features/connect/rooms/create_room_created_view.h"
#include "app/features/connect/rooms/create_room_form.h"
#include "app/features/connect/rooms/create_room_screen.h"
#include "app/utils/wire_json.h"
#include "tests/connect/party_rig.h"
#include "tests/support/fake_url_launcher.h"
#include "tests/support/root_navigator.h"
#include "tests/support/test_registration.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

const char kCreate[] = "/video/room/create";

// Pushes screen and keeps the value it is closed with (shared: a navigator that goes away
// completes its routes later).
QCoro::Task<> pushAndKeepResult(Navigator* navigator, QWidget* screen, std::shared_ptr<QVariant> closedWith)
{
    // Suspends here until the screen's route completes, so closedWith keeps its first value for as
    // long as the screen is open.
    const QVariant result = co_await navigator->push(screen);
    *closedWith = result;
}

// Members are destroyed in reverse order: closedWith and root go before rig, so the server and
// session in rig outlast the screen on the navigator.
struct CreateRig {
    PartyRig rig;
    RootNavigator root;
    CreateRoomScreen* screen = nullptr;
    // Starts as "open" and not as a null value, so a screen that is still open can be told from
    // one that closed without a result. The waiting coroutine holds its own reference, which keeps
    // the value alive after this member is gone.
    std::shared_ptr<QVariant> closedWith = std::make_shared<QVariant>(QStringLiteral("open"));

    CreateRig()
    {
        root.navigator.show();
        screen = new CreateRoomScreen;
        // The returned task is dropped on purpose: the coroutine has already run up to its
        // co_await and goes on by itself when the route completes.
        pushAndKeepResult(&root.navigator, screen, closedWith);
    }
    // Cast to int because QTEST needs the same type as the "creations" column.
    int creations() const { return int(rig.f.server.requestsTo(QString::fromLatin1(kCreate), "POST").size()); }
    // Registers the reply for later creation requests, so call it before submit(). The room id is
    // the part the tests vary, since code and link are derived from it.
    void answer(const QString& roomId, int status = 201)
    {
        rig.f.server.on("POST", kCreate,
            FakeResponse::json(
                { { "room",
                    { { "room_id", roomId.toStdString() }, { "room_type", "GROUP" },
                        { "created_at", "2026-12-15T12:00:00.123456+00:00" }, { "max_participants", 50 } } } },
                status));
    }
    // Replaces the whole text and presses Return in the field, so the form's own submit path runs
    // and not a direct controller call.
    void submit(const QString& name)
    {
        QLineEdit* field = screen->form()->nameField();
        field->setText(name);
        QTest::keyClick(field, Qt::Key_Return);
    }
};

} // namespace

class TestCreateRoom : public QObject {
    Q_OBJECT

private slots:
    // Names are checked after trimming, in UTF-16 units, before any request.
    void nameChecks_data()
    {
        // An empty snackBar marks a row whose name is accepted; nameChecks() then goes on to check
        // the request body.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("snackBar");
        QTest::addColumn<int>("creations");
        QTest::newRow("empty") << ""
                               << "Please enter a group name" << 0;
        QTest::newRow("spaces") << "    "
                                << "Please enter a group name" << 0;
        QTest::newRow("2") << " ab "
                           << "Group name must be at least 3 characters" << 0;
        QTest::newRow("3") << "abc" << QString() << 1;
        QTest::newRow("50") << QString(50, QLatin1Char('a')) << QString() << 1;
        // 54 units as typed, 50 once the two spaces on each side are trimmed, so it passes.
        QTest::newRow("50 with spaces around") << "  " + QString(50, QLatin1Char('a')) + "  " << QString() << 1;
        QTest::newRow("51") << QString(51, QLatin1Char('a')) << "Group name must be less than 50 characters" << 0;
        // Two units each, as the field counts them.
        QTest::newRow("26 praying hands") << QString::fromUtf8(QByteArray("\xF0\x9F\x99\x8F").repeated(26))
                                          << "Group name must be less than 50 characters" << 0;
    }
    void nameChecks()
    {
        QFETCH(QString, name);
        QFETCH(QString, snackBar);
        CreateRig c;
        // Registered for the refused names too: a request sent by mistake would be answered and
        // show up as a count of 1 where the row expects 0.
        c.answer(QStringLiteral("abcdef12-0000-4000-8000-000000000001"));
        QSignalSpy snackBars(c.screen->controller(), &CreateRoomController::snackBar);
        c.submit(name);
        // submit() only starts the work for a valid name. Waiting until no creation runs means the
        // answer has been handled before anything is counted.
        QVERIFY(c.rig.runUntil([&] { return !c.screen->controller()->isCreating(); }));
        QTEST(c.creations(), "creations");
        if (!snackBar.isEmpty()) {
            QCOMPARE(snackBars.size(), 1);
            QCOMPARE(snackBars.first().at(0).toString(), snackBar);
            QVERIFY(!c.screen->isCreatedShown());
            return;
        }
        const Json body = c.rig.f.server.requestsTo(QString::fromLatin1(kCreate)).constFirst().json();
        // The fields the form does not ask for are sent with fixed values, and interest_tags goes
        // out as an explicit null. Only the trimmed name varies by row.
        const Json expected = { { "room_type", "GROUP" }, { "interest_tags", nullptr }, { "is_public", true },
            { "recording_enabled", false }, { "max_participants", 50 }, { "room_name", name.trimmed().toStdString() } };
        QCOMPARE(WireJson::dump(body), WireJson::dump(expected));
    }

    // The created view: code, link, share text, copying, and "Done" with the room's id.
    void created()
    {
        CreateRig c;
        c.answer(QStringLiteral("abcdef12-3456-4000-8000-000000000001"));
        // The spaces around the name must be gone from the created view and from the share text
        // below.
        c.submit(QStringLiteral("  grace church  "));
        QVERIFY(c.rig.runUntil([&] { return c.screen->isCreatedShown(); }));
        CreateRoomController& controller = *c.screen->controller();
        // The code is the first eight characters of the room id in upper case: "abcdef12-3456-..."
        // gives "ABCDEF12". The link keeps the whole id in lower case.
        QCOMPARE(*controller.roomCode(), QStringLiteral("ABCDEF12"));
        QCOMPARE(
            *controller.roomLink(), QStringLiteral("https://talvio.app/room/abcdef12-3456-4000-8000-000000000001"));
        CreateRoomCreatedView* view = c.screen->createdView();
        QCOMPARE(view->shownCode(), QStringLiteral("ABCDEF12"));
        QCOMPARE(view->shownName(), QStringLiteral("grace church"));
        // The three buttons write to the same clipboard, so each text has to be checked before the
        // next click replaces it.
        QTest::mouseClick(view->codeButton(), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("ABCDEF12"));
        QTest::mouseClick(view->copyLinkButton(), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), *controller.roomLink());
        QTest::mouseClick(view->shareButton(), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(),
            QStringLiteral("Join my group \"grace church\" on Talvio!\n\n"
                           "https://talvio.app/room/abcdef12-3456-4000-8000-000000000001\n\nGroup code: ABCDEF12"));
        QTest::mouseClick(view->doneButton(), Qt::LeftButton);
        // Gives the route time to complete and the coroutine time to store the result before
        // closedWith is read.
        c.rig.run(100);
        QCOMPARE(c.closedWith->toString(), QStringLiteral("abcdef12-3456-4000-8000-000000000001"));
        QCOMPARE(c.root.top(), QStringLiteral("home"));
    }

    // Enter while a creation runs starts no second one; a refusal keeps the form filled in.
    void enterWhileCreating()
    {
        CreateRig c;
        // A QPointer, because the writer belongs to the server and may be deleted there; it also
        // serves as the sign that the request has arrived.
        QPointer<ResponseWriter> held;
        // The handler only keeps the writer, so the request stays unanswered, and the creation
        // stays running, until the test writes the body and finishes it.
        c.rig.f.server.on("POST", kCreate,
            FakeResponse::manual([&held](ResponseWriter* writer) { held = writer; }, 500, "application/json"));
        QSignalSpy snackBars(c.screen->controller(), &CreateRoomController::snackBar);
        c.submit(QStringLiteral("Grace Church"));
        // Already true before the server has answered. This flag is what the second Return and the
        // button click run into.
        QVERIFY(c.screen->controller()->isCreating());
        QTest::keyClick(c.screen->form()->nameField(), Qt::Key_Return);
        QTest::mouseClick(c.screen->form()->createButton(), Qt::LeftButton);
        QVERIFY(c.rig.runUntil([&] { return bool(held); }));
        // A second request would need time to reach the server. Counting at once could give 1
        // simply because it had not arrived yet.
        c.rig.run(300);
        QCOMPARE(c.creations(), 1);
        // The server's own words are not shown: the user gets the fixed text checked below,
        // whatever the body says.
        held->write("{\"error\":\"boom\"}");
        held->finish();
        QVERIFY(c.rig.runUntil([&] { return !c.screen->controller()->isCreating(); }));
        QCOMPARE(snackBars.size(), 1);
        QCOMPARE(snackBars.first().at(0).toString(), QStringLiteral("Failed to create group. Please try again."));
        QCOMPARE(c.screen->form()->nameField()->text(), QStringLiteral("Grace Church"));
        QVERIFY(!c.screen->isCreatedShown());
    }

    void signedOut()
    {
        CreateRig c;
        // Clears the sign-in after the rig is built. The name submitted is a valid one, so the
        // refusal comes from the missing user and not from the name checks.
        PartyRig::signIn(QString(), QString());
        QSignalSpy snackBars(c.screen->controller(), &CreateRoomController::snackBar);
        c.submit(QStringLiteral("Grace Church"));
        QVERIFY(c.rig.runUntil([&] { return !c.screen->controller()->isCreating(); }));
        QCOMPARE(c.creations(), 0);
        QCOMPARE(snackBars.first().at(0).toString(), QStringLiteral("Please sign in to create a group"));
    }

    void setupPage()
    {
        CreateRig c;
        // Registers a launcher that records addresses and opens no browser. The registry is shared
        // by the whole process, so the plugin is taken out again at the end.
        FakeUrlLauncher* launcher = FakeUrlLauncher::install();
        QVERIFY(!c.screen->form()->isHowItWorksOpen());
        QTest::mouseClick(c.screen->form()->howItWorksButton(), Qt::LeftButton);
        QVERIFY(c.screen->form()->isHowItWorksOpen());
        QCOMPARE(c.screen->form()->learnMoreButton()->text(), QStringLiteral("Learn more at talvio.app/setup"));
        c.rig.run(300);
        QTest::mouseClick(c.screen->form()->learnMoreButton(), Qt::LeftButton);
        // The button's label leaves out the scheme and the final slash; the address launched has
        // both.
        QCOMPARE(launcher->launched, QList<QUrl> { QUrl(QStringLiteral("https://talvio.app/setup/")) });
        PluginRegistry::instance().unregisterPlugin(QString::fromLatin1(UrlLauncher::kChannel));
    }
};

TALVIO_TEST_MAIN(TestCreateRoom)
#include "tst_create_room.moc"
