/*
 * Exercises the profile page from the outside: the figures it derives, the order and failure
 * handling of its load, its navigation and its sign-out. Tests of text and layout build a preview
 * from given numbers with previewOf, while those that need a session or a load build a MeRig and
 * call open() to push the page. The rig's waitFor then moves the fixture clock while the event
 * loop runs, and results are read from widgets, recorded requests, captured events and stored
 * preferences. Whatever shapes the first load, such as cached values, replaced routes or a flag,
 * has to be set between building the rig and open().
 */
#include "app/config/env_config.h"
#include "app/config/feature_flags.h"
#include "app/core/design/glass_card.h"
#include "app/core/design/styled_text.h"
#include "app/core/design/talvio_theme.h"
#include "app/core/navigation/navigator.h"
#include "app/core/session/user_session.h"
#include "app/features/auth/email_auth_controller.h"
#include "app/features/auth/sign_in_controller.h"
#include "app/features/auth/terms_and_privacy.h"
#include "app/features/auth/unified_auth_screen.h"
#include "app/features/coins/get_coins_modal.h"
#include "app/features/coins/get_coins_views.h"
#include "app/features/coins/get_coins_widgets.h"
#include "app/features/history/match_history_screen.h"
#include "app/features/profile/me/me_coin_section.h"
#include "app/features/profile/me/me_hero_card.h"
#include "app/features/profile/me/me_menu_item.h"
#include "app/features/profile/me/me_screen.h"
#include "app/features/settings/settings_screen.h"
#include "app/features/settings/support_and_feedback_screen.h"
#include "app/features/shell/chat_home_wrapper_state.h"
#include "app/features/social/friends/friends_screen.h"
#include "app/features/social/inbox/party_invites_screen.h"
#include "app/platform/auth_exception.h"
#include "app/platform/plugin_registry.h"
#include "app/services/coins/coins_service.h"
#include "app/utils/preferences.h"
#include "app/widgets/modals/base_dialog.h"
#include "host/plugins/cognito_auth_client.h"
#include "packages/design_system/foundation/text_editing_controller.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/log_capture.h"
#include "tests/support/root_navigator.h"
#include "tests/support/server_time.h"
#include "tests/support/task_helpers.h"
#include "tests/support/widget_test_helpers.h"
#include "tools/fake-backend/account_area.h"
#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/fake_backend.h"
#include "tools/fake-backend/intake_area.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace {

const QString kEmail = QString::fromLatin1(CognitoArea::kDemoEmail);

// The demo user signed in against the fake backend, with the page on the root navigator.
struct MeRig {
    // Declared first, so it is set up before and torn down after everything else the rig holds.
    ApiTestFixture f;
    FakeBackend backend;
    std::unique_ptr<RootNavigator> root;
    // The navigator may delete the page during a test, as when sign-out replaces it; a QPointer
    // then reads null instead of dangling.
    QPointer<MeScreen> screen;
    QString userId;
    // Counts the calls of the callback that open() hands to the page for its back arrow.
    int backs = 0;

    // At night when told (the dark theme), else at the clock's noon; signed out when told.
    explicit MeRig(bool night = false, bool signedIn = true)
    {
        // Set before a widget exists, so the theme is already dark when the page is built.
        if (night)
            f.clock.setNow(QDateTime(QDate(2026, 1, 15), QTime(21, 0)));
        backend.listen();
        EnvConfig::setApiBaseUrlOverride(backend.baseUrl().toString());
        CognitoArea& pool = backend.area<CognitoArea>();
        // Read from the pool even when the rig stays signed out, because the profile record below
        // and the per-user preference keys in the tests need it.
        userId = pool.accountState(kEmail)->userId;
        // A signed-out rig stores neither the id nor the token; the backend and its record are the
        // same in both cases.
        if (signedIn) {
            UserSession::instance().saveUserId(userId);
            TaskTest::waitForTask(UserSession::instance().saveToken(pool.signInIdToken(kEmail)));
        }
        // A reference into the backend's record, so a successful profile request answers with this
        // name. Tests cache a different one to tell the two sources apart.
        Json& profile = backend.area<AccountArea>().profileOf(userId, kEmail);
        profile["first_name"] = "Ada";
        profile["last_name"] = "Lovelace";
    }
    ~MeRig()
    {
        // The navigator and its page go while the backend still runs; then the process-wide
        // override is lifted, so the next test does not inherit it.
        root.reset();
        EnvConfig::setApiBaseUrlOverride({});
    }

