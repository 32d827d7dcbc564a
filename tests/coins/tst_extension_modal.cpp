/*
 * Takes the sheet that offers to prolong a call for coins through its views: options,
 * confirmation, need-more-coins and success. ExtensionRig signs a user in, opens the sheet over a
 * navigator and writes the callbacks it hands out into one list, so a test can compare which were
 * called, in what order and with which choice. Countdown, group poll and success display run on
 * the fixture's clock, which tests advance by hand, while server replies are awaited in real time.
 * Replies must therefore be registered before the sheet opens or Confirm is pressed. Group rooms
 * add a second request after the charge, and the last test looks at the success overlay alone.
 */
#include "app/config/feature_flags.h"
#include "app/core/design/components/c_snack_bar_view.h"
#include "app/core/session/user_session.h"
#include "app/features/coins/extension_modal.h"
#include "app/features/coins/extension_modal_views.h"
#include "app/features/coins/extension_success_overlay.h"
#include "app/services/coins/coins_service.h"
#include "app/utils/flag_notifier.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/root_navigator.h"
#include "tests/support/server_time.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_registration.h"
#include "tests/support/widget_test_helpers.h"

#include <QPushButton>
#include <QTest>

namespace {

const QString kBalance = QStringLiteral("/credits/balance");
const QString kRedeem = QStringLiteral("/credits/redeem");
// Sent after the charge to ask for the group's extension; kGroupStatus is then polled for the
// outcome.
const QString kGroupRequest = QStringLiteral("/video/extension/group-request");
const QString kGroupStatus = QStringLiteral("/video/extension/group-status");

// These names are also what the sheet sends as extension_type and reports as the option in its
// events, so tests compare against them directly. The switch has no default, so a compiler can
// warn when a new value is added, and the last return covers unlimited.
QString extensionText(ArcadeExtension extension)
{
    switch (extension) {
    case ArcadeExtension::fifteenMinutes:
        return QStringLiteral("fifteenMinutes");
    case ArcadeExtension::thirtyMinutes:
        return QStringLiteral("thirtyMinutes");
    case ArcadeExtension::unlimited:
        break;
    }
    return QStringLiteral("unlimited");
}

// A signed-in user with a wallet of balance coins, the sheet over a root navigator, and every
// callback the test hands it written into calls.
struct ExtensionRig {
    ApiTestFixture f;
    RootNavigator root;
    // Set to true, this means that the partner has paid for both: the sheet closes and calls
    // onPartnerExtended. The notifier after it just marks the partner as committed and leaves the
    // sheet open.
    FlagNotifier partnerExtended;
    FlagNotifier partnerCommitted;
    // One entry per call, in order: the bare name, or for the two callbacks that receive a choice
    // something like "onExtend(unlimited,true)".
    QStringList calls;
    // Set by open() and not owned here. After the sheet has closed it serves just for the
    // comparison in isOpen().
    ExtensionModal* sheet = nullptr;
    // Empty until open() starts the show. Kept as a member so that the coroutine lives as long as
    // the rig and a test can ask whether it has completed.
    std::optional<QCoro::Task<>> shown;

    // Registers the balance but does not load it; the sheet does that when it opens. Free coins
    // are 0, so balance is the whole sum that can be spent.
    explicit ExtensionRig(double balance)
    {
        UserSession::instance().saveUserId(QStringLiteral("user-ext-1"));
        TaskTest::waitForTask(UserSession::instance().saveToken(QStringLiteral("token-ext")));
        f.server.on("GET", kBalance, FakeResponse::json({ { "current_balance", balance }, { "free_balance", 0 } }));
    }
    // The options with every callback named in given set to record itself.
    ExtensionModalOptions recording(ExtensionModalOptions options,
        const QStringList& given = { "onExtend", "onExtendLegacy", "onExtendWithCoins", "onShowPaywall", "onTimeout",
            "onEndCall", "onPartnerExtended", "onGroupExtensionGranted" })
    {
        // Both helpers return a lambda that holds its own copy of the name and a pointer to this
        // rig, so the rig has to outlive the options it fills.
        const auto plain = [this](const QString& name) { return [this, name] { calls << name; }; };
        // For callbacks that receive the choice: the entry also records the extension and whether
        // others were covered, so a wrong choice fails the comparison.
        const auto chosen = [this](const QString& name) {
            return [this, name](ArcadeExtension extension, bool cover) {
                calls << QStringLiteral("%1(%2,%3)").arg(name, extensionText(extension), cover ? "true" : "false");
            };
        };
        // Callbacks not named in given stay as they came, normally unset. That matters because the
        // sheet picks another callback when its first choice is missing.
        if (given.contains("onExtend"))
            options.onExtend = chosen("onExtend");
        if (given.contains("onExtendWithCoins"))
            options.onExtendWithCoins = chosen("onExtendWithCoins");
        if (given.contains("onExtendLegacy"))
            options.onExtendLegacy = plain("onExtendLegacy");
        if (given.contains("onShowPaywall"))
            options.onShowPaywall = plain("onShowPaywall");
        if (given.contains("onTimeout"))
            options.onTimeout = plain("onTimeout");
        if (given.contains("onEndCall"))
            options.onEndCall = plain("onEndCall");
        if (given.contains("onPartnerExtended"))
            options.onPartnerExtended = plain("onPartnerExtended");
        if (given.contains("onGroupExtensionGranted"))
            options.onGroupExtensionGranted = plain("onGroupExtensionGranted");
        // The options get pointers to the rig's own notifiers, so setting one from a test reaches
        // the open sheet.
        options.partnerExtendedNotifier = &partnerExtended;
        options.partnerCommittedNotifier = &partnerCommitted;
        return options;
    }
    // Shows the sheet and waits for its balance, on which prices and affordability checks depend.
    // A failed QVERIFY in here leaves this helper, not the test that called it.
    void open(ExtensionModalOptions options, int extensionsSoFar = 0)
    {
        shown.emplace(ExtensionModal::show(root.home, extensionsSoFar, false, std::move(options)));
        // Read straight after show(), since the sheet is already the top route when the call
        // returns. The cast gives null for any other widget, which the next line catches.
        sheet = qobject_cast<ExtensionModal*>(root.navigator.topRoute()->widget());
        QVERIFY(sheet);
        QVERIFY(WidgetTest::waitFor([&] { return !sheet->balanceLoading(); }));
    }
    // Compares addresses and does not touch the sheet, so it can still be asked after the sheet
    // has closed.
    bool isOpen() const { return root.navigator.topRoute()->widget() == sheet; }
    QStringList snackBars() const
    {
        QStringList texts;
        for (CSnackBarView* bar : root.navigator.findChildren<CSnackBarView*>())
            texts << bar->message();
        return texts;
    }
    // Waits until the payment under way has ended.
    bool paid()
    {
        // Also true after a refused payment. isOpen() comes first so that paying() is asked just
        // of a sheet that is still open.
        return WidgetTest::waitFor([&] { return !isOpen() || !sheet->paying(); });
    }
};

// For a Bible study, size is the whole group and also the party that one member can cover. For
// team mode, size is one of two equal parties: size 3 gives a group of 6 and a party of 3.
ExtensionModalOptions groupOptions(bool bibleStudy, int size)
{
    ExtensionModalOptions options;
    options.isBibleStudy = bibleStudy;
    options.isTeamMode = !bibleStudy;
    options.isGroupRoom = true;
    options.groupSize = bibleStudy ? size : 2 * size;
    options.myPartySize = size;
    // The group tests expect this id in the extension request and in the status poll.
    options.roomId = QStringLiteral("room-g1");
    options.token = QStringLiteral("token-ext");
    return options;
}

} // namespace

