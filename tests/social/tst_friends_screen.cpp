#include "app/core/design/styled_text.h"
#include "app/features/social/dm_icon_button.h"
#include "app/features/social/friends/friend_search.h"
#include "app/features/social/friends/friends_screen.h"
#include "app/features/social/friends/user_profile_sheet.h"
#include "app/services/api/friend_request_service.h"
#include "app/utils/matching_preferences.h"
#include "tests/social/social_backend.h"
#include "tests/support/server_time.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_registration.h"
#include "tests/support/widget_test_helpers.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

// The friends screen over the home screen, against the fake backend with the demo user signed
// in: Maya is a friend, Jonah's request waits.
class FriendsScreenBackend : public SocialBackend {
public:
    FriendsScreen* open(int tab)
    {
        screen = new FriendsScreen(tab);
        result = std::make_shared<QVariant>();
        [](QCoro::Task<QVariant> pushed, std::shared_ptr<QVariant> into) -> QCoro::Task<> {
            *into = co_await std::move(pushed);
        }(root.navigator.push(screen), result);
        WidgetTest::waitFor(
            [&] { return screen->controller().friends().size() == 1 && !screen->controller().isLoadingRequests(); });
        return screen;
    }
    QStringList headings() const
    {
        QStringList texts;
        for (QLabel* label : screen->findChildren<QLabel*>(QStringLiteral("friendsHeading"))) {
            if (label->isVisibleTo(screen))
                texts << label->text();
        }
        return texts;
    }
    void type(const QString& text)
    {
        screen->searchField()->clear();
        QTest::keyClicks(screen->searchField(), text);
    }

    FriendsScreen* screen = nullptr;
    std::shared_ptr<QVariant> result;
};

} // namespace

class TestFriendsScreen : public QObject {
    Q_OBJECT

private slots:
    // The back arrow pops with the pending count; a system back pops with nothing.
    void backArrowAndSystemBack_data()
    {
        QTest::addColumn<bool>("arrow");
        QTest::newRow("back arrow") << true;
        QTest::newRow("system back") << false;
    }
    void backArrowAndSystemBack()
    {
        QFETCH(bool, arrow);
        FriendsScreenBackend b;
        FriendsScreen* screen = b.open(1);
        QCOMPARE(screen->currentTab(), 1);
        QCOMPARE(screen->shownBody(), QStringLiteral("requests"));
        QCOMPARE(screen->tabPill(0)->text(), QStringLiteral("My Friends (1)"));
        QCOMPARE(screen->tabPill(1)->text(), QStringLiteral("Requests (1)"));
        QVERIFY(screen->requestsDotShown());
        if (arrow)
            screen->goBack();
        else
            b.root.navigator.pop();
        QVERIFY(WidgetTest::waitFor([&] { return b.root.navigator.depth() == 1; }));
        if (arrow)
            QVERIFY(WidgetTest::waitFor([&] { return b.result->isValid(); }));
        else
            QVERIFY(ServerTime::settle());
        QCOMPARE(*b.result, arrow ? QVariant(1) : QVariant());
    }

    // An accepted request makes a friend at once: the pill and the heading count them, the
    // request leaves the pending ones.
    void acceptingARequestCountsTheNewFriend()
    {
        FriendsScreenBackend b;
        FriendsScreen* screen = b.open(1);
        QCOMPARE(screen->tabPill(0)->text(), QStringLiteral("My Friends (1)"));
        QPushButton* accept = nullptr;
        for (QPushButton* button : screen->findChildren<QPushButton*>()) {
            if (button->text() == QLatin1String("Accept") && button->isVisibleTo(screen))
                accept = button;
        }
        QVERIFY(accept);
        accept->click();
        QVERIFY(WidgetTest::waitFor([&] { return screen->controller().friends().size() == 2; }));
        QVERIFY(WidgetTest::waitFor([&] { return !screen->controller().isLoadingFriends(); }));
        QCOMPARE(screen->tabPill(0)->text(), QStringLiteral("My Friends (2)"));
        screen->setCurrentTab(0);
        QCOMPARE(b.headings(), QStringList { "My Friends (2)" });
        QVERIFY(!screen->requestsDotShown());
    }