    // Kept apart from the constructor so that a test can first prepare what the page reads when it
    // is built. It does not wait for the load: call loaded() when the fetched figures matter.
    MeScreen* open()
    {
        root = std::make_unique<RootNavigator>();
        // At this height the settings card starts below the fold, which the test of that card
        // checks and depends on.
        root->navigator.resize(420, 860);
        root->navigator.show();
        screen = new MeScreen([this] { ++backs; });
        root->navigator.push(screen);
        return screen;
    }
    // Each poll moves the fake clock on by 10 ms before it asks the condition, so work timed on
    // that clock goes forward along with real events. The limit of 10 seconds is real time. A
    // plain QTest::qWaitFor would leave the fake clock standing.
    bool waitFor(const std::function<bool()>& condition)
    {
        return QTest::qWaitFor(
            [&] {
                f.clock.advance(10);
                return condition();
            },
            10'000);
    }
    // The page's first load has run through (the demo user has one friend).
    bool loaded()
    {
        // Counts loads that ended, not loads that succeeded: a load with a failing step, or one
        // made while signed out, gets here too.
        return waitFor([this] { return screen->controller().loadsFinished() > 0; });
    }
    // The paths asked, each once, in the order first asked.
    QStringList pathsAsked()
    {
        QStringList paths;
        for (const RecordedRequest& request : backend.server().requests()) {
            // Leaving out repeats keeps the list comparable with the expected order of the load's
            // steps, even when a path is asked again later.
            if (!paths.contains(request.path))
                paths << request.path;
        }
        return paths;
    }
    // The sign-out dialog's button labelled text.
    QWidget* dialogButton(const QString& text)
    {
        // With no dialog open an empty list is walked and the result is null, so callers can poll
        // this while the dialog is still on its way.
        BaseDialog* dialog = root->navigator.findChild<BaseDialog*>();
        // The title reads "Sign Out" too: only a button counts.
        for (QAbstractButton* button : dialog ? dialog->findChildren<QAbstractButton*>() : QList<QAbstractButton*>()) {
            if (button->text() == text)
                return button;
        }
        return nullptr;
    }
    void failRoute(const QByteArray& method, const QString& path)
    {
        // The backend's usual answer for the path is taken away first, so that the 500 below is
        // what the page gets.
        backend.server().removeRoutes(path);
        backend.server().on(method, path, FakeResponse::json({ { "error", "Down for maintenance" } }, 500));
    }
    QWidget* top() const { return root->navigator.currentScreen(); }
};

// Builds the page from given figures, without a navigator; figures left out keep their defaults.
// The caller owns the result until it gives it to a parent or a layout.
MeScreen* previewOf(const MeController::Preview& figures)
{
    MeScreen* screen = MeScreen::preview(figures);
    screen->resize(420, 860);
    return screen;
}

// Encodes a small picture in memory, so that the fake server can answer with data that really
// decodes as a PNG.
QByteArray pngBytes()
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// QtTest runs a function once for each row of its _data partner. Each test builds its rig or
// fixture as a local, so no widget or backend carries over from one row to the next. A failing
// QVERIFY or QCOMPARE returns from the function at once, which makes clean-up through destructors
// the dependable way.
class TestMeScreen : public QObject {
    Q_OBJECT

private slots:
    // The coin tiles: free coins truncated and held to 0..10; the wallet whole, or with up to
    // two decimals and no trailing zeros.
    void coinFigures_data()
    {
        QTest::addColumn<double>("wallet");
        QTest::addColumn<double>("free");
        QTest::addColumn<QString>("walletText");
        QTest::addColumn<QString>("freeText");
        QTest::newRow("12 free shows 10") << 7.0 << 12.0 << "7"
                                          << "10";
        // Cut, not rounded: 2.9 rounded would give 3.
        QTest::newRow("2.9 free shows 2") << 7.5 << 2.9 << "7.5"
                                          << "2";
        QTest::newRow("-1 free shows 0") << 7.25 << -1.0 << "7.25"
                                         << "0";
        // At two decimals 12.999 becomes 13.00, and without its trailing zeros 13. In the next row
        // 0.001 becomes 0.00 and then 0 in the same way.
        QTest::newRow("12.999 rounds to 13") << 12.999 << 3.0 << "13"
                                             << "3";
        QTest::newRow("0.001 shows 0") << 0.001 << 0.0 << "0"
                                       << "0";
    }
    void coinFigures()
    {
        QFETCH(double, wallet);
        QFETCH(double, free);
        ApiTestFixture f;
        std::unique_ptr<MeScreen> screen(previewOf({ .walletCoins = wallet, .freeCoins = free }));
        QFETCH(QString, walletText);
        QCOMPARE(screen->coinSection()->walletText(), walletText);
        QFETCH(QString, freeText);
        QCOMPARE(screen->coinSection()->freeText(), freeText);
    }

    // The line under the tiles, worked out from the clock when the page is built.
    void refillText_data()
    {
        QTest::addColumn<double>("free");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("text");
        // From 4:30 to 6:00 there are 90 minutes, written as 1h 30m. The next row is 3 h 1 min
        // away and gets no countdown, so the switch between the two texts lies somewhere between
        // those distances.
        QTest::newRow("04:30") << 0.0 << QTime(4, 30) << "Refills in 1h 30m (6:00 AM)";
        QTest::newRow("02:59, 3 h 1 min left") << 0.0 << QTime(2, 59) << "New coins at 6:00 AM";
        // The 30 seconds left are floored to whole minutes, giving 0m and not 1m.
        QTest::newRow("05:59:30") << 0.0 << QTime(5, 59, 30) << "Refills in 0m (6:00 AM)";
        // At exactly 6:00 the refill counts as done, so the next one is 24 hours away and too far
        // for a countdown.
        QTest::newRow("06:00, tomorrow's refill") << 0.0 << QTime(6, 0) << "New coins at 6:00 AM";
        // 0.4 counts as no coins left, in step with the tile, which truncates it to 0. With 4
        // coins the plain daily text stands although the refill is just an hour away.
        QTest::newRow("05:20") << 0.4 << QTime(5, 20) << "Refills in 40m (6:00 AM)";
        QTest::newRow("coins left") << 4.0 << QTime(5, 0) << "Resets every day at 6:00 AM";
    }
    void refillText()
    {
        QFETCH(double, free);
        QFETCH(QTime, time);
        ApiTestFixture f;
        f.clock.setNow(QDateTime(QDate(2026, 3, 10), time));
        std::unique_ptr<MeScreen> screen(previewOf({ .freeCoins = free }));
        QFETCH(QString, text);
        QCOMPARE(screen->coinSection()->resetText(), text);
    }

