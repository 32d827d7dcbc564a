/*
 * Builds each bar, button and overlay from a struct of inputs, then checks what it reports about
 * itself and which callbacks its clicks reach. Clicks are aimed at rectangles the widgets give
 * out, so a widget is sized before it is asked for them. Presses and animations run on a virtual
 * clock that the tests move by hand, which makes states halfway through a change checkable. The
 * avatar tests alone wait for real events, from a local HTTP server. Environment and clock are
 * declared ahead of the widgets and so outlive them.
 */
#include "app/config/feature_flags.h"
#include "app/features/call/in_call/photo_button.h"
#include "app/features/call/views/audio_call_overlay.h"
#include "app/features/call/views/call_control_button.h"
#include "app/features/call/views/call_controls.h"
#include "app/features/call/views/call_icon_switch.h"
#include "app/features/call/views/call_views_style.h"
#include "app/features/call/views/glass_circle.h"
#include "app/features/call/views/glass_tokens.h"
#include "app/features/call/views/network_warning_banner.h"
#include "app/features/call/views/utility_bar.h"
#include "app/features/call/views/utility_button.h"
#include "app/features/call/views/video_call_top_bar.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"
#include "tests/call/call_test_images.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/test_environment.h"
#include "tests/support/test_registration.h"
#include "tests/support/virtual_clock.h"
#include "tests/support/widget_test_helpers.h"

#include <QSignalSpy>
#include <QTest>

// Needed for the state column of the timer pill's table, whose cells go through Qt's meta-type
// system.
Q_DECLARE_METATYPE(VideoCallTopBar::PillState)

namespace {

// Cuts to whole seconds and pads only the seconds: 61,000 ms gives "1:01" and 59,999 ms gives
// "0:59". Minutes are not folded into hours.
QString barClock(qint64 ms)
{
    const qint64 seconds = ms / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// The common starting point: a call of two, with barClock as the formatter, so the times expected
// in the timer table are written its way. Tests change single fields afterwards.
VideoCallTopBar::Inputs barInputs(qint64 seconds)
{
    return { .partnerName = QStringLiteral("Maya"),
        .callDurationMs = seconds * 1000,
        .connectionQuality = VideoCallTopBar::ConnectionQuality::fair,
        .participants = { { { "name", "Maya" } }, { { "name", "You" } } },
        .formatDuration = barClock };
}

} // namespace

// The call's bars and controls: the timer pill's states, the title and badges of the top bar,
// taps that never disable, the unread badge, and the audio-only view.
class TestCallBars : public QObject {
    Q_OBJECT

private slots:
    void timerPill_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<bool>("isDMCall");
        QTest::addColumn<bool>("isUnlimited");
        QTest::addColumn<VideoCallTopBar::PillState>("state");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("dot");
        using S = VideoCallTopBar::PillState;
        // The rows stand on both sides of each limit: 61 and 60 seconds for amber, 31 and 30 for
        // red, 1 and 0 for the end of red.
        QTest::newRow("61 s: glass and dot") << qint64(61) << false << false << S::normal << "1:01" << true;
        QTest::newRow("60 s: amber") << qint64(60) << false << false << S::warning << "1:00" << false;
        QTest::newRow("31 s: amber") << qint64(31) << false << false << S::warning << "0:31" << false;
        QTest::newRow("30 s: red") << qint64(30) << false << false << S::critical << "0:30" << false;
        QTest::newRow("1 s: red") << qint64(1) << false << false << S::critical << "0:01" << false;
        // Zero does not count as critical: red covers 1 to 30 seconds, and at 0 the pill is back
        // to plain glass with its dot.
        QTest::newRow("0 s: glass and dot") << qint64(0) << false << false << S::normal << "0:00" << true;
        // 20 seconds here and 5 in the next row would both be red on a timed call. The open state
        // has to win over the countdown, and "Connected" takes the place of the formatted time.
        QTest::newRow("DM call") << qint64(20) << true << false << S::open << "Connected" << false;
        QTest::newRow("unlimited") << qint64(5) << false << true << S::open << "Connected" << false;
    }