    // A request the user sent that the other person accepts makes a friend too: once the requests
    // show it accepted, the friends are counted anew.
    void aSentRequestAcceptedCountsTheNewFriend()
    {
        FriendsScreenBackend b;
        FriendsScreen* screen = b.open(1);
        QCOMPARE(screen->tabPill(0)->text(), QStringLiteral("My Friends (1)"));
        const ApiResponse<FriendRequest> sent = TaskTest::waitForTask(
            FriendRequestService::instance().sendRequest(QStringLiteral("partner-priya"), b.token));
        QVERIFY(sent.success());
        // Priya answers before the next call; the user pulls the requests anew.
        TaskTest::waitForTask(screen->refreshTab(1));
        QVERIFY(WidgetTest::waitFor([&] { return screen->controller().friends().size() == 2; }));
        QVERIFY(WidgetTest::waitFor([&] { return !screen->controller().isLoadingFriends(); }));
        QCOMPARE(screen->tabPill(0)->text(), QStringLiteral("My Friends (2)"));
        screen->setCurrentTab(0);
        QCOMPARE(b.headings(), QStringList { "My Friends (2)" });
    }

    // While the friends load again, the My Friends heading keeps its count and a small progress
    // indicator stands in place of the tiles.
    void aReloadShowsTheHeadingOverASmallIndicator()
    {
        FriendsScreenBackend b;
        FriendsScreen* screen = b.open(0);
        const auto shown = [screen](const char* name) {
            int count = 0;
            for (QWidget* widget : screen->findChildren<QWidget*>(QLatin1String(name)))
                count += widget->isVisibleTo(screen) ? 1 : 0;
            return count;
        };
        QCOMPARE(b.headings(), QStringList { "My Friends (1)" });
        QCOMPARE(shown("friendName"), 1);
        QCOMPARE(shown("friendsReloading"), 0);

        // The backend takes the reload in and never answers it.
        b.backend.server().on(
            "GET", "/friends", FakeResponse::json({ { "friends", Json::array() }, { "count", 0 } }).after(3'600'000));
        screen->controller().loadFriends();
        QVERIFY(WidgetTest::waitFor([&] { return shown("friendsReloading") == 1; }));
        QCOMPARE(b.headings(), QStringList { "My Friends (1)" });
        QCOMPARE(shown("friendName"), 0);

        // It gives up: the friends held before show again.
        QVERIFY(b.f.clock.advanceUntil([&] { return !screen->controller().isLoadingFriends(); }, 600'000));
        QVERIFY(WidgetTest::waitFor([&] { return shown("friendName") == 1; }));
        QCOMPARE(shown("friendsReloading"), 0);
        QCOMPARE(b.headings(), QStringList { "My Friends (1)" });
    }

    // An empty tab shows its own icon over its texts: My Friends a people icon, Requests an
    // outlined add-person icon.
    void emptyTabs_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("my friends") << 0 << "people_outline"
                                    << QStringList { "No friends yet", "Search by username above to find friends" };
        QTest::newRow("requests") << 1 << "person_add_outlined"
                                  << QStringList { "No requests",
                                         "Friend requests you send and receive\nwill appear here" };
    }
    void emptyTabs()
    {
        QFETCH(int, tab);
        QFETCH(QString, icon);
        QFETCH(QStringList, texts);
        FriendsScreenBackend b;
        b.backend.server().on("GET", "/friends", FakeResponse::json({ { "friends", Json::array() }, { "count", 0 } }));
        b.backend.server().on("GET", "/friend-requests",
            FakeResponse::json({ { "received", Json::array() }, { "sent", Json::array() } }));
        auto* screen = new FriendsScreen(tab);
        b.root.navigator.push(screen);
        // The empty state is the box that holds its title.
        QWidget* state = nullptr;
        QVERIFY(WidgetTest::waitFor([&] {
            state = nullptr;
            for (QLabel* label : screen->findChildren<QLabel*>()) {
                if (label->text() == texts.first() && label->isVisibleTo(screen))
                    state = label->parentWidget();
            }
            return state != nullptr;
        }));
        QStringList shownTexts;
        for (const QLabel* label : state->findChildren<QLabel*>())
            shownTexts << label->text();
        QCOMPARE(shownTexts, texts);
        const QList<DmIconButton*> icons = state->findChildren<DmIconButton*>();
        QCOMPARE(icons.size(), 1);
        QVERIFY(std::holds_alternative<MaterialIcon>(icons.first()->icon()));
        QCOMPARE(MaterialIcons::name(std::get<MaterialIcon>(icons.first()->icon())), icon);
    }

    // Only letters, digits, "." and "_" get into the field, typed or pasted.
    void searchFieldKeepsHandleCharacters()
    {
        FriendsScreenBackend b;
        FriendsScreen* screen = b.open(0);
        QTest::keyClicks(screen->searchField(), QStringLiteral("@ma-ya k"));
        QCOMPARE(screen->searchField()->text(), QStringLiteral("mayak"));
        screen->searchField()->clear();
        screen->searchField()->insert(QStringLiteral("Jö nah!_1"));
        QCOMPARE(screen->searchField()->text(), QStringLiteral("Jnah_1"));
    }

    // Two characters keep the tabs; a third starts the search; friends match above results.
    void searchContent_data()
    {
        QTest::addColumn<bool>("backendFindsNobody");
        QTest::addColumn<QStringList>("headings");
        QTest::newRow("friend and result") << false << QStringList { "Friends", "Search Results" };
        QTest::newRow("friend only") << true << QStringList { "Friends" };
    }
    void searchContent()
    {
        QFETCH(bool, backendFindsNobody);
        QFETCH(QStringList, headings);
        FriendsScreenBackend b;
        if (backendFindsNobody)
            b.backend.server().on("GET", "/handle/search", FakeResponse::json({ { "results", Json::array() } }));
        FriendsScreen* screen = b.open(0);
        b.type(QStringLiteral("ma"));
        QCOMPARE(screen->shownBody(), QStringLiteral("friends"));
        QTest::keyClicks(screen->searchField(), QStringLiteral("y"));
        QCOMPARE(screen->shownBody(), QStringLiteral("search"));
        b.f.clock.advance(FriendSearch::kDebounceMs);
        QVERIFY(WidgetTest::waitFor([&] { return screen->search().hasSearched(); }));
        QCOMPARE(b.headings(), headings);
        QTest::keyClick(screen->searchField(), Qt::Key_Backspace);
        QCOMPARE(screen->shownBody(), QStringLiteral("friends"));
    }

    // The sheet of a found user: friend, pending, accepted or declined.
    // A handle that finds nobody is quoted whole under a person-off icon: a long one is wrapped
    // anywhere, every line of it in the window.
    void aLongQueryStaysInTheWindow()
    {
        FriendsScreenBackend b;
        b.root.navigator.show();
        FriendsScreen* screen = b.open(0);
        const QString query = QString(300, QLatin1Char('q'));
        screen->searchField()->setText(query);
        b.f.clock.advance(FriendSearch::kDebounceMs);
        QVERIFY(WidgetTest::waitFor([&] { return screen->search().hasSearched(); }));
        StyledText* line = nullptr;
        QVERIFY(WidgetTest::waitFor([&] {
            for (StyledText* text : screen->findChildren<StyledText*>()) {
                if (text->isVisibleTo(screen) && text->text().startsWith(QLatin1String("No users found")))
                    line = text;
            }
            return line != nullptr;
        }));
        WidgetTest::settleLayouts();
        QCOMPARE(line->text(), QStringLiteral("No users found matching\n@") + query);
        const QRect shown(line->mapTo(screen, QPoint(0, 0)), line->size());
        QVERIFY(screen->rect().contains(shown));
        QVERIFY(!line->isElided());
        // The handle alone is far wider than the window: it takes several lines, all of them laid
        // out in the height given.
        const QFontMetrics metrics(line->style().font());
        QVERIFY(metrics.horizontalAdvance(query) > 2 * screen->width());
        QVERIFY(line->height() >= line->heightForWidth(line->width()));
        QVERIFY(line->height() >= 4 * metrics.lineSpacing());
        const QList<DmIconButton*> icons = line->parentWidget()->findChildren<DmIconButton*>();
        QCOMPARE(icons.size(), 1);
        QVERIFY(std::holds_alternative<MaterialIcon>(icons.first()->icon()));
        QCOMPARE(MaterialIcons::name(std::get<MaterialIcon>(icons.first()->icon())), QStringLiteral("person_off"));
    }

    // The status line and the button read exactly as they should, the marks being icons beside
    // the words, never inside them.
    void profileSheetStates_data()
    {
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("button");
        QTest::newRow("friend") << "partner-maya" << QString() << int(UserProfileSheet::State::friends)
                                << "Already Friends"
                                << "Send Message";
        QTest::newRow("pending") << "partner-jonah" << QString() << int(UserProfileSheet::State::pending)
                                 << "Friend Request Pending" << QString();
        QTest::newRow("accepted") << "partner-priya"
                                  << "accepted" << int(UserProfileSheet::State::friends) << "Already Friends"
                                  << "Send Message";
        QTest::newRow("declined") << "partner-priya"
                                  << "declined" << int(UserProfileSheet::State::none) << QString()
                                  << "Send Friend Request";
    }
    void profileSheetStates()
    {
        QFETCH(QString, userId);
        QFETCH(QString, status);
        QFETCH(int, state);
        FriendsScreenBackend b;
        if (!status.isEmpty())
            b.backend.server().on(
                "GET", "/friend-request/status/{userId}", FakeResponse::json({ { "status", status } }));
        FriendsScreen* screen = b.open(0);
        auto* sheet = UserProfileSheet::show(screen, userId, QStringLiteral("someone"), QStringLiteral("Someone"), {});
        QVERIFY(sheet);
        QCOMPARE(sheet->state(), UserProfileSheet::State::checking);
        // The check shows a spinner, not a button.
        QVERIFY(sheet->isSpinnerShown());
        QVERIFY(!sheet->actionButton()->isVisibleTo(sheet));
        QVERIFY(WidgetTest::waitFor([&] { return sheet->state() != UserProfileSheet::State::checking; }));
        QCOMPARE(int(sheet->state()), state);
        QVERIFY(!sheet->isSpinnerShown());
        QTEST(sheet->statusText(), "line");
        QFETCH(QString, button);
        QCOMPARE(sheet->actionButton()->isVisibleTo(sheet), !button.isEmpty());
        if (!button.isEmpty())
            QCOMPARE(sheet->actionButton()->text(), button);
    }

    // The sheet fits the window: whole in a window of the default height, and within the smallest
    // one too (scrolled to its button when its content is taller than the window).
    void profileSheetFitsTheWindow_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("default window") << QSize(480, 860);
        QTest::newRow("smallest window") << QSize(400, 400);
        QTest::newRow("a short wide window") << QSize(900, 400);
    }
    void profileSheetFitsTheWindow()
    {
        QFETCH(QSize, window);
        FriendsScreenBackend b;
        b.root.navigator.resize(window);
        b.root.navigator.show();
        FriendsScreen* screen = b.open(0);
        auto* sheet = UserProfileSheet::show(
            screen, QStringLiteral("partner-priya"), QStringLiteral("priya"), QStringLiteral("Priya"), {});
        QVERIFY(WidgetTest::waitFor([&] { return sheet->state() == UserProfileSheet::State::none; }));
        const QRect inWindow(sheet->mapTo(&b.root.navigator, QPoint(0, 0)), sheet->size());
        QVERIFY(b.root.navigator.rect().contains(inWindow));
        QVERIFY(sheet->height() >= int(window.height() * 0.45));
        QAbstractScrollArea* scroll = sheet->scrollArea();
        // The button can always be brought into view, within the window.
        qobject_cast<QScrollArea*>(scroll)->ensureWidgetVisible(sheet->actionButton());
        const QRect button(
            sheet->actionButton()->mapTo(&b.root.navigator, QPoint(0, 0)), sheet->actionButton()->size());
        QVERIFY(b.root.navigator.rect().contains(button));
        QVERIFY(scroll->viewport()->rect().contains(
            QRect(sheet->actionButton()->mapTo(scroll->viewport(), QPoint(0, 0)), sheet->actionButton()->size())));
    }