    // The friends pill's label and the friend-requests row's subtitle and badge.
    void countsAndBadge_data()
    {
        QTest::addColumn<int>("friends");
        QTest::addColumn<int>("pending");
        QTest::addColumn<QString>("pill");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("badge");
        // With nothing pending the subtitle changes from a count to an invitation, and the badge
        // text is empty rather than "0".
        QTest::newRow("none") << 0 << 0 << "0 Friends"
                              << "View requests"
                              << "";
        QTest::newRow("one") << 1 << 5 << "1 Friend"
                             << "5 pending"
                             << "5";
        // The subtitle writes 12 in full while the badge is capped at "9+"; the 5 of the row
        // before is shown as it is in both.
        QTest::newRow("many") << 2 << 12 << "2 Friends"
                              << "12 pending"
                              << "9+";
    }
    void countsAndBadge()
    {
        QFETCH(int, friends);
        QFETCH(int, pending);
        ApiTestFixture f;
        std::unique_ptr<MeScreen> screen(previewOf({ .pendingRequestCount = pending, .friendCount = friends }));
        QFETCH(QString, pill);
        QCOMPARE(screen->heroCard()->friendsPill()->text(), pill);
        MeMenuItem* requests = screen->row(QStringLiteral("Friend Requests"));
        QFETCH(QString, subtitle);
        QCOMPARE(requests->subtitle(), subtitle);
        QFETCH(QString, badge);
        QCOMPARE(requests->badge(), badge);
    }

    // The hero card is 55 % of the window's height, held to 340..480, whatever the shell's header
    // above the page takes.
    void heroHeight_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("hero");
        // 55 % of 500 is 275, raised to 340; of 760 it is 418, inside the range; of 1200 it is
        // 660, lowered to 480. The middle row also tells the window from the page: 55 % of the
        // page's own 660 would be 363.
        QTest::newRow("short window") << 500 << 340;
        QTest::newRow("between") << 760 << 418;
        QTest::newRow("tall window") << 1200 << 480;
    }
    void heroHeight()
    {
        ApiTestFixture f;
        QWidget shell;
        auto* column = new QVBoxLayout(&shell);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto* header = new QWidget(&shell);
        header->setFixedHeight(100);
        column->addWidget(header);
        MeScreen* screen = previewOf({});
        // The layout gives the page to shell as a child, so it is deleted with shell and needs no
        // unique_ptr here.
        column->addWidget(screen, 1);
        QFETCH(int, window);
        shell.resize(420, window);
        shell.show();
        // Waits until the layout has given the page its share below the header, 660 of a window of
        // 760, before the hero card is measured.
        QTRY_COMPARE(screen->height(), window - 100);
        QFETCH(int, hero);
        QTRY_COMPARE(screen->heroCard()->height(), hero);
    }

    // Cached values first, then the name, the coins, the connections and the friends, one request
    // after another.
    void theLoadRunsItsStepsInOrder()
    {
        MeRig rig;
        Preferences& prefs = Preferences::instance();
        // The cached name differs from the backend's, so the checks before and after the load can
        // tell where the shown name came from.
        prefs.saveName(QStringLiteral("Cached Name"));
        prefs.setBool(QStringLiteral("is_premium_user"), true);
        // The key ends in the user id, so the count belongs to one account. The 4 is still on the
        // pill after the load because the larger of the kept and the fetched count stands.
        prefs.setInt(QStringLiteral("successful_connects_") + rig.userId, 4);
        MeScreen* screen = rig.open();
        // Nothing is waited for between open() and these checks, so what they see comes from the
        // preferences and not from an answer.
        QVERIFY(!screen->showsSpinner());
        QCOMPARE(screen->heroCard()->name(), QString("Cached Name"));
        QVERIFY(screen->heroCard()->showsPremium());
        QCOMPARE(rig.f.events.take("me_screen_opened").size(), 1);

        QVERIFY(rig.loaded());
        QCOMPARE(rig.pathsAsked(),
            (QStringList { "/getUserInfo", "/credits/balance", "/video/successful-connection-count", "/friend-requests",
                "/friends" }));
        QCOMPARE(screen->heroCard()->name(), QString("Ada Lovelace"));
        // The fetched name replaces the cached one, so the next opening starts with it.
        QCOMPARE(prefs.getName(), std::optional<QString>("Ada Lovelace"));
        QCOMPARE(screen->coinSection()->walletText(), QString("20"));
        QCOMPARE(screen->heroCard()->introsPill()->text(), QString("4 Intros"));
        QCOMPARE(screen->heroCard()->friendsPill()->text(), QString("1 Friend"));
        QCOMPARE(screen->row(QStringLiteral("Friend Requests"))->badge(), QString("1"));
    }