// Needed to carry the options, and the enum below them, in data columns.
Q_DECLARE_METATYPE(ExtensionModalOptions)
Q_DECLARE_METATYPE(ArcadeExtension)

class TestExtensionModal : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs this after each test row, even a failed one, so the switch that
    // pricesAndTheFreeRule() turns on does not leak into the next row.
    void cleanup() { FeatureFlags::removeOverride(QStringLiteral("monetization_full_ui")); }

    // Prices and "FREE" by mode, tier, private room and the cover switch; free only one to one.
    // "Subscribe & Save" needs the full monetisation switch and tier none.
    void pricesAndTheFreeRule()
    {
        QFETCH(ExtensionModalOptions, options);
        QFETCH(bool, cover);
        QFETCH(QString, offered);
        QFETCH(QString, switchText);
        ExtensionRig rig(10);
        rig.open(rig.recording(options));
        if (cover)
            rig.sheet->toggleCover();
        // Builds one text per tile from its label and either "FREE" or the price, such as "+15
        // minutes 1". Joined, they check the selection, the order and the prices in one
        // comparison.
        QStringList tiles;
        for (ArcadeExtension extension : rig.sheet->offeredExtensions()) {
            tiles << ExtensionModal::label(extension) + ' '
                    + (rig.sheet->isFree(extension) ? QStringLiteral("FREE")
                                                    : ExtensionModal::formatCoinCost(rig.sheet->coinCost(extension)));
        }
        QCOMPARE(tiles.join(" | "), offered);
        QCOMPARE(rig.sheet->coverSwitchText(), switchText);

        // Looked at before the switch is on: neither the rule nor the drawn view may offer a
        // subscription, whatever the tier.
        QVERIFY(!rig.sheet->showsSubscribe());
        QVERIFY(!rig.sheet->views()->subscribeButton());
        FeatureFlags::setOverride(QStringLiteral("monetization_full_ui"), true);
        // The rule follows the switch at once; the button is looked for after back(), when the
        // sheet is on its options.
        QCOMPARE(rig.sheet->showsSubscribe(), options.userTier == SubscriptionTier::none);
        rig.sheet->back();
        QCOMPARE(rig.sheet->views()->subscribeButton() != nullptr, options.userTier == SubscriptionTier::none);
        QCOMPARE(rig.sheet->views()->tiles().size(), rig.sheet->offeredExtensions().size());
    }
    void pricesAndTheFreeRule_data()
    {
        QTest::addColumn<ExtensionModalOptions>("options");
        QTest::addColumn<bool>("cover");
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QString>("switchText");
        // Leaves the other options at their defaults, which describe a one-to-one call.
        const auto tier = [](SubscriptionTier tier, bool privateRoom = false) {
            ExtensionModalOptions options;
            options.userTier = tier;
            options.isPrivateRoom = privateRoom;
            return options;
        };
        QTest::newRow("one-to-one, none")
            << tier(SubscriptionTier::none) << false << "+15 minutes 1 | Unlimited + Friend Request 3"
            << "Cover Both";
        // Covering both uses the fixed prices for two, 2 and 5, so unlimited does not simply
        // double from 3 to 6.
        QTest::newRow("one-to-one, none, covering")
            << tier(SubscriptionTier::none) << true << "+15 minutes 2 | Unlimited + Friend Request 5"
            << "Covering both";
        QTest::newRow("one-to-one, basic")
            << tier(SubscriptionTier::basic) << false << "+15 minutes FREE | Unlimited + Friend Request FREE"
            << "Cover Both";
        QTest::newRow("one-to-one, pro, covering")
            << tier(SubscriptionTier::pro) << true << "+15 minutes FREE | Unlimited + Friend Request FREE"
            << "Covering both";
        // A private room makes the extension free even without a subscription.
        QTest::newRow("one-to-one, none, private")
            << tier(SubscriptionTier::none, true) << true << "+15 minutes FREE | Unlimited + Friend Request FREE"
            << "Covering both";
        // Pro tier and a private room would each make a one-to-one call free; here they must not,
        // because the room is a group.
        ExtensionModalOptions bible = groupOptions(true, 4);
        bible.userTier = SubscriptionTier::pro;
        bible.isPrivateRoom = true;
        QTest::newRow("bible study, pro, private") << bible << false << "+30 minutes 2"
                                                   << "Cover Group";
        // The single price times the party: 2 × 4 = 8.
        QTest::newRow("bible study of 4, covering") << bible << true << "+30 minutes 8"
                                                    << "Covering all";
        ExtensionModalOptions team = groupOptions(false, 3);
        team.userTier = SubscriptionTier::basic;
        QTest::newRow("team, basic") << team << false << "+15 minutes 1 | Unlimited + Friend Request 3"
                                     << "Cover Your Party";
        // Multiplied by the user's own party of 3, not by the 6 people in the room: 1 × 3 = 3 and
        // 3 × 3 = 9.
        QTest::newRow("team of 3, covering") << team << true << "+15 minutes 3 | Unlimited + Friend Request 9"
                                             << "Covering all";
    }

    // Untouched, the countdown ends the sheet on its last tick: one time-out event, one
    // onTimeout, and the show completes. Red from 20 s left; a countdown of 0 s ends on its first
    // tick without dividing by zero.
    void countdownTimesOut()
    {
        QFETCH(int, timeoutSeconds);
        ExtensionRig rig(10);
        ExtensionModalOptions options;
        options.timeoutSeconds = timeoutSeconds;
        // The 2 is the number of extensions so far, which comes back as extension_count in the
        // time-out event.
        rig.open(rig.recording(options), 2);
        QCOMPARE(rig.sheet->formattedTimeRemaining(), timeoutSeconds == 70 ? QString("1:10") : QString("0:00"));
        QCOMPARE(rig.sheet->countdownFraction(), timeoutSeconds > 0 ? 1.0 : 0.0);
        rig.f.events.take();
        // Stops one tick early: 69 ticks leave 1 s of 70. With 0 s the loop does not run at all.
        for (int tick = 1; tick < timeoutSeconds; ++tick) {
            rig.f.clock.advance(ExtensionModal::kTickMs);
            // The two checks fix the edge: at 21 s the countdown is not yet urgent, at 20 s it is.
            if (rig.sheet->secondsRemaining() == 21)
                QVERIFY(!rig.sheet->isUrgent());
            if (rig.sheet->secondsRemaining() == 20)
                QVERIFY(rig.sheet->isUrgent());
            // Seconds below ten keep their leading zero.
            if (rig.sheet->secondsRemaining() == 9)
                QCOMPARE(rig.sheet->formattedTimeRemaining(), QString("0:09"));
        }
        QVERIFY(rig.isOpen());
        QVERIFY(rig.calls.isEmpty());
        // The task returned by show() must stay pending for as long as the sheet is open.
        QVERIFY(!rig.shown->isReady());

        // The last tick. The callback and the closing follow within this call, so the next lines
        // check them without waiting.
        rig.f.clock.advance(ExtensionModal::kTickMs);
        QCOMPARE(rig.calls, QStringList { "onTimeout" });
        QVERIFY(!rig.isOpen());
        // The coroutine resumes separately from the closing, so its completion is waited for.
        QVERIFY(WidgetTest::waitFor([&] { return rig.shown->isReady(); }));
        const auto timeouts = rig.f.events.take(QStringLiteral("extension_timeout"));
        QCOMPARE(timeouts.size(), 1);
        QCOMPARE(timeouts.first().properties,
            (QVariantMap { { "extension_count", 2 }, { "had_selection", false } })); // null selected_option is dropped
        // Ten more ticks show that the countdown has stopped and does not time out twice.
        rig.f.clock.advance(10 * ExtensionModal::kTickMs);
        QCOMPARE(rig.calls.size(), 1);
    }
    void countdownTimesOut_data()
    {
        QTest::addColumn<int>("timeoutSeconds");
        QTest::newRow("70 s") << 70;
        QTest::newRow("0 s") << 0;
    }

    // A failed spend keeps the confirmation, goes on from the seconds left and shows the wallet's
    // text; the second Confirm pays, shows success for 800 ms, closes, then calls back once.
    void failedSpendThenSuccess()
    {
        ExtensionRig rig(10);
        // The first redemption is refused with 402, the second accepted; the order of the replies
        // matches the two confirm() calls below.
        rig.f.server.onSequence("POST", kRedeem,
            { FakeResponse::json({ { "error", "Card declined" } }, 402),
                FakeResponse::json({ { "current_balance", 9 }, { "free_balance", 0 } }) });
        rig.open(rig.recording({}));
        // Ten of the 70 default seconds pass, so the countdown should go on from 60 after the
        // failure.
        rig.f.clock.advance(10 * ExtensionModal::kTickMs);
        rig.sheet->selectExtension(ArcadeExtension::fifteenMinutes);
        QCOMPARE(rig.sheet->view(), ExtensionModal::View::confirmation);
        rig.sheet->confirm();
        // Checked directly after confirm(): the payment is marked and the countdown paused before
        // any reply can arrive.
        QVERIFY(rig.sheet->paying());
        QVERIFY(!rig.sheet->isCountingDown());
        QVERIFY(rig.paid());
        QCOMPARE(rig.sheet->view(), ExtensionModal::View::confirmation);
        QCOMPARE(rig.sheet->secondsRemaining(), 60);
        // Makes sure there is a text at all, as the next comparison would also hold for a blank
        // bar.
        QVERIFY(!coinsService().error().isEmpty());
        QCOMPARE(rig.snackBars(), QStringList { coinsService().error() });
        QCOMPARE(rig.f.events.take(QStringLiteral("extension_coin_payment_failed")).first().properties,
            (QVariantMap { { "option", "fifteenMinutes" }, { "error", coinsService().error() } }));
        // One tick brings 60 to 59, so the countdown is really running again and not merely
        // showing the right number.
        rig.f.clock.advance(ExtensionModal::kTickMs);
        QCOMPARE(rig.sheet->secondsRemaining(), 59);

        rig.sheet->confirm();
        QVERIFY(WidgetTest::waitFor([&] { return rig.sheet->showingSuccess(); }));
        QCOMPARE(rig.sheet->view(), ExtensionModal::View::success);
        // Two redemptions were sent, so last() is the one that was paid.
        QCOMPARE(rig.f.server.requestsTo(kRedeem).last().json().at("product_code").get<QString>(),
            QStringLiteral("video_extend_15min"));
        // One millisecond before the end the success view is still up and nothing has been called;
        // the next millisecond closes the sheet.
        rig.f.clock.advance(ExtensionModal::kSuccessMs - 1);
        QVERIFY(rig.isOpen());
        QVERIFY(rig.calls.isEmpty());
        rig.f.clock.advance(1);
        QVERIFY(!rig.isOpen());
        QCOMPARE(rig.calls, QStringList { "onExtendWithCoins(fifteenMinutes,false)" });
        // The event reports the price of the chosen option, 1 coin, and not the balance left.
        QCOMPARE(rig.f.events.take(QStringLiteral("extension_coin_payment_success")).first().properties,
            (QVariantMap { { "option", "fifteenMinutes" }, { "coin_cost", 1.0 }, { "cover_both", false } }));
        // Longer than a whole countdown, so a timer left running would add an onTimeout here.
        rig.f.clock.advance(100 * ExtensionModal::kTickMs);
        QCOMPARE(rig.calls.size(), 1);
    }

    // While a coin payment runs (and while its success shows), Back, the tiles and the cover
    // switch change nothing, and the callback reports the option and cover that were paid for.
    void aPaymentUnderWayLocksTheChoice_data()
    {
        // Each row is a list of words separated by spaces, which the test carries out from left to
        // right while the payment is open.
        QTest::addColumn<QString>("tries");
        QTest::newRow("back, then another tile") << "back unlimited";
        QTest::newRow("the cover switch") << "cover";
        QTest::newRow("back, another tile and the switch") << "back unlimited cover";
    }

    void aPaymentUnderWayLocksTheChoice()
    {
        QFETCH(QString, tries);
        ExtensionRig rig(10);
        FakeResponse redeemed = FakeResponse::json({ { "current_balance", 9 }, { "free_balance", 0 } });
        // Keeps the payment open while the attempts below are made.
        redeemed.delayMs = 300;
        rig.f.server.on("POST", kRedeem, redeemed);
        rig.open(rig.recording({}));
        rig.sheet->selectExtension(ArcadeExtension::fifteenMinutes);
        rig.sheet->confirm();
        QVERIFY(rig.sheet->paying());
        // "back" and "unlimited" are matched by name; any other word works the cover switch, so a
        // misspelt step would toggle it.
        for (const QString& step : tries.split(u' ')) {
            if (step == u"back")
                rig.sheet->back();
            else if (step == u"unlimited")
                rig.sheet->selectExtension(ArcadeExtension::unlimited);
            else
                rig.sheet->toggleCover();
        }
        // The attempts must leave the paid choice alone: 15 minutes, not covering, still on the
        // confirmation.
        QCOMPARE(rig.sheet->selectedExtension(), std::optional<ArcadeExtension>(ArcadeExtension::fifteenMinutes));
        QVERIFY(!rig.sheet->coverOthers());
        QCOMPARE(rig.sheet->view(), ExtensionModal::View::confirmation);
        QVERIFY(WidgetTest::waitFor([&] { return rig.sheet->showingSuccess(); }));
        // The success view holds the choice as well.
        rig.sheet->back();
        // Had this been accepted, the callback would name unlimited although 15 minutes were paid
        // for.
        rig.sheet->selectExtension(ArcadeExtension::unlimited);
        rig.sheet->toggleCover();
        rig.f.clock.advance(ExtensionModal::kSuccessMs);
        QVERIFY(!rig.isOpen());
        QCOMPARE(rig.calls, QStringList { "onExtendWithCoins(fifteenMinutes,false)" });
        // One charge in all, so none of the attempts started a second payment.
        QCOMPARE(rig.f.server.requestsTo(kRedeem).size(), 1);
        QCOMPARE(rig.f.server.requestsTo(kRedeem).last().json().at("product_code").get<QString>(),
            QStringLiteral("video_extend_15min"));
    }

    // The times-up sheet's countdown and group arguments by the kind of call that opens it.
    void argumentsByKindOfCall_data()
    {
        QTest::addColumn<bool>("bibleStudy");
        QTest::addColumn<bool>("teamMode");
        QTest::addColumn<bool>("groupRoom");
        QTest::addColumn<int>("participants");
        QTest::addColumn<int>("timeout");
        QTest::addColumn<int>("groupSize");
        QTest::addColumn<int>("partySize");
        QTest::addColumn<bool>("groupMode");
        // In a one-to-one call, group and party both hold the two people.
        QTest::newRow("one to one") << false << false << false << 2 << 70 << 2 << 2 << false;
        QTest::newRow("Bible study of 5") << true << false << false << 5 << 120 << 5 << 5 << true;
        // Team mode halves the room for the party: 6 gives 3, and 5 in the next row gives 3 as
        // well, where plain integer division would give 2.
        QTest::newRow("team mode of 6") << false << true << false << 6 << 90 << 6 << 3 << true;
        QTest::newRow("team mode of 5: the party rounds up") << false << true << false << 5 << 90 << 5 << 3 << true;
        // A group room by itself, neither Bible study nor team mode, keeps the 70 s countdown and
        // does not put the sheet into group mode.
        QTest::newRow("group room of 4") << false << false << true << 4 << 70 << 4 << 4 << false;
    }

    void argumentsByKindOfCall()
    {
        QFETCH(bool, bibleStudy);
        QFETCH(bool, teamMode);
        QFETCH(bool, groupRoom);
        QFETCH(int, participants);
        ExtensionModalOptions options;
        // setRoom() derives the countdown and both sizes from the kind of call. Designated
        // initialisers must follow the order in which the members are declared.
        options.setRoom({ .isBibleStudy = bibleStudy,
            .isTeamMode = teamMode,
            .isGroupRoom = groupRoom,
            .participants = participants });
        // QTEST compares with the named column itself, which is why these columns have no QFETCH
        // above.
        QTEST(options.timeoutSeconds, "timeout");
        QTEST(options.groupSize, "groupSize");
        QTEST(options.myPartySize, "partySize");
        QCOMPARE(options.isBibleStudy, bibleStudy);
        QCOMPARE(options.isTeamMode, teamMode);
        QCOMPARE(options.isGroupRoom, groupRoom);
        ExtensionRig rig(10);
        rig.open(rig.recording(options));
        // Read before the clock has moved, so the sheet must start from the full time in the
        // options.
        QTEST(rig.sheet->secondsRemaining(), "timeout");
        QTEST(rig.sheet->isGroupMode(), "groupMode");
    }

    // Which one callback each outcome reaches, by the callbacks the room gave; the partner paying
    // for both wins from every view, and a payment under way then calls nothing.
    void callbackContract()
    {
        QFETCH(int, tierIndex);
        // The tier travels through the data table as an int and is turned back here, so the table
        // needs no metatype for it.
        const auto tier = SubscriptionTier(tierIndex);
        QFETCH(QStringList, given);
        QFETCH(QString, outcome);
        QFETCH(QStringList, expected);
        // With 0 coins, choosing unlimited leads to the need-more-coins view. In the other rows 10
        // coins cover the 5 that unlimited costs for both.
        ExtensionRig rig(outcome == "partner in need-more-coins" ? 0 : 10);
        FakeResponse redeemed = FakeResponse::json({ { "current_balance", 5 }, { "free_balance", 0 } });
        // Delayed just where the partner has to step in before the reply arrives.
        redeemed.delayMs = outcome == "partner while paying" ? 300 : 0;
        rig.f.server.on("POST", kRedeem, redeemed);
        ExtensionModalOptions options;
        options.userTier = tier;
        rig.open(rig.recording(options, given));

        if (outcome == "end call") {
            rig.sheet->endCall();
        } else if (outcome == "timeout") {
            // Runs the default countdown of 70 s to its end.
            rig.f.clock.advance(70 * ExtensionModal::kTickMs);
        } else if (outcome == "partner in options") {
            // The partner's commitment alone is noted but must not close the sheet; the second
            // notifier does that.
            rig.partnerCommitted.setValue(true);
            QVERIFY(rig.sheet->partnerCommitted());
            QVERIFY(rig.isOpen());
            rig.partnerExtended.setValue(true);
        } else if (outcome == "partner in need-more-coins") {
            rig.sheet->selectExtension(ArcadeExtension::unlimited);
            QCOMPARE(rig.sheet->view(), ExtensionModal::View::needMoreCoins);
            rig.partnerExtended.setValue(true);
        } else {
            // The choice is made first and the cover added on the confirmation, which is allowed
            // until a payment starts. The expected calls therefore read "(unlimited,true)".
            rig.sheet->selectExtension(ArcadeExtension::unlimited);
            rig.sheet->toggleCover();
            // The partner's signal comes first and confirm() still follows, so a late Confirm must
            // not add a second callback.
            if (outcome == "partner in confirmation")
                rig.partnerExtended.setValue(true);
            rig.sheet->confirm();
            if (outcome == "partner while paying") {
                QVERIFY(rig.sheet->paying());
                rig.partnerExtended.setValue(true);
                // The payment is not undone when the partner's signal closes the sheet: its reply
                // still sets the wallet to 5. The sheet just must not call back for it.
                QVERIFY(WidgetTest::waitFor([&] { return coinsService().coins() == 5; }));
            }
            if (outcome == "partner in success") {
                QVERIFY(WidgetTest::waitFor([&] { return rig.sheet->showingSuccess(); }));
                // Halfway through the success display the user's own callback is still due; the
                // partner's signal then has to replace it, not join it.
                rig.f.clock.advance(ExtensionModal::kSuccessMs / 2);
                rig.partnerExtended.setValue(true);
            }
            // Gets past the payment in either case: the sheet has closed or shows its success.
            QVERIFY(WidgetTest::waitFor([&] { return !rig.isOpen() || rig.sheet->showingSuccess(); }));
            QVERIFY(ServerTime::settle());
            // Lets the success display run out, after which the user's own callback is made.
            rig.f.clock.advance(ExtensionModal::kSuccessMs);
        }
        QVERIFY(!rig.isOpen());
        QCOMPARE(rig.calls, expected);
        // Longer than the whole countdown, so neither a late time-out nor a second callback can go
        // unnoticed.
        rig.f.clock.advance(100 * ExtensionModal::kTickMs);
        QCOMPARE(rig.calls, expected);
    }
    void callbackContract_data()
    {
        QTest::addColumn<int>("tierIndex");
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QStringList>("expected");
        const QStringList all { "onExtend", "onExtendLegacy", "onExtendWithCoins", "onTimeout", "onEndCall",
            "onPartnerExtended" };
        const int none = int(SubscriptionTier::none);
        const int pro = int(SubscriptionTier::pro);
        // The rows for a free extension show the order of choice: onExtend first, then
        // onExtendLegacy, then onExtendWithCoins.
        QTest::newRow("free, all") << pro << all << "confirm" << QStringList { "onExtend(unlimited,true)" };
        QTest::newRow("free, legacy") << pro << QStringList { "onExtendLegacy", "onExtendWithCoins" } << "confirm"
                                      << QStringList { "onExtendLegacy" };
        QTest::newRow("free, coins only") << pro << QStringList { "onExtendWithCoins" } << "confirm"
                                          << QStringList { "onExtendWithCoins(unlimited,true)" };
        // With no callback given the sheet still closes; there is simply nobody to tell.
        QTest::newRow("free, none") << pro << QStringList {} << "confirm" << QStringList {};
        QTest::newRow("paid, all") << none << all << "confirm" << QStringList { "onExtendWithCoins(unlimited,true)" };
        // A paid extension prefers onExtendWithCoins and falls back to onExtend, with the same
        // choice passed along.
        QTest::newRow("paid, no coins callback")
            << none << QStringList { "onExtend" } << "confirm" << QStringList { "onExtend(unlimited,true)" };
        QTest::newRow("end call") << none << all << "end call" << QStringList { "onEndCall" };
        // Ending the call counts as a time-out when the room gave no callback for it.
        QTest::newRow("end call, no onEndCall")
            << none << QStringList { "onTimeout" } << "end call" << QStringList { "onTimeout" };
        QTest::newRow("timeout") << none << all << "timeout" << QStringList { "onTimeout" };
        QTest::newRow("partner in options")
            << none << all << "partner in options" << QStringList { "onPartnerExtended" };
        QTest::newRow("partner in confirmation")
            << none << all << "partner in confirmation" << QStringList { "onPartnerExtended" };
        QTest::newRow("partner in need-more-coins")
            << none << all << "partner in need-more-coins" << QStringList { "onPartnerExtended" };
        QTest::newRow("partner while paying")
            << none << all << "partner while paying" << QStringList { "onPartnerExtended" };
        // Uses the free tier, so the success view is reached without a payment and the replaced
        // callback would have been onExtend.
        QTest::newRow("partner in success")
            << pro << all << "partner in success" << QStringList { "onPartnerExtended" };
    }

    // Tier none with 1 coin: "+15 minutes" is affordable at 1 coin; Unlimited is 2 short; covering
    // both, "+15 minutes" is 1 short. With 2.5 coins, Unlimited is 0.5 short, in the plural.
    void needMoreCoins()
    {
        ExtensionRig rig(1);
        rig.open(rig.recording({}));
        QVERIFY(rig.sheet->canAfford(ArcadeExtension::fifteenMinutes));
        QVERIFY(!rig.sheet->canAfford(ArcadeExtension::unlimited));
        rig.sheet->selectExtension(ArcadeExtension::fifteenMinutes);
        QCOMPARE(rig.sheet->view(), ExtensionModal::View::confirmation);
        QCOMPARE(rig.sheet->priceText(), QString("for 1 coin"));
        rig.sheet->back();
        rig.sheet->selectExtension(ArcadeExtension::unlimited);
        QCOMPARE(rig.sheet->view(), ExtensionModal::View::needMoreCoins);
        // Unlimited costs 3 and the wallet holds 1, so 2 are missing.
        QCOMPARE(rig.sheet->shortfallText(), QString("You need 2 more coins for this extension."));
        QVERIFY(rig.sheet->views()->texts().contains("Need More Coins"));
        QVERIFY(rig.sheet->views()->texts().contains("Get 4 coins for just $0.99"));
        // With too few coins there is nothing to confirm, so a payment cannot be started from this
        // view.
        QVERIFY(!rig.sheet->views()->confirmButton());
        rig.sheet->back();
        rig.sheet->toggleCover();
        rig.sheet->selectExtension(ArcadeExtension::fifteenMinutes);
        QCOMPARE(rig.sheet->view(), ExtensionModal::View::needMoreCoins);
        // Covering both makes 15 minutes cost 2, one more than the wallet holds; a shortfall of
        // exactly 1 reads "coin".
        QCOMPARE(rig.sheet->shortfallText(), QString("You need 1 more coin for this extension."));

        rig.f.server.on("GET", kBalance, FakeResponse::json({ { "current_balance", 2.5 }, { "free_balance", 0 } }));
        // Loads through the shared wallet and not the sheet. The sheet follows by itself: 2.5
        // coins now cover the price of 2, so it moves on to the confirmation with the choice kept.
        TaskTest::waitForTask(coinsService().loadBalance());
        QCOMPARE(rig.sheet->view(), ExtensionModal::View::confirmation);
        QCOMPARE(ExtensionModal::formatCoinCost(rig.sheet->coins()), QString("2.5"));
        rig.sheet->back();
        rig.sheet->toggleCover();
        rig.sheet->selectExtension(ArcadeExtension::unlimited);
        // Without cover, unlimited costs 3 and 2.5 are there. A shortfall of 0.5 takes the plural.
        QCOMPARE(rig.sheet->shortfallText(), QString("You need 0.5 more coins for this extension."));
        // Fractions keep their digits, while whole amounts lose the ".0".
        QCOMPARE(ExtensionModal::formatCoinCost(0.25), QString("0.25"));
        QCOMPARE(ExtensionModal::formatCoinCost(5.0), QString("5"));
    }

    // A covering share is charged and asked for under its code and scope; a reply that does not
    // grant shows the progress; a further Confirm asks again without charging twice, and a grant
    // then closes the sheet with one callback.
    void groupShares()
    {
        QFETCH(bool, bibleStudy);
        QFETCH(int, size);
        QFETCH(ArcadeExtension, extension);
        QFETCH(double, price);
        QFETCH(QString, productCode);
        QFETCH(QString, coverScope);
        ExtensionRig rig(20);
        // What remains of the 20 coins: 12 after the Bible study's 8, 11 after the team's 9.
        rig.f.server.on("POST", kRedeem, FakeResponse::json({ { "current_balance", 20 - price } }));
        // The first answer grants nothing and reports 1 of 4 covered; the second grants, for the
        // repeated Confirm.
        rig.f.server.onSequence("POST", kGroupRequest,
            { FakeResponse::json({ { "total_covered", 1 }, { "total_required", 4 } }),
                FakeResponse::json({ { "extension_granted", true } }) });
        rig.open(rig.recording(groupOptions(bibleStudy, size)));
        // Before any reply from the group, the required count is the size of the room: 4 for the
        // study, 6 for two teams of 3.
        QCOMPARE(rig.sheet->requiredCount(), bibleStudy ? size : 2 * size);
        rig.sheet->toggleCover();
        rig.sheet->selectExtension(extension);
        QCOMPARE(rig.sheet->coinCost(extension), price);
        rig.sheet->confirm();
        QVERIFY(rig.paid());
        const auto redeems = rig.f.server.requestsTo(kRedeem);
        QCOMPARE(redeems.size(), 1);
        QCOMPARE(redeems.first().json().at("product_code").get<QString>(), productCode);
        // The amount is sent along because the product code names no party size: 4 × 2 = 8 or 3 ×
        // 3 = 9.
        QCOMPARE(redeems.first().json().at("amount").get<double>(), price);
        // The group request repeats the product code of the charge, so the two must agree.
        const Json body = rig.f.server.requestsTo(kGroupRequest).first().json();
        QCOMPARE(body.at("room_id").get<QString>(), QString("room-g1"));
        QCOMPARE(body.at("extension_type").get<QString>(), extensionText(extension));
        QCOMPARE(body.at("cover_scope").get<QString>(), coverScope);
        QCOMPARE(body.at("product_code").get<QString>(), productCode);

        QVERIFY(rig.isOpen());
        // Paid but not granted: the sheet goes back to its options and stays open, now marked as
        // committed.
        QCOMPARE(rig.sheet->view(), ExtensionModal::View::options);
        QVERIFY(rig.sheet->committed() && rig.sheet->showGroupProgress());
        QCOMPARE(rig.sheet->coveredCount(), 1);
        // The server's count replaces the local one, which shows in the team row, where 6 becomes
        // 4.
        QCOMPARE(rig.sheet->requiredCount(), 4);
        // Paying paused the countdown. It has to go on, or a group that never fills would hold the
        // sheet open.
        QVERIFY(rig.sheet->isCountingDown());
        ExtensionGroupProgress* progress = rig.sheet->views()->groupProgress();
        QVERIFY(progress);
        QVERIFY(progress->state().committed);
        // 1 of 4 covered fills a quarter of the bar.
        QCOMPARE(progress->barFraction(), 0.25);
        if (bibleStudy)
            QCOMPARE(progress->countLines(), QStringList { "1/4 members ready" });

        rig.sheet->selectExtension(extension);
        rig.sheet->confirm();
        QVERIFY(rig.paid());
        // The share is already paid, so the second Confirm sends another group request but no
        // second charge.
        QCOMPARE(rig.f.server.requestsTo(kRedeem).size(), 1);
        QCOMPARE(rig.f.server.requestsTo(kGroupRequest).size(), 2);
        QVERIFY(!rig.isOpen());
        QCOMPARE(rig.calls, QStringList { "onGroupExtensionGranted" });
    }
    void groupShares_data()
    {
        QTest::addColumn<bool>("bibleStudy");
        QTest::addColumn<int>("size");
        QTest::addColumn<ArcadeExtension>("extension");
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("productCode");
        QTest::addColumn<QString>("coverScope");
        // The study covers the whole group under "group", while a team covers its own side under
        // "party"; the product codes differ in the same way.
        QTest::newRow("bible study of 4") << true << 4 << ArcadeExtension::thirtyMinutes << 8.0 << "group_cover_all"
                                          << "group";
        QTest::newRow("team of 3, unlimited") << false << 3 << ArcadeExtension::unlimited << 9.0 << "group_cover_party"
                                              << "party";
    }

    // The first poll comes 2 s after opening; a grant wins over a time-out in the same reply; a
    // missing required count falls back to the group's size.
    void groupPoll()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, expected);
        QFETCH(int, timeouts);
        ExtensionRig rig(20);
        rig.f.server.on("GET", kGroupStatus, FakeResponse::reply(200, reply));
        rig.open(rig.recording(groupOptions(true, 4)));
        // Clears the events of opening, so the count of time-outs below belongs to the poll.
        rig.f.events.take();
        // One millisecond before the poll is due. The settling wait gives a request sent too early
        // the time to arrive, so the empty list means something.
        rig.f.clock.advance(ExtensionModal::kGroupPollMs - 1);
        QVERIFY(ServerTime::settle());
        QVERIFY(rig.f.server.requestsTo(kGroupStatus).isEmpty());
        rig.f.clock.advance(1);
        // The balance load on opening was the first request, the poll is the second.
        QVERIFY(rig.f.server.waitForRequests(2));
        QCOMPARE(rig.f.server.requestsTo(kGroupStatus).first().queryValue("room_id"), QString("room-g1"));
        // Ends on either outcome: a callback, or the count of 2 that the waiting row leaves
        // behind.
        QVERIFY(WidgetTest::waitFor([&] { return !rig.calls.isEmpty() || rig.sheet->coveredCount() == 2; }));
        QCOMPARE(rig.calls, expected);
        // A time-out reported by the server is tracked like one from the countdown; a grant in the
        // same reply suppresses it.
        QCOMPARE(rig.f.events.take(QStringLiteral("extension_timeout")).size(), timeouts);
        if (expected.isEmpty()) {
            QVERIFY(rig.isOpen());
            // The reply has no total_required, so the Bible study's size of 4 stays.
            QCOMPARE(rig.sheet->requiredCount(), 4);
            // An undecided reply must not stop the polling, or a later grant would be missed.
            QVERIFY(rig.sheet->isPollingGroup());
        } else {
            QVERIFY(!rig.isOpen());
        }
    }
    void groupPoll_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("timeouts");
        QTest::newRow("granted and timed out") << QByteArray(R"({"extension_granted":true,"timed_out":true})")
                                               << QStringList { "onGroupExtensionGranted" } << 0;
        QTest::newRow("timed out") << QByteArray(R"({"timed_out":true,"total_covered":1})")
                                   << QStringList { "onTimeout" } << 1;
        // A fractional count is cut, not rounded: 2.7 reads as 2.
        QTest::newRow("waiting") << QByteArray(R"({"total_covered":2.7})") << QStringList {} << 0;
    }

    // The overlay takes no input: a click on it reaches the call's button underneath. Its subtitle
    // and disc follow the unlimited flag.
    void overlayLetsClicksThrough()
    {
        QWidget call;
        call.resize(400, 600);
        auto* button = new QPushButton(QStringLiteral("Mute"), &call);
        button->setGeometry(150, 280, 100, 40);
        int clicks = 0;
        connect(button, &QPushButton::clicked, &call, [&] { ++clicks; });
        // Created after the button with the same parent, so it lies on top of it.
        auto* overlay = new ExtensionSuccessOverlay(QStringLiteral("+15 minutes added"), false, &call);
        call.show();
        QVERIFY(QTest::qWaitForWindowExposed(&call));
        // The overlay takes the size of its parent by itself; nothing here sets its geometry.
        QCOMPARE(overlay->geometry(), call.rect());
        // Makes sure that the card really covers the button's centre at (200, 300). Otherwise the
        // click would prove nothing.
        QVERIFY(overlay->cardRect().contains(button->geometry().center()));
        QCOMPARE(call.childAt(button->geometry().center()), button);
        // Sent to the window and not to the button, so Qt decides which widget gets it. A click
        // sent straight to the button would bypass the overlay.
        QTest::mouseClick(call.windowHandle(), Qt::LeftButton, {}, button->geometry().center());
        QCOMPARE(clicks, 1);
        QCOMPARE(overlay->subtitle(), QString("Session resuming..."));
        // The unlimited flag alone selects this subtitle; the title may be empty and no parent is
        // needed.
        QCOMPARE(ExtensionSuccessOverlay(QString(), true).subtitle(), QString("Enjoy unlimited time together"));
    }
};

TALVIO_TEST_MAIN(TestExtensionModal)
#include "tst_extension_modal.moc"