    // A request sent from the sheet goes out as a handle search; the button ends on "Request Sent".
    void sendFromTheSheet()
    {
        FriendsScreenBackend b;
        FriendsScreen* screen = b.open(0);
        auto* sheet = UserProfileSheet::show(
            screen, QStringLiteral("partner-priya"), QStringLiteral("priya"), QStringLiteral("Priya"), {});
        QVERIFY(WidgetTest::waitFor([&] { return sheet->state() == UserProfileSheet::State::none; }));
        QCOMPARE(sheet->actionButton()->text(), QStringLiteral("Send Friend Request"));
        WidgetTest::click(sheet->actionButton());
        // While it goes out the button shows a spinner instead of its label.
        QCOMPARE(sheet->state(), UserProfileSheet::State::sending);
        QVERIFY(sheet->isSpinnerShown());
        QVERIFY(sheet->actionButton()->text().isEmpty());
        QVERIFY(WidgetTest::waitFor([&] { return sheet->state() == UserProfileSheet::State::sent; }));
        QVERIFY(!sheet->actionButton()->isEnabled());
        QCOMPARE(sheet->actionButton()->text(), QStringLiteral("Request Sent"));
        QVERIFY(!sheet->actionButton()->icon().isNull());
        const QList<RecordedRequest> sent = b.requests("POST", "/friend-request/send");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().json()["source"].get<QString>(), QStringLiteral("handle_search"));
        QCOMPARE(b.f.events.take(QStringLiteral("friend_request_sent_via_handle_search")).size(), 1);
    }

    // A suggestion's refusal: the weekly allowance amber for 4 s, anything else red for 3 s.
    void contactRequestRefusals_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("tone");
        QTest::addColumn<qint64>("durationMs");
        QTest::newRow("weekly limit") << QByteArray(
            R"({"error":"limit","weekly_limit_exceeded":true,"weekly_requests_limit":5})")
                                      << 429 << int(FriendsController::Tone::warning) << qint64(4'000);
        QTest::newRow("other") << QByteArray(R"({"error":"User not found"})") << 404
                               << int(FriendsController::Tone::danger) << qint64(3'000);
    }
    void contactRequestRefusals()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, status);
        QFETCH(int, tone);
        QFETCH(qint64, durationMs);
        FriendsScreenBackend b;
        b.backend.server().on("POST", "/friend-request/send", FakeResponse::rawJson(answer, status));
        FriendsController controller;
        QList<FriendsController::Notice> notices;
        QObject::connect(&controller, &FriendsController::notice, &controller,
            [&](const FriendsController::Notice& n) { notices << n; });
        TaskTest::waitForTask(controller.sendContactRequest(QStringLiteral("partner-priya")));
        QCOMPARE(notices.size(), 1);
        QCOMPARE(int(notices.first().tone), tone);
        QCOMPARE(notices.first().durationMs, durationMs);
        QVERIFY(controller.sentContactRequestIds().isEmpty());
        QCOMPARE(b.requests("POST", "/friend-request/send").first().json()["source"].get<QString>(),
            QStringLiteral("contacts_import"));
    }
};

TALVIO_TEST_MAIN(TestFriendsScreen)
#include "tst_friends_screen.moc"