    // At night, right after sign-in: the settings card lies below the fold of the loaded page;
    // scrolled to, it is drawn on its own dark glass (never a white panel), its rows readable.
    void settingsCardBelowTheFoldIsReadable()
    {
        MeRig rig(true);
        QVERIFY(TalvioTheme::isDark());
        MeScreen* screen = rig.open();
        QVERIFY(rig.loaded());
        GlassCard* settings = nullptr;
        // Several headings may share this object name, so the text picks the right one. From there
        // the parents are climbed, and the nearest GlassCard is the card around it.
        for (StyledText* heading : screen->findChildren<StyledText*>(QStringLiteral("cardTitle"))) {
            if (heading->text() == QLatin1String("Settings")) {
                for (QWidget* w = heading; w && !settings; w = w->parentWidget())
                    settings = qobject_cast<GlassCard*>(w);
            }
        }
        QVERIFY(settings);
        auto* scroll = screen->findChild<QScrollArea*>(QStringLiteral("meList"));
        QVERIFY(scroll);
        // Worked out anew on each call, since scrolling moves the card within the viewport.
        const auto inView = [&] { return QRect(settings->mapTo(scroll->viewport(), QPoint(0, 0)), settings->size()); };
        // Holds for a card that is partly in view as well: it only has to be not wholly visible
        // yet.
        QVERIFY(!scroll->viewport()->rect().contains(inView()));
        QScrollBar* bar = scroll->verticalScrollBar();
        // Steps of 120 with events handled in between let the page paint on the way down, as a
        // user's scrolling does, where one jump would skip those positions. The bar clamps its
        // value to the maximum, so the last step ends the loop.
        while (bar->value() < bar->maximum()) {
            bar->setValue(bar->value() + 120);
            QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
        QVERIFY(scroll->viewport()->rect().contains(inView()));

        const QImage shot = screen->grab().toImage();
        const QRect box(settings->mapTo(screen, QPoint(0, 0)), settings->size());
        // A point 8 pixels inside the card's left edge serves as the sample of its background,
        // since the titles start further in. Lightness runs from 0 to 255, so the bound of 100
        // rules out a white panel.
        const QColor glass = shot.pixelColor(box.left() + 8, box.center().y());
        QVERIFY2(glass.lightness() < 100, qPrintable(glass.name()));
        MeMenuItem* row = screen->row(QStringLiteral("Preferences"));
        const QRect rowBox(row->mapTo(screen, QPoint(0, 0)), row->size());
        // Leaves out the row's first 56 pixels and its lower half, so that ink is looked for where
        // the title is drawn. The ink's contrast is then taken against the glass sampled above.
        const QRect titleBox(rowBox.left() + 56, rowBox.top(), rowBox.width() / 2, rowBox.height() / 2);
        const double contrast = WidgetTest::contrastRatio(WidgetTest::inkIn(shot, titleBox, glass), glass);
        QVERIFY2(contrast >= 4.5, qPrintable(QString::number(contrast)));
    }

    // A spend made elsewhere (an extension in a call) reaches the page's tiles at once; an open
    // get-coins sheet keeps the balance the page gave it, written as a real number, and hands
    // nothing back: the sheet does not use the wallet.
    void aBalanceChangeReachesThePageNotTheOpenSheet()
    {
        MeRig rig;
        MeScreen* screen = rig.open();
        QVERIFY(rig.loaded());
        QCOMPARE(screen->coinSection()->walletText(), QString("20"));
        const std::optional<QString> token = TaskTest::waitForTask(UserSession::instance().token());
        QList<double> handedBack;
        // The same number is given to the sheet and kept here, so that both the spend and the
        // sheet's unchanged balance can be checked against it.
        const double before = screen->controller().totalCoins();
        GetCoinsModal::show(
            screen, token, [&](double coins) { handedBack << coins; }, before);
        auto* sheet = rig.root->navigator.findChild<GetCoinsModal*>();
        QVERIFY(sheet);
        const QString chip = GetCoinsModal::balanceText(before);
        // The chip has a decimal point where the page's tile writes a plain 20: the two texts come
        // from different formatting functions.
        QVERIFY2(chip.contains(QLatin1Char('.')), qPrintable(chip));
        QCOMPARE(sheet->mainView()->balanceChip()->text(), chip);

        // The spend goes straight to the coins service, past the page and the sheet. No wait
        // follows it, so the page's figures must already be right when the task has ended.
        QVERIFY(TaskTest::waitForTask(coinsService().spend(CoinsAction::extend15Min)));
        const double after = before - CoinsActionDetails::cost(CoinsAction::extend15Min);
        QCOMPARE(coinsService().coins(), after);
        // The tile shows the wallet's balance, while coins() and totalCoins() are held to the
        // total worked out above; the expected text is therefore made from the balance and not
        // from after.
        QCOMPARE(screen->coinSection()->walletText(), CoinsBalance::amountText(coinsService().balance().balance));
        QCOMPARE(screen->controller().totalCoins(), after);
        QCOMPARE(sheet->mainView()->balanceChip()->text(), chip);
        QCOMPARE(sheet->currentBalance(), before);
        QVERIFY(handedBack.isEmpty());
    }

    // The page's "Intros" count the backend's successful connections too (calls in the desktop
    // room are counted there only); the larger count stands and is kept.
    void introsFollowTheBackendsCount()
    {
        MeRig rig;
        // The kept 1 is smaller than the 3 answered below, so 3 is shown and also written back
        // under the same key. The load test has the opposite case, where a kept 4 stays.
        Preferences::instance().setInt(QStringLiteral("successful_connects_") + rig.userId, 1);
        rig.backend.server().on(
            "GET", "/video/successful-connection-count", FakeResponse::json({ { "successful_connections", 3 } }));
        MeScreen* screen = rig.open();
        QVERIFY(rig.loaded());
        QCOMPARE(screen->heroCard()->introsPill()->text(), QString("3 Intros"));
        QCOMPARE(Preferences::instance().getInt(QStringLiteral("successful_connects_") + rig.userId),
            std::optional<qint64>(3));
    }

    // The counters read 0 until a count comes: signed out (nothing is asked), while the counts
    // are on their way, with no count kept and no answer, and when a count is out of range.
    void countersAreZeroUntilACountComes_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::newRow("signed out") << "signed out";
        QTest::newRow("counts on their way") << "on their way";
        QTest::newRow("nothing kept, no answer") << "no answer";
        QTest::newRow("counts out of range") << "out of range";
    }
    void countersAreZeroUntilACountComes()
    {
        QFETCH(QString, situation);
        // Only the "signed out" row builds a rig without a session; the other rows need one for
        // their requests to be sent.
        MeRig rig(false, situation != "signed out");
        const QString countPath = QStringLiteral("/video/successful-connection-count");
        // 2 to the power of 40 lies outside a 32-bit int but fits the qint64 that the preferences
        // keep.
        const qint64 huge = qint64(1) << 40;
        if (situation == "on their way") {
            for (const QString& path : { countPath, QStringLiteral("/friend-requests"), QStringLiteral("/friends") }) {
                rig.backend.server().removeRoutes(path);
                // The answers are delayed and are errors besides, so even one that did arrive
                // would bring no count.
                rig.backend.server().on("GET", path, FakeResponse::json({ { "error", "late" } }, 500).after(3000));
            }
        } else if (situation == "no answer") {
            rig.failRoute("GET", countPath);
            rig.failRoute("GET", QStringLiteral("/friends"));
        } else if (situation == "out of range") {
            // Both sources hold the huge count, so neither can supply a usable one in its place.
            Preferences::instance().setInt(QStringLiteral("successful_connects_") + rig.userId, huge);
            rig.backend.server().on("GET", countPath, FakeResponse::json({ { "successful_connections", huge } }));
            rig.backend.server().on(
                "GET", "/friends", FakeResponse::json({ { "friends", Json::array() }, { "count", huge } }));
        }
        MeScreen* screen = rig.open();
        // Waiting for the load's end here would let the delayed answers in. The moment wanted is
        // after the count was asked and before it is answered.
        if (situation == "on their way")
            QVERIFY(rig.waitFor([&] { return !rig.backend.server().requestsTo(countPath).isEmpty(); }));
        else
            QVERIFY(rig.loaded());
        QCOMPARE(screen->heroCard()->introsPill()->text(), QString("0 Intros"));
        QCOMPARE(screen->heroCard()->friendsPill()->text(), QString("0 Friends"));
        // In the other two rows the friend-requests route still answers as usual, so an empty
        // badge is not expected there.
        if (situation == "signed out" || situation == "on their way")
            QCOMPARE(screen->row(QStringLiteral("Friend Requests"))->badge(), QString());
        // The load ends when signed out too, as the wait above has shown, but it sends no request.
        if (situation == "signed out")
            QVERIFY(rig.pathsAsked().isEmpty());
        // The count is shown as 0 but the stored number is left alone: the page replaces it
        // neither with 0 nor with a clamped value.
        if (situation == "out of range")
            QCOMPARE(Preferences::instance().getInt(QStringLiteral("successful_connects_") + rig.userId),
                std::optional<qint64>(huge));
    }