    void timerPill()
    {
        QFETCH(qint64, seconds);
        QFETCH(bool, isDMCall);
        QFETCH(bool, isUnlimited);
        QFETCH(VideoCallTopBar::PillState, state);
        QFETCH(QString, text);
        QFETCH(bool, dot);
        VideoCallTopBar::Inputs inputs = barInputs(seconds);
        inputs.isDMCall = isDMCall;
        inputs.isUnlimited = isUnlimited;
        // The look is worked out by a static function from the inputs alone, so no bar has to be
        // built.
        const VideoCallTopBar::PillLook look = VideoCallTopBar::pillLook(inputs);
        QCOMPARE(look.state, state);
        QCOMPARE(look.text, text);
        // A default-made QColor is invalid, and that is how a look without a dot is told apart.
        QCOMPARE(look.dot.isValid(), dot);

        const CallViewsStyle& style = CallViewsStyle::standard();
        switch (state) {
        case VideoCallTopBar::PillState::open:
            QCOMPARE(look.fill, style.openFill);
            // The icon is optional: comparing it with a plain value also fails when there is none.
            QVERIFY(look.icon == CallIcon::all_inclusive);
            break;
        case VideoCallTopBar::PillState::critical:
            QCOMPARE(look.fill, argb(AppColors::red));
            QVERIFY(look.icon == CallIcon::timer_off);
            QVERIFY(!look.glass);
            break;
        case VideoCallTopBar::PillState::warning:
            // rgb() leaves the alpha out, so hue and opacity are checked apart. The opacity gets a
            // tolerance because QColor stores it in integer steps and 0.7 does not come back
            // exactly.
            QCOMPARE(look.fill.rgb(), argb(AppColors::amber).rgb());
            QVERIFY(qAbs(look.fill.alphaF() - 0.7) < 0.01);
            QVERIFY(!look.icon);
            break;
        case VideoCallTopBar::PillState::normal:
            QCOMPARE(look.fill, GlassTokens::fillColor());
            QCOMPARE(look.dot, argb(AppColors::signalYellow));
            break;
        }
    }

    // This build follows the macOS look: no blur anywhere, a whiter glass.
    void glassHasNoBlur()
    {
        QCOMPARE(GlassTokens::fillColor(), argb(AppColors::white18));
        QCOMPARE(GlassTokens::barBlurSigma(), 0.0);
        QCOMPARE(GlassTokens::smallBlurSigma(), 0.0);
        QCOMPARE(GlassTokens::circleBlurSigma(), 0.0);
        QVERIFY(GlassTokens::isNonNativeVideoSurface());
    }

    void titleAndBadges_data()
    {
        QTest::addColumn<std::optional<QString>>("partnerName");
        QTest::addColumn<QList<QVariantMap>>("participants");
        QTest::addColumn<bool>("verification");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("count");
        QTest::addColumn<bool>("verified");
        QTest::addColumn<bool>("micOff");
        QTest::addColumn<bool>("cameraOff");
        const QVariantMap you { { "name", "You" } };
        // The name given for the partner goes before the "Other" in the first record. Neither
        // record has a mic or camera key, and no badge for them may appear.
        QTest::newRow("partner name wins")
            << std::optional<QString>("Maya") << QList<QVariantMap> { { { "name", "Other" } }, you } << true << "Maya"
            << false << true << false << false;
        // The test marks the partner as verified in every row. Here the feature flag is off, and
        // that alone hides the badge.
        QTest::newRow("first record's name")
            << std::optional<QString>() << QList<QVariantMap> { { { "name", "Jonah" } }, you } << false << "Jonah"
            << false << false << false << false;
        // With no partner name and no records the title falls back to "Unknown", while the
        // verified badge stays, as it does not depend on the records.
        QTest::newRow("nothing known") << std::optional<QString>() << QList<QVariantMap> {} << true << "Unknown"
                                       << false << true << false << false;
        QTest::newRow("mic off only") << std::optional<QString>(
            "Maya") << QList<QVariantMap> { { { "name", "Maya" }, { "isMicOn", false }, { "isVideoOn", true } }, you }
                                      << true << "Maya" << false << true << true << false;
        // A missing key means "on": only an explicit false brings up a badge. So the camera badge
        // shows here, and the mic badge does not.
        QTest::newRow("camera off, mic key absent")
            << std::optional<QString>("Maya")
            << QList<QVariantMap> { { { "name", "Maya" }, { "isVideoOn", false } }, you } << true << "Maya" << false
            << true << false << true;
        // Three records make it a group: the title no longer uses the partner's name, the count
        // appears, and the verified and mic badges are dropped although the partner is verified
        // and "isMicOn" is false.
        QTest::newRow("group of three") << std::optional<QString>(
            "Maya") << QList<QVariantMap> { { { "name", "Maya" }, { "isMicOn", false } }, you, { { "name", "Ari" } } }
                                        << true << "Group Call" << true << false << false << false;
    }