    // A step that fails is logged; the steps after it still run and the earlier figures stay.
    void aFailingStepLeavesTheOthers_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("logLine");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("wallet");
        QTest::addColumn<QString>("badge");
        // Without an answer for the profile the name from the cache stays, while the wallet and
        // the badge come from their own requests.
        QTest::newRow("profile") << "/getUserInfo"
                                 << "Error fetching user data from API: "
                                 << "Cached Name"
                                 << "20"
                                 << "1";
        // No balance was ever received in this row, so the wallet tile reads 0; the name before it
        // and the badge after it are not affected.
        QTest::newRow("coins") << "/credits/balance"
                               << "Error refreshing coin balance: "
                               << "Ada Lovelace"
                               << "0"
                               << "1";
        // Only the badge stays empty: the friends are asked with a request of their own, so the
        // pill still reads "1 Friend" at the end of the test.
        QTest::newRow("requests") << "/friend-requests"
                                  << "Error loading friend data: "
                                  << "Ada Lovelace"
                                  << "20"
                                  << "";
    }
    void aFailingStepLeavesTheOthers()
    {
        QFETCH(QString, path);
        MeRig rig;
        // Capturing starts before the page is opened, so a line logged by the first step is caught
        // as well.
        LogCapture log;
        Preferences::instance().saveName(QStringLiteral("Cached Name"));
        rig.failRoute("GET", path);
        MeScreen* screen = rig.open();
        QVERIFY(rig.loaded());
        QFETCH(QString, logLine);
        QCOMPARE(log.linesStartingWith(logLine).size(), 1);
        QCOMPARE(rig.pathsAsked(),
            (QStringList { "/getUserInfo", "/credits/balance", "/video/successful-connection-count", "/friend-requests",
                "/friends" }));
        QFETCH(QString, name);
        QCOMPARE(screen->heroCard()->name(), name);
        QFETCH(QString, wallet);
        QCOMPARE(screen->coinSection()->walletText(), wallet);
        QFETCH(QString, badge);
        QCOMPARE(screen->row(QStringLiteral("Friend Requests"))->badge(), badge);
        QCOMPARE(screen->heroCard()->friendsPill()->text(), QString("1 Friend"));
    }

    // Of two loads that overlap, the one started last sets the figures, even when the first one's
    // answer comes after.
    void theLaterOfTwoLoadsWins()
    {
        MeRig rig;
        // A copy, not a reference, so the edits below shape the two answers and leave the
        // backend's record as it was.
        Json first = rig.backend.area<AccountArea>().profileOf(rig.userId, kEmail);
        first["first_name"] = "Slow";
        first["last_name"] = "Answer";
        Json second = first;
        second["first_name"] = "Fresh";
        rig.backend.server().removeRoutes(QStringLiteral("/getUserInfo"));
        // The first request is answered late and the second without delay, so the answers come
        // back in the reverse order of the requests.
        rig.backend.server().onSequence("GET", QStringLiteral("/getUserInfo"),
            { FakeResponse::json(first).after(400), FakeResponse::json(second) });
        MeScreen* screen = rig.open();
        // The sequence hands out its answers in the order the requests come in. The second load
        // may start only when the first request is recorded, or it could be the one that gets the
        // slow answer.
        QVERIFY(
            rig.waitFor([&] { return rig.backend.server().requestsTo(QStringLiteral("/getUserInfo")).size() == 1; }));
        screen->controller().loadUserData();
        QVERIFY(rig.waitFor([&] { return screen->heroCard()->name() == QLatin1String("Fresh Answer"); }));
        // The slow answer arrives after the fresh one, and changes nothing.
        QVERIFY(ServerTime::settle());
        // One more tick of the fixture clock lets work that the late answer may have queued on it
        // run before the checks.
        rig.f.clock.advance(10);
        QCOMPARE(screen->heroCard()->name(), QString("Fresh Answer"));
        // The cache is checked as well: a dropped answer must not be written there, or the next
        // opening would start with the wrong name.
        QCOMPARE(Preferences::instance().getName(), std::optional<QString>("Fresh Answer"));
    }

    // The friend-requests page's own back arrow brings its count, shown without a reload; any
    // other way back reloads the page.
    void friendRequestsResultOrReload_data()
    {
        QTest::addColumn<QVariant>("result");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<int>("reloads");
        // A returned 12 goes straight to the badge as "9+" with no request made. With an empty
        // result the page loads again, and the badge reads the backend's own 1.
        QTest::newRow("count") << QVariant(12) << "9+" << 0;
        QTest::newRow("nothing") << QVariant() << "1" << 1;
    }
    void friendRequestsResultOrReload()
    {
        MeRig rig;
        MeScreen* screen = rig.open();
        QVERIFY(rig.loaded());
        // Empties the event list of what opening the page recorded, so the tap's event is the one
        // found below.
        rig.f.events.take();
        // Taken once the first load has ended, so that reloads can be counted as the difference
        // from it.
        const qsizetype asked = rig.backend.server().requestsTo(QStringLiteral("/getUserInfo")).size();
        WidgetTest::click(screen->row(QStringLiteral("Friend Requests")));
        QVERIFY(rig.waitFor([&] { return qobject_cast<FriendsScreen*>(rig.top()) != nullptr; }));
        QCOMPARE(qobject_cast<FriendsScreen*>(rig.top())->initialTabIndex, 1);
        QCOMPARE(rig.f.events.take("me_menu_tapped").value(0).properties.value("item"), QVariant("Friend Requests"));
        QFETCH(QVariant, result);
        const int loads = screen->controller().loadsFinished();
        rig.root->navigator.pop(result);
        QFETCH(int, reloads);
        // A reload is recognised by one more finished load. Without a reload there is no load to
        // wait for, so the page being back on top is the sign to go on.
        if (reloads)
            QVERIFY(rig.waitFor([&] { return screen->controller().loadsFinished() > loads; }));
        else
            QVERIFY(rig.waitFor([&] { return rig.top() == screen; }));
        QFETCH(QString, badge);
        QCOMPARE(screen->row(QStringLiteral("Friend Requests"))->badge(), badge);
        // The badge alone would not reveal a needless reload; the number of profile requests does,
        // as it must grow by exactly the expected 0 or 1.
        QCOMPARE(rig.backend.server().requestsTo(QStringLiteral("/getUserInfo")).size(), asked + reloads);
    }

    // Each row and pill is tracked first, then opens its page.
    void rowsOpenTheirPages_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QVariantMap>("properties");
        QTest::addColumn<QString>("page");
        QTest::newRow("party invites") << "Party Invites"
                                       << "me_menu_tapped" << QVariantMap { { "item", "Party Invites" } }
                                       << "PartyInvitesScreen";
        QTest::newRow("match history") << "Match History"
                                       << "me_menu_tapped" << QVariantMap { { "item", "Match History" } }
                                       << "MatchHistoryScreen";
        QTest::newRow("preferences") << "Preferences"
                                     << "me_menu_tapped" << QVariantMap { { "item", "Preferences" } }
                                     << "SettingsScreen";
        QTest::newRow("support") << "Support & Feedback"
                                 << "me_menu_tapped" << QVariantMap { { "item", "Support & Feedback" } }
                                 << "SupportAndFeedbackScreen";
        QTest::newRow("terms") << "Terms & Privacy"
                               << "me_menu_tapped" << QVariantMap { { "item", "Terms & Privacy" } }
                               << "TermsAndPrivacy";
        // Both pill rows expect a count of 0 because the test taps without waiting for the load,
        // while the pills still have no figures.
        QTest::newRow("intros pill") << "introsPill"
                                     << "highlight_pill_tapped"
                                     << QVariantMap { { "pill", "conversations" }, { "count", 0 } }
                                     << "MatchHistoryScreen";
        QTest::newRow("friends pill") << "friendsPill"
                                      << "highlight_pill_tapped"
                                      << QVariantMap { { "pill", "friends" }, { "count", 0 } } << "FriendsScreen";
    }
    void rowsOpenTheirPages()
    {
        QFETCH(QString, control);
        MeRig rig;
        MeScreen* screen = rig.open();
        rig.f.events.take();
        // Menu rows are found by their label. A pill is no menu row, so the lookup gives null and
        // the name is tried as an object name instead.
        QWidget* target = screen->row(control);
        if (!target)
            target = screen->findChild<QAbstractButton*>(control);
        QVERIFY(target);
        WidgetTest::click(target);
        QFETCH(QString, page);
        // The pages are matched by class name through Qt's meta-object, which lets the table name
        // them as text. Until the push is done the profile page itself is still on top.
        QVERIFY(rig.waitFor([&] { return rig.top() != screen && rig.top()->inherits(page.toLatin1()); }));
        QFETCH(QString, event);
        const auto events = rig.f.events.take(event);
        QCOMPARE(events.size(), 1);
        QFETCH(QVariantMap, properties);
        QCOMPARE(events.first().properties, properties);
    }

    // "Get More" only while the full paid offer is on; it opens the get-coins sheet.
    void getMoreFollowsTheFlag_data()
    {
        QTest::addColumn<bool>("flag");
        QTest::newRow("off") << false;
        QTest::newRow("on") << true;
    }
    void getMoreFollowsTheFlag()
    {
        QFETCH(bool, flag);
        MeRig rig;
        FeatureFlags::setOverride(QStringLiteral("monetization_full_ui"), flag);
        MeScreen* screen = rig.open();
        // The page reads the flag while it is built, so the override is needed no longer than
        // open(). Taking it away before the first check keeps a failing check from leaving it set
        // for later tests.
        FeatureFlags::removeOverride(QStringLiteral("monetization_full_ui"));
        QCOMPARE(screen->coinSection()->getMoreButton() != nullptr, flag);
        if (!flag)
            return;
        rig.f.events.take();
        WidgetTest::click(screen->coinSection()->getMoreButton());
        // Three deep: the navigator's first screen, the profile page and the sheet on top.
        QVERIFY(rig.waitFor([&] { return rig.root->navigator.depth() == 3; }));
        QCOMPARE(rig.f.events.take("get_coins_modal_opened").value(0).properties,
            (QVariantMap { { "source", "me_screen" } }));
    }

    // The photo: a kept file for a "local://" address, a download only from an address the app
    // may load media from, and the placeholder otherwise.
    void photoSources_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("withFile");
        QTest::addColumn<int>("photo");
        QTest::newRow("none") << "" << false << int(MeHeroCard::Photo::none);
        QTest::newRow("kept file") << "local://profile_u.jpg" << true << int(MeHeroCard::Photo::shown);
        QTest::newRow("kept file gone") << "local://profile_u.jpg" << false << int(MeHeroCard::Photo::failed);
        // A marker, not an address: the fixture server's address is known only at run time, so the
        // test puts it in before the card sees it.
        QTest::newRow("fake backend") << "LOOPBACK" << false << int(MeHeroCard::Photo::shown);
        QTest::newRow("plain http elsewhere")
            << "http://photos.example.com/me.png" << false << int(MeHeroCard::Photo::failed);
    }
    void photoSources()
    {
        QFETCH(QString, address);
        ApiTestFixture f;
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("profile.png"));
        // The file is written for each row; withFile decides only whether its path is handed to
        // the card. An empty path stands for a kept file that is gone.
        QImage(6, 6, QImage::Format_RGB32).save(file);
        f.server.on("GET", QStringLiteral("/photos/me.png"), FakeResponse::text(pngBytes(), 200, "image/png"));
        if (address == QLatin1String("LOOPBACK"))
            address = f.server.baseUrl().toString() + QStringLiteral("/photos/me.png");
        MeHeroCard card({}, {}, {});
        QFETCH(bool, withFile);
        card.setPhoto(address, withFile ? file : QString());
        // Loading may go on after setPhoto returns, so the outcome is compared only when the card
        // has left that state.
        QVERIFY(QTest::qWaitFor([&] { return card.photo() != MeHeroCard::Photo::loading; }, 5000));
        QFETCH(int, photo);
        QCOMPARE(int(card.photo()), photo);
        if (address.contains(QLatin1String("example.com")))
            QVERIFY(f.server.requests().isEmpty());
    }

    // Sign-out: confirmed, it ends on the sign-in screen alone, with the session's keys and the
    // wallet's coins gone, even when the authentication client cannot sign out (which is logged
    // as the sign-out's error).
    void signOutReachesSignIn_data()
    {
        QTest::addColumn<bool>("clientFails");
        QTest::addColumn<QStringList>("errors");
        QTest::newRow("client signs out") << false << QStringList();
        QTest::newRow("client fails") << true
                                      << QStringList { "🚪 MeScreen: Error signing out: NetworkException: offline" };
    }
    void signOutReachesSignIn()
    {
        MeRig rig;
        LogCapture logs;
        QFETCH(bool, clientFails);
        if (clientFails)
            rig.f.auth->signOutError = AuthException("NetworkException", "offline");
        Preferences& prefs = Preferences::instance();
        // One key belongs to the account and the next one does not: the wipe at sign-out has to
        // remove the first and leave the second.
        prefs.setString(QStringLiteral("profile_image_url"), QStringLiteral("local://profile_u.jpg"));
        prefs.setString(QStringLiteral("dismissed_update_version"), QStringLiteral("9.9.9"));
        MeScreen* screen = rig.open();
        QVERIFY(rig.loaded());
        // Shows that the wallet and its cache were filled before the sign-out. Without this the
        // later checks for 0 and for a missing cache entry could pass on a wallet that never held
        // anything.
        QCOMPARE(coinsService().balance().balance, 20.0);
        QVERIFY(prefs.getString(QString::fromLatin1(CoinsService::kCacheKey)));
        rig.f.events.take();

        WidgetTest::click(screen->signOutButton());
        // The page's button only opens the dialog; signing out starts with the dialog's button of
        // the same text.
        QVERIFY(rig.waitFor([&] { return rig.dialogButton("Sign Out") != nullptr; }));
        WidgetTest::click(rig.dialogButton("Sign Out"));
        QVERIFY(rig.waitFor([&] { return qobject_cast<UnifiedAuthScreen*>(rig.top()) != nullptr; }));
        // The sign-in screen has replaced the whole stack, so no step back leads to the profile
        // page.
        QCOMPARE(rig.root->navigator.depth(), 1);
        // Counted in both rows: a client that fails has still been asked, and it is asked once.
        QCOMPARE(rig.f.auth->signOutCount, 1);
        QCOMPARE(
            rig.f.events.take("sign_out_clicked").value(0).properties, (QVariantMap { { "source", "me_screen" } }));
        QVERIFY(!UserSession::instance().heldToken());
        QVERIFY(!prefs.getString(QStringLiteral("user_id")));
        QVERIFY(!prefs.getString(QStringLiteral("user_name")));
        QVERIFY(!prefs.getString(QStringLiteral("profile_image_url")));
        QVERIFY(prefs.getString(QStringLiteral("dismissed_update_version")));
        // The next user never sees these coins.
        QCOMPARE(coinsService().coins(), 0.0);
        QVERIFY(!prefs.getString(QString::fromLatin1(CoinsService::kCacheKey)));
        // Compares with the row's "errors" column: an empty list when the client signs out, and
        // exactly one line when it fails.
        QTEST(logs.linesStartingWith(QStringLiteral("🚪 MeScreen: Error")), "errors");
    }

    // After Sign Out another account comes in, by signing up or by signing in to an account that
    // has answered its questions: the header's initials are that account's, never the previous
    // account's (whose first and last names the sign-out wipe leaves stored).
    void anotherAccountAfterSignOutShowsItsOwnInitials_data()
    {
        QTest::addColumn<bool>("signsUp");
        QTest::addColumn<QString>("initials");
        // The initials come from the new account's names, NQ here and AL in the next row. The
        // names left over from before would give PV, so a stale pair cannot be mistaken for a
        // right one.
        QTest::newRow("a new account signs up") << true << "NQ";
        QTest::newRow("an onboarded account signs in") << false << "AL";
    }
    void anotherAccountAfterSignOutShowsItsOwnInitials()
    {
        QFETCH(bool, signsUp);
        QFETCH(QString, initials);
        MeRig rig;
        Preferences& prefs = Preferences::instance();
        // Written straight into the preferences to play the previous account's names, since these
        // two keys are what the sign-out leaves behind.
        prefs.setString(QStringLiteral("first_name"), QStringLiteral("Paul"));
        prefs.setString(QStringLiteral("last_name"), QStringLiteral("Vance"));
        MeScreen* screen = rig.open();
        QVERIFY(rig.loaded());
        WidgetTest::click(screen->signOutButton());
        QVERIFY(rig.waitFor([&] { return rig.dialogButton("Sign Out") != nullptr; }));
        WidgetTest::click(rig.dialogButton("Sign Out"));
        QVERIFY(rig.waitFor([&] { return qobject_cast<UnifiedAuthScreen*>(rig.top()) != nullptr; }));

        // Against the backend's user pool: the sign-up form and its e-mailed code, or the password.
        auto* pool = new CognitoAuthClient;
        QTcpServer probe;
        // No port is given, so the system picks a free one, and its number goes into the client's
        // configuration below.
        probe.listen(QHostAddress::LocalHost);
        CognitoArea& accounts = rig.backend.area<CognitoArea>();
        pool->configure(accounts.clientConfiguration(probe.serverPort()));
        PluginRegistry::instance().registerPlugin(std::unique_ptr<PlatformPlugin>(pool));
        QString address;
        if (signsUp) {
            address = QStringLiteral("nora.quinn@example.com");
            EmailAuthController signUp(AuthMode::signup, address);
            signUp.passwordText()->setText(QStringLiteral("Secret123!"));
            signUp.firstNameText()->setText(QStringLiteral("Nora"));
            signUp.lastNameText()->setText(QStringLiteral("Quinn"));
            signUp.submit();
            QVERIFY(rig.waitFor([&] { return !signUp.isLoading(); }));
            // The code is read from the backend in place of the e-mail. It is asked for only after
            // submit() has ended, and an empty one would mean that no sign-up is waiting to be
            // confirmed.
            const QString code = accounts.confirmationCode(address);
            QVERIFY(!code.isEmpty());
            TaskTest::waitForTask(signUp.verifyCode(address, code));
        } else {
            address = QString::fromLatin1(CognitoArea::kDemoEmail);
            // The stored answer is what makes the demo account one that has already answered, as
            // this row needs; it is in place before the sign-in starts.
            rig.backend.area<IntakeArea>().setAnswer(
                accounts.accountState(address)->userId, QStringLiteral("gender"), QStringLiteral("female"));
            EmailAuthController signIn(AuthMode::password, address);
            signIn.passwordText()->setText(QString::fromLatin1(CognitoArea::kDemoPassword));
            signIn.submit();
            // signIn lives only in this branch, so its work has to be over before the scope closes
            // and destroys it.
            QVERIFY(rig.waitFor([&] { return !signIn.isLoading(); }));
        }
        // What the sign-in screen runs once the form has signed in.
        SignInController completion;
        TaskTest::waitForTask(completion.completeSignIn());
        // Confirms that the session now belongs to the new account; otherwise the initials below
        // would be judged for the wrong user.
        QCOMPARE(
            prefs.getString(QStringLiteral("user_id")), std::optional<QString>(accounts.accountState(address)->userId));

        ChatHomeWrapperState shell(std::nullopt, std::nullopt);
        // Connected before start(), so a signal sent during that call is counted too. The initials
        // are read only after at least one such signal.
        QSignalSpy profile(&shell, &ChatHomeWrapperState::profileChanged);
        shell.start();
        QVERIFY(rig.waitFor([&] { return profile.count() > 0; }));
        QCOMPARE(shell.userInitials(), initials);
    }

    // "Cancel" closes the dialog and nothing else happens.
    void cancellingSignOutDoesNothing()
    {
        MeRig rig;
        MeScreen* screen = rig.open();
        rig.f.events.take();
        WidgetTest::click(screen->signOutButton());
        QVERIFY(rig.waitFor([&] { return rig.dialogButton("Cancel") != nullptr; }));
        WidgetTest::click(rig.dialogButton("Cancel"));
        // Waits until the dialog is gone from the navigator's children, since a dialog that is
        // merely hidden would still be found.
        QVERIFY(rig.waitFor([&] { return rig.root->navigator.findChild<BaseDialog*>() == nullptr; }));
        QCOMPARE(rig.f.auth->signOutCount, 0);
        QVERIFY(rig.f.events.take("sign_out_clicked").isEmpty());
        // The token is still held, so the session was not touched along the way.
        QVERIFY(UserSession::instance().heldToken());
    }

    // The back arrow runs onBack and is not tracked.
    void theBackArrowRunsOnBack()
    {
        MeRig rig;
        MeScreen* screen = rig.open();
        rig.f.events.take();
        WidgetTest::click(screen->findChild<QAbstractButton*>(QStringLiteral("backButton")));
        // Checked without a wait: the callback has to run within the click itself.
        QCOMPARE(rig.backs, 1);
        // take() without a name looks at all event names, so tracking the arrow under some other
        // event would show here as well.
        QVERIFY(rig.f.events.take().isEmpty());
    }
};

#include "tests/support/test_registration.h"
// The class uses Q_OBJECT inside a source file, so the code that moc generates for it is included
// below, where the class is fully defined.
TALVIO_TEST_MAIN(TestMeScreen)
#include "tst_me_screen.moc"