    void titleAndBadges()
    {
        QFETCH(std::optional<QString>, partnerName);
        QFETCH(QList<QVariantMap>, participants);
        QFETCH(bool, verification);
        QFETCH(QString, title);
        QFETCH(bool, count);
        QFETCH(bool, verified);
        QFETCH(bool, micOff);
        QFETCH(bool, cameraOff);
        TestEnvironment environment;
        // Set before the bar is built, so that the bar sees the flag of this row from the start.
        FeatureFlags::setOverride(QStringLiteral("verification"), verification);
        VideoCallTopBar::Inputs inputs = barInputs(90);
        inputs.partnerName = partnerName;
        inputs.participants = participants;
        inputs.isVerified = true;
        VideoCallTopBar bar(inputs);
        QCOMPARE(bar.title(), title);
        QCOMPARE(bar.showsCount(), count);
        QCOMPARE(bar.showsVerified(), verified);
        QCOMPARE(bar.showsMicOff(), micOff);
        QCOMPARE(bar.showsCameraOff(), cameraOff);
        FeatureFlags::removeOverride(QStringLiteral("verification"));
    }

    // A tap on the pill is a tap; held for the long-press time it is a long press and no tap.
    void pillTapAndLongPress()
    {
        TestEnvironment environment;
        VirtualClock clock;
        int taps = 0;
        int longPresses = 0;
        VideoCallTopBar::Inputs inputs = barInputs(45);
        inputs.onTimerTap = [&] { ++taps; };
        inputs.onTimerLongPress = [&] { ++longPresses; };
        VideoCallTopBar bar(inputs);
        // The pill's place depends on the bar's width, so the size comes before pillRect() is
        // read.
        bar.resize(420, 60);
        const QPoint pill = bar.pillRect().center().toPoint();
        QTest::mouseClick(&bar, Qt::LeftButton, {}, pill);
        QCOMPARE(taps, 1);
        QTest::mousePress(&bar, Qt::LeftButton, {}, pill);
        // Time moves by exactly the long-press time while the button is still down, so the long
        // press fires before the release. The release must then not count as a second tap, which
        // is why taps stays at 1.
        clock.advance(CallViewsStyle::standard().longPressMs);
        QTest::mouseRelease(&bar, Qt::LeftButton, {}, pill);
        QCOMPARE(longPresses, 1);
        QCOMPARE(taps, 1);
        // Outside the pill the bar takes no taps.
        QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(20, 30));
        QCOMPARE(taps, 1);
    }

    void unreadBadge_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        // At 0 the text is empty, and the test body then expects the badge's rectangle to be empty
        // too.
        QTest::newRow("0: none") << 0 << "";
        QTest::newRow("1") << 1 << "1";
        QTest::newRow("99") << 99 << "99";
        // 99 is the last count written out; from 100 on the text stays "99+", which keeps the
        // badge short.
        QTest::newRow("100") << 100 << "99+";
    }

    void unreadBadge()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        TestEnvironment environment;
        VirtualClock clock;
        UtilityButton button(CallIcon::chat_bubble_outline, false, [] {}, { .badgeCount = count });
        QCOMPARE(button.badgeText(), text);
        // Both sides are booleans: there is a rectangle exactly when there is a text.
        QCOMPARE(button.badgeRect().isEmpty(), text.isEmpty());
        if (!text.isEmpty()) {
            // The badge overlaps the circle's top-right corner, 2 pixels outside it.
            const QRectF circle = button.circleRect();
            QCOMPARE(button.badgeRect().right(), circle.right() + 2);
            QCOMPARE(button.badgeRect().top(), circle.top() - 2);
            // The width has a floor of 20, so a single digit does not make the badge a narrow
            // strip.
            QVERIFY(button.badgeRect().width() >= 20);
        }
    }

    // The chat button is active while the history sheet is open even with the overlay hidden;
    // inactive buttons still take taps and the chat button its long press.
    void utilityBarTaps()
    {
        TestEnvironment environment;
        VirtualClock clock;
        QStringList calls;
        // isChatOpen alone makes the chat button active here. The next test does the same with
        // showMessages alone, so either one is enough.
        UtilityBar bar({ .showMessages = false,
            .isChatOpen = true,
            .unreadCount = 3,
            .onChatTap = [&] { calls << "chat"; },
            .onChatLongPress = [&] { calls << "chat long"; },
            .onIcebreakerTap = [&] { calls << "icebreakers"; },
            .onUtilityTap = [&] { calls << "options"; } });
        bar.resize(600, 100);
        bar.show();
        QVERIFY(bar.chatButton()->isActive());
        QVERIFY(!bar.icebreakerButton()->isActive());
        QCOMPARE(bar.chatButton()->badgeCount(), 3);
        // Aims at the circle and not at the middle of the widget, because the badge sticks out
        // past the circle. The point is in the button's own coordinates, as mouseClick expects.
        const auto centre = [](UtilityButton* button) { return button->circleRect().center().toPoint(); };
        QTest::mouseClick(bar.icebreakerButton(), Qt::LeftButton, {}, centre(bar.icebreakerButton()));
        QTest::mouseClick(bar.optionsButton(), Qt::LeftButton, {}, centre(bar.optionsButton()));
        // Press, wait and release are separate steps so that the clock can move while the button
        // is down. The list below then has to hold "chat long" and no "chat".
        QTest::mousePress(bar.chatButton(), Qt::LeftButton, {}, centre(bar.chatButton()));
        clock.advance(CallViewsStyle::standard().longPressMs);
        QTest::mouseRelease(bar.chatButton(), Qt::LeftButton, {}, centre(bar.chatButton()));
        QCOMPARE(calls, QStringList({ "icebreakers", "options", "chat long" }));
        // The badge's corner is not the button.
        QTest::mouseClick(bar.chatButton(), Qt::LeftButton, {}, bar.chatButton()->badgeRect().topRight().toPoint());
        // Still three entries: the click on the badge's outer corner, which lies outside the
        // circle, added neither "chat" nor "chat long".
        QCOMPARE(calls.size(), 3);
    }

    // A bar made again takes over the look of the one it replaces: a button turned on fills over
    // 200 ms from where it stood, and a changed icon (the photo button counting down) switches
    // over 200 ms; an unchanged button stays as it was.
    void utilityBarChangesOnFromTheOneReplaced()
    {
        TestEnvironment environment;
        VirtualClock clock;
        QWidget area;
        area.resize(600, 100);
        area.show();
        auto* firstPhoto = new PhotoButton({}, {}, {}, {});
        // Both bars are children of area but live on the stack. Declared after it, they are
        // destroyed first and take themselves off its list of children, so area does not delete
        // them again. The first bar also has to be alive while the second takes over its look.
        UtilityBar first({ .photoButton = firstPhoto }, &area);
        first.show();
        auto* secondPhoto = new PhotoButton({ .isCountingDown = true }, {}, {}, {});
        UtilityBar second({ .showMessages = true, .photoButton = secondPhoto, .previous = &first }, &area);
        second.show();
        QVERIFY(second.chatButton()->isActive());
        // isActive() gives the new state at once, while activeShare() is how far the fill has got.
        // It starts at 0 because the button of the replaced bar was off.
        QCOMPARE(second.chatButton()->activeShare(), 0.0);
        QCOMPARE(second.icebreakerButton()->activeShare(), 0.0);
        QCOMPARE(secondPhoto->button()->icon(), CallIcon::timer);
        // leaving() holds the outgoing icon while a switch is under way and is empty otherwise.
        // The chat button has the same icon in both bars, so nothing leaves there.
        QCOMPARE(secondPhoto->button()->iconSwitch().leaving(), std::optional(CallIcon::camera_alt_outlined));
        QVERIFY(!second.chatButton()->iconSwitch().leaving());
        clock.advance(100);
        // 100 of 200 ms is half the time. The wide bounds leave room for an easing curve, which
        // need not be at exactly 0.5 then.
        QVERIFY(second.chatButton()->activeShare() > 0.3 && second.chatButton()->activeShare() < 0.7);
        QVERIFY(secondPhoto->button()->iconSwitch().value() > 0.3 && secondPhoto->button()->iconSwitch().value() < 0.7);
        // 100 + 120 = 220 ms, past the 200 ms both changes take, so the fill is complete and the
        // old icon has gone.
        clock.advance(120);
        QCOMPARE(second.chatButton()->activeShare(), 1.0);
        QVERIFY(!secondPhoto->button()->iconSwitch().leaving());
        // Changed in place, a shown button switches too.
        secondPhoto->button()->setIcon(CallIcon::camera_alt_outlined);
        QCOMPARE(secondPhoto->button()->iconSwitch().leaving(), std::optional(CallIcon::timer));
    }

    void controlButtonLooks_data()
    {
        QTest::addColumn<bool>("isActive");
        QTest::addColumn<bool>("withActiveColour");
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<QColor>("icon");
        const QColor white = argb(AppColors::white);
        const QColor red = argb(AppColors::materialRed);
        // Without an active colour the fill is white in both states, and only the icon's colour
        // tells them apart.
        QTest::newRow("active") << true << false << white << argb(AppColors::black);
        QTest::newRow("inactive") << false << false << white << CallViewsStyle::standard().buttonIconInactive;
        // An active colour swaps the roles: it fills the circle and the icon turns white. The row
        // after it shows that the colour is ignored while the button is inactive.
        QTest::newRow("active colour") << true << true << red << white;
        QTest::newRow("inactive with colour")
            << false << true << white << CallViewsStyle::standard().buttonIconInactive;
    }

    void controlButtonLooks()
    {
        QFETCH(bool, isActive);
        QFETCH(bool, withActiveColour);
        QFETCH(QColor, fill);
        QFETCH(QColor, icon);
        TestEnvironment environment;
        VirtualClock clock;
        int taps = 0;
        CallControlButton button(
            CallIcon::mic, isActive, [&] { ++taps; },
            withActiveColour ? std::optional(argb(AppColors::materialRed)) : std::nullopt);
        QCOMPARE(button.fillColor(), fill);
        QCOMPARE(button.iconColor(), icon);
        // No control is ever disabled.
        QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(4, 28));
        // Holds for the inactive rows as well: their look is different, but the tap arrives the
        // same.
        QCOMPARE(taps, 1);
    }

    // The cluster folds down to its chevron and opens upwards again, over 300 ms.
    void controlsFoldAndOpen()
    {
        TestEnvironment environment;
        VirtualClock clock;
        int toggles = 0;
        // The mic is off, which must give the crossed-out icon and an inactive button. Without the
        // camera switch its button is not made at all, so switchButton() is null.
        CallControls controls({ .isMicEnabled = false,
            .isExpanded = true,
            .onToggleExpanded = [&] { ++toggles; },
            .showCameraSwitch = false });
        controls.resize(200, 400);
        controls.show();
        QCOMPARE(controls.micButton()->icon(), CallIcon::mic_off);
        QVERIFY(!controls.micButton()->isActive());
        QVERIFY(!controls.switchButton());
        QCOMPARE(controls.chevron()->icon(), CallIcon::expand_more);
        // The open height is measured and kept, to compare against it halfway through the fold and
        // after opening again.
        const int open = controls.trayHeight();
        QVERIFY(open >= 2 * 56);
        // The callback only counts here; the test then folds the cluster itself through
        // setExpanded, as the owner of the expanded state would.
        QTest::mouseClick(controls.chevron(), Qt::LeftButton, {}, QPoint(28, 28));
        QCOMPARE(toggles, 1);

        controls.setExpanded(false);
        // The same chevron, its icon switching over 200 ms.
        QCOMPARE(controls.chevron()->icon(), CallIcon::expand_less);
        QCOMPARE(controls.chevron()->iconSwitch().leaving(), std::optional(CallIcon::expand_more));
        // 150 ms is half of the 300 ms fold, so the tray stands between closed and open. For the
        // 200 ms icon switch it is three quarters, hence a value above 0.5 but not yet 1.
        clock.advance(150);
        QVERIFY(controls.trayHeight() > 0 && controls.trayHeight() < open);
        QVERIFY(controls.chevron()->iconSwitch().value() > 0.5 && controls.chevron()->iconSwitch().value() < 1.0);
        // 150 + 200 = 350 ms, past the end of both animations: the tray has no height left and the
        // old chevron has gone.
        clock.advance(200);
        QCOMPARE(controls.trayHeight(), 0);
        QVERIFY(!controls.chevron()->iconSwitch().leaving());
        controls.setExpanded(true);
        clock.advance(350);
        QCOMPARE(controls.trayHeight(), open);
    }

    void bannerTexts()
    {
        QCOMPARE(NetworkWarningBanner::textFor(true), "Poor connection - video quality may be affected");
        QCOMPARE(NetworkWarningBanner::textFor(false), "Unstable connection - trying to stabilize...");
    }

    void audioTexts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        // Initials are put in capitals, and only the first two words count, as the next row shows:
        // "Ana Maria Lopez" gives "AM", not "AML".
        QTest::newRow("two words") << "maya lind"
                                   << "ML";
        QTest::newRow("three words") << "Ana Maria Lopez"
                                     << "AM";
        QTest::newRow("one word") << "Jonah"
                                  << "J";
        // Between the two spaces lies an empty second word. It adds no letter, and "Lopez", now
        // the third word, is left out as in the row of three words.
        QTest::newRow("double space") << "Ana  Lopez"
                                      << "A";
        // The emoji takes two UTF-16 units. The initial has to be the whole character: taking only
        // the first QChar would leave half a surrogate pair.
        QTest::newRow("an emoji first") << QString::fromUtf16(u"😀 Maya") << QString::fromUtf16(u"😀M");
        QTest::newRow("empty") << ""
                               << "";
    }

    void audioTexts()
    {
        QFETCH(QString, name);
        QFETCH(QString, initials);
        QCOMPARE(AudioCallOverlay::audioInitials(name), initials);
    }

    void elapsed_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("5 s") << qint64(5'000) << "0:05";
        // 754,900 ms is cut to 754 s, and 754 = 12 * 60 + 34. Rounding would give 755 s and
        // "12:35".
        QTest::newRow("12:34") << qint64(754'900) << "12:34";
        // 3725 = 62 * 60 + 5. Past an hour the minutes simply go on counting; there is no hours
        // field.
        QTest::newRow("3725 s") << qint64(3'725'000) << "62:05";
        QTest::newRow("75 min") << qint64(4'500'000) << "75:00";
    }

    void elapsed()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(AudioCallOverlay::formatElapsed(ms), text);
    }

    // The buttons' labels follow the mute, a photo that fails or is not https-or-loopback shows
    // the initials, and each button's tap reaches its callback.
    void audioOverlay()
    {
        TestEnvironment environment;
        VirtualClock clock;
        // Declared before the overlay, so it is still there for as long as the overlay may be
        // loading. It has to listen before url() is asked, as the address includes its port.
        FakeHttpServer server;
        QVERIFY(server.listen());
        FakeResponse missing;
        missing.status = 404;
        server.on("GET", "/photos/missing.jpg", missing);
        QStringList calls;
        AudioCallOverlay overlay({ .partnerName = "Maya Lind",
            .partnerAvatar = server.url("/photos/missing.jpg"),
            .isMicEnabled = false,
            .isSpeakerOn = true,
            .elapsedMs = 3'725'000,
            .onToggleMute = [&] { calls << "mute"; },
            .onToggleSpeaker = [&] { calls << "speaker"; },
            .onEndCall = [&] { calls << "end"; } });
        overlay.resize(420, 860);
        overlay.show();
        // Attaching the spy after show() is early enough: the server's answer is handled by the
        // event loop, which first runs again in wait().
        QSignalSpy settled(&overlay, &AudioCallOverlay::avatarSettled);
        QVERIFY(settled.wait(5000));
        QVERIFY(!overlay.showsPhoto());
        // One request for the missing photo: the 404 is taken as final and not tried again.
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(overlay.elapsedText(), "62:05");

        const QList<AudioCallOverlay::Button> buttons = overlay.buttons();
        // The label names what a tap would do, while isActive tells the present state: with the
        // mic off the button reads "Unmute" and is lit.
        QCOMPARE(buttons[0].label, "Unmute");
        QVERIFY(buttons[0].isActive);
        QCOMPARE(buttons[1].label, "Speaker");
        QVERIFY(buttons[1].isActive);
        QCOMPARE(buttons[2].label, "End");
        // Finds the widget under each circle's centre, as a real click would, instead of calling
        // the callbacks. childAt() skips hidden children, so the overlay has to be sized and shown
        // by now. The order of calls below follows the order of this list.
        for (const AudioCallOverlay::Button& button : buttons) {
            QWidget* target = overlay.childAt(button.circle.center().toPoint());
            QVERIFY(target);
            QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
        }
        QCOMPARE(calls, QStringList({ "mute", "speaker", "end" }));

        // A plain-http address elsewhere is never fetched.
        AudioCallOverlay remote({ .partnerName = "Maya", .partnerAvatar = "http://example.com/a.jpg" });
        QSignalSpy remoteSettled(&remote, &AudioCallOverlay::avatarSettled);
        // wait() returns true only for a signal that arrives after it is called. The refused
        // address must therefore be reported from the event loop too; a signal sent from the
        // constructor would be missed.
        QVERIFY(remoteSettled.wait(1000));
        QVERIFY(!remote.showsPhoto());
        QCOMPARE(server.requests().size(), 1);
    }

    void audioOverlayShowsPhoto()
    {
        TestEnvironment environment;
        VirtualClock clock;
        FakeHttpServer server;
        QVERIFY(server.listen());
        // A real PNG, so that the picture can be decoded and not just downloaded. The address is
        // plain http and is accepted because the server is on the loopback.
        server.on("GET", "/photos/maya.png", callPngResponse(QSize(40, 40), Qt::red));
        // Neither sized nor shown: the photo has to load from the inputs alone, without waiting
        // for a first paint.
        AudioCallOverlay overlay({ .partnerName = "Maya", .partnerAvatar = server.url("/photos/maya.png") });
        QSignalSpy settled(&overlay, &AudioCallOverlay::avatarSettled);
        QVERIFY(settled.wait(5000));
        QVERIFY(overlay.showsPhoto());
    }
};

TALVIO_TEST_MAIN(TestCallBars)
#include "tst_call_bars.moc"
