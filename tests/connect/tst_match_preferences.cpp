/*
 * Tests the match preferences from the single control up to the whole sheet: age range, gender
 * mix, intention text, language and local matching. A change made in a widget has to reach
 * ConnectHomeController and the MatchingPreferences store, and some tests follow it on into the
 * join request or the "match_preferences_saved" event. Tests of one control build the card or the
 * sheet straight on a HomeRig's controller, while those that open, close or leave the sheet use
 * SheetRig and its navigator. Starting values are set before the widget is built, so that it opens
 * on them. Debounce time passes only by advancing the rig's clock.
 */
#include "app/core/design/styled_text.h"
#include "app/features/connect/home/age_range_card.h"
#include "app/features/connect/home/age_range_slider.h"
#include "app/features/connect/home/age_window.h"
#include "app/features/connect/home/connect_home_controller.h"
#include "app/features/connect/home/language_options.h"
#include "app/features/connect/home/language_picker_screen.h"
#include "app/features/connect/home/match_preferences_flow.h"
#include "app/features/connect/home/match_preferences_sheet.h"
#include "app/features/connect/home/preference_card.h"
#include "app/features/connect/map/location_map_picker.h"
#include "app/utils/matching_preferences.h"
#include "tests/connect/home_rig.h"
#include "tests/support/root_navigator.h"
#include "tests/support/server_time.h"
#include "tests/support/test_registration.h"

#include <QPlainTextEdit>
#include <QTest>

namespace {

// The sheet shown over the app's navigator for a controller, as the tab shows it.
struct SheetRig {
    // Declared before root so that it is destroyed after it: the navigator and its routes go
    // first, while the controller that the sheets were given still exists.
    HomeRig home;
    RootNavigator root;

    // Waits for the stored preferences to load, so that a sheet opened right afterwards does not
    // race with them.
    SheetRig()
    {
        root.navigator.show();
        TaskTest::waitForTask(home.controller->loadPreferences());
    }
    // The rig keeps ownership; the pointer is good only as long as home is.
    ConnectHomeController* controller() const { return home.controller.get(); }
    void open() { MatchPreferencesFlow::showPreferencesSheet(root.home, controller()); }
    // Null while another screen is on top, which lets the tests poll it with QTRY_VERIFY until a
    // sheet appears. Ask again after each navigation, since the sheet opened later is another
    // widget.
    MatchPreferencesSheet* sheet() const
    {
        return qobject_cast<MatchPreferencesSheet*>(root.navigator.topRoute()->widget());
    }
    // The tests wait for this to become empty as the sign that the sheet has closed.
    QString top() const { return root.navigator.topRoute()->settings().name; }
    // The "match_preferences_saved" events once count of them have come.
    QList<TrackedEvents::Event> saved(int count = 1)
    {
        // Gathered over several polls, so events that arrive apart are returned together. When too
        // few come the call waits out kCeilingMs and returns a short list, and it can also return
        // more than count.
        QList<TrackedEvents::Event> events;
        // The caller compares what came.
        (void)QTest::qWaitFor(
            [&] {
                // This relies on take handing out each event once; otherwise a second poll would
                // count the same event again.
                events += home.f.events.take(QStringLiteral("match_preferences_saved"));
                return events.size() >= count;
            },
            ServerTime::kCeilingMs);
        return events;
    }
};

} // namespace

// Apart from windowOnOpening, which needs only numbers, each test builds its own rig, so every row
// starts with a new controller.
class TestMatchPreferences : public QObject {
    Q_OBJECT

private slots:
    // ---- the age window ----

    void windowOnOpening_data()
    {
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("high");
        QTest::newRow("defaults") << 18 << 65 << 18 << 65;
        // A narrow range still opens on a window of ten years, here 25 to 35, so that the thumbs
        // have room to move.
        QTest::newRow("30 to 31") << 30 << 31 << 25 << 35;
        QTest::newRow("25 to 30") << 25 << 30 << 22 << 33;
        // The window can't pass 65, so the ten years are made up on the lower side: 55 to 65. The
        // row at the young edge does the same upwards from 18.
        QTest::newRow("63 to 65") << 63 << 65 << 55 << 65;
        QTest::newRow("20 to 21, at the young edge") << 20 << 21 << 18 << 28;
        QTest::newRow("wide range") << 20 << 60 << 18 << 65;
    }
    void windowOnOpening()
    {
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(int, low);
        QFETCH(int, high);
        QCOMPARE(AgeWindow::around(minimum, maximum), (AgeWindow { .low = low, .high = high }));
    }

    // The slider widens its window by 3 years when a thumb comes within a year of an edge.
    void sliderWidensTheWindow_data()
    {
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<QList<int>>("slides"); // start, end pairs
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("high");
        // The window opens as 25 to 35. The thumb at 26 is within a year of 25, so the low edge
        // moves to 22, while 31 is far enough from 35 to leave the high edge alone.
        QTest::newRow("left thumb to the edge") << 30 << 31 << QList<int> { 26, 31 } << 22 << 35;
        // The second slide starts from the widened window: 23 is within a year of 22, which gives
        // 19.
        QTest::newRow("left thumb twice") << 30 << 31 << QList<int> { 26, 31, 23, 31 } << 19 << 35;
        // At 20 the low edge would go from 19 to 16 and is held at 18, where the last slide leaves
        // it.
        QTest::newRow("never below 18") << 30 << 31 << QList<int> { 26, 31, 23, 31, 20, 31, 18, 31 } << 18 << 35;
        QTest::newRow("right thumb to the edge") << 30 << 31 << QList<int> { 30, 34 } << 25 << 38;
        QTest::newRow("never above 65") << 63 << 65 << QList<int> { 63, 65 } << 55 << 65;
        // Here 28 and 32 are both more than a year inside 25 to 35, so nothing widens.
        QTest::newRow("inside the window") << 30 << 31 << QList<int> { 28, 32 } << 25 << 35;
    }
    void sliderWidensTheWindow()
    {
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(QList<int>, slides);
        QFETCH(int, low);
        QFETCH(int, high);
        HomeRig r;
        r.controller->setAgeRange(minimum, maximum);
        AgeRangeCard card(r.controller.get());
        // The list holds start and end by turns. Each pair is a slide of its own, because every
        // one can move the window that the next is judged by.
        for (int i = 0; i + 1 < slides.size(); i += 2)
            card.slide(slides.at(i), slides.at(i + 1));
        QCOMPARE(card.window(), (AgeWindow { .low = low, .high = high }));
        // Only the last pair counts for the range, both in the controller and in the store; the
        // earlier ones matter for the window alone.
        QCOMPARE(r.controller->ageMin(), slides.at(slides.size() - 2));
        QCOMPARE(r.controller->ageMax(), slides.constLast());
        QCOMPARE(MatchingPreferences::instance().getPreferredAgeMin(), qint64(slides.at(slides.size() - 2)));
        QCOMPARE(MatchingPreferences::instance().getPreferredAgeMax(), qint64(slides.constLast()));
    }

    // Dragging the slider's left thumb by mouse reports whole years and widens the window.
    void sliderDragByMouse()
    {
        HomeRig r;
        r.controller->setAgeRange(30, 31);
        AgeRangeCard card(r.controller.get());
        card.resize(400, 200);
        card.show();
        AgeRangeSlider* slider = card.slider();
        // The layout has to give the slider its width first. On a very narrow slider the one pixel
        // added below could amount to another year.
        QTRY_VERIFY(slider->width() > 100);
        const int y = slider->height() / 2;
        QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(int(slider->xForValue(30)), y));
        QTest::mouseMove(slider, QPoint(int(slider->xForValue(25)) + 1, y));
        // The position is asked for again rather than reused: if the move has already widened the
        // window, 25 lies at another x than before.
        QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(int(slider->xForValue(25)) + 1, y));
        QCOMPARE(r.controller->ageMin(), 25);
        QCOMPARE(r.controller->ageMax(), 31);
        // The window opened at 25, so a thumb on 25 is at the edge and pushes it out to 22.
        QCOMPARE(card.window().low, 22);
    }

    // The steppers keep a year between minimum and maximum; a disabled one does nothing.
    void steppers_data()
    {
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<QList<bool>>("enabled"); // min −, min +, max −, max +
        QTest::addColumn<bool>("reset");
        // Minimum − stops at 18 and maximum + at 65. The two inner steppers stop when only a year
        // is left between the ages, as in the next row. Reset shows for any range other than 18 to
        // 65.
        QTest::newRow("defaults") << 18 << 65 << QList<bool> { false, true, true, false } << false;
        QTest::newRow("30 to 31") << 30 << 31 << QList<bool> { true, false, false, true } << true;
        QTest::newRow("30 to 40") << 30 << 40 << QList<bool> { true, true, true, true } << true;
    }
    void steppers()
    {
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(QList<bool>, enabled);
        QFETCH(bool, reset);
        HomeRig r;
        r.controller->setAgeRange(minimum, maximum);
        AgeRangeCard card(r.controller.get());
        QCOMPARE((QList<bool> {
                     card.canLowerMinimum(), card.canRaiseMinimum(), card.canLowerMaximum(), card.canRaiseMaximum() }),
            enabled);
        QCOMPARE(card.showsReset(), reset);
        // In the same order as the enabled column, since both are read by the same index.
        const QStringList names { "minDown", "minUp", "maxDown", "maxUp" };
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(card.findChild<QWidget*>(names.at(i))->isEnabled(), enabled.at(i));
        // A disabled stepper leaves the range alone.
        card.raiseMinimum();
        card.lowerMaximum();
        // Only the 30 to 31 row has both inner steppers disabled. In the other rows the two calls
        // above do change the range, so there is nothing to compare.
        if (!enabled.at(1) && !enabled.at(2)) {
            QCOMPARE(r.controller->ageMin(), minimum);
            QCOMPARE(r.controller->ageMax(), maximum);
        }
    }

    // Minimum − and maximum + push the window out by two years past the value.
    void steppersWidenTheWindow()
    {
        HomeRig r;
        r.controller->setAgeRange(25, 26);
        AgeRangeCard card(r.controller.get());
        QCOMPARE(card.window(), (AgeWindow { .low = 20, .high = 30 }));
        // Six steps take 25 down to 19. Two years past that would be 17, so the low edge is held
        // at 18.
        for (int i = 0; i < 6; ++i)
            card.lowerMinimum();
        QCOMPARE(card.minimum(), 19.0);
        QCOMPARE(card.window().low, 18);
        // Five steps take 26 up to 31, which puts the high edge at 33.
        for (int i = 0; i < 5; ++i)
            card.raiseMaximum();
        QCOMPARE(card.maximum(), 31.0);
        QCOMPARE(card.window().high, 33);
        // The label of the highest age has a plus sign, as the range is open above it.
        QCOMPARE(AgeRangeCard::ageLabel(65), QString("65+"));
    }

    // "Reset" stores 18 and 65, goes away, and the next search sends no age range.
    void resetSendsNoAges()
    {
        HomeRig r;
        r.f.server.on("POST", kJoin, FakeResponse::json(queuedStatus()));
        r.passedGatesBefore();
        r.controller->setAgeRange(30, 31);
        AgeRangeCard card(r.controller.get());
        // This search runs with 30 to 31 still set. It shows that ages are sent when chosen,
        // without which their absence from the second request would prove nothing.
        r.startSearch(QStringLiteral("bible_study"), true, QStringLiteral("group"));
        card.reset();
        QVERIFY(!card.showsReset());
        // The card is never shown, so isVisible would be false in any case. isVisibleTo tells
        // whether the button would show along with the card.
        QVERIFY(!card.findChild<QWidget*>(QStringLiteral("ageReset"))->isVisibleTo(&card));
        QCOMPARE(card.window(), AgeWindow());
        QCOMPARE(MatchingPreferences::instance().getPreferredAgeMin(), qint64(18));
        QCOMPARE(MatchingPreferences::instance().getPreferredAgeMax(), qint64(65));
        r.startSearch(QStringLiteral("bible_study"), true, QStringLiteral("group"));
        const QList<Json> joins = r.joins();
        QCOMPARE(joins.size(), 2);
        QCOMPARE(joins.at(0).value("preferred_age_min", 0), 30);
        // The keys are left out altogether, not sent as 18 and 65: the full range counts as no
        // preference.
        QVERIFY(!joins.at(1).contains("preferred_age_min"));
        QVERIFY(!joins.at(1).contains("preferred_age_max"));
    }

    // ---- the gender mix and the gender question ----

    void genderQuestion_data()
    {
        QTest::addColumn<QString>("ownGender");
        QTest::addColumn<QString>("mix");
        QTest::addColumn<bool>("asked");
        // The question appears only when the mix leans to one side and the user's own gender is
        // still unknown; the last two rows each lack one of these conditions.
        QTest::newRow("women, gender unknown") << QString() << "more_women" << true;
        QTest::newRow("men, gender unknown") << QString() << "more_men" << true;
        QTest::newRow("balanced") << QString() << "everyone" << false;
        QTest::newRow("gender known") << "female"
                                      << "more_men" << false;
    }
    void genderQuestion()
    {
        QFETCH(QString, ownGender);
        QFETCH(QString, mix);
        QFETCH(bool, asked);
        HomeRig r;
        // Set before the sheet is built, so the sheet starts out knowing the gender or, with an
        // empty string, not knowing it.
        r.controller->setUserGender(ownGender);
        MatchPreferencesSheet sheet(r.controller.get());
        sheet.chooseGenderPreference(mix);
        QCOMPARE(sheet.asksOwnGender(), asked);
        QCOMPARE(sheet.findChild<QWidget*>(QStringLiteral("genderQuestion"))->isVisibleTo(&sheet), asked);
        QCOMPARE(MatchingPreferences::instance().getGenderPreference(), mix);
        QCOMPARE(r.controller->genderPreference(), mix);
        QCOMPARE(sheet.findChild<PreferenceCard*>(QStringLiteral("fellowMixCard"))->subtitleText()->text(),
            MatchPreferencesSheet::fellowMixSubtitle(mix));
    }

    // An answer is stored in lower case and hides the question; "Balanced" hides it and stores none.
    void answeringTheGenderQuestion()
    {
        HomeRig r;
        MatchPreferencesSheet sheet(r.controller.get());
        sheet.chooseGenderPreference(QStringLiteral("more_women"));
        sheet.chooseGenderPreference(QStringLiteral("everyone"));
        QVERIFY(!sheet.asksOwnGender());
        QCOMPARE(MatchingPreferences::instance().getUserGender(), QString());
        // Leaning to one side again brings the question back, because "everyone" stored no answer.
        sheet.chooseGenderPreference(QStringLiteral("more_women"));
        QVERIFY(sheet.asksOwnGender());
        sheet.answerGender(QStringLiteral("Other"));
        QVERIFY(!sheet.asksOwnGender());
        QCOMPARE(MatchingPreferences::instance().getUserGender(), QString("other"));
        QCOMPARE(r.controller->userGender(), QString("other"));
    }

    // ---- the intention ----

    // The text typed is saved 500 ms after the last key, even once the sheet has closed; the
    // close reports the intention as it stood then.
    void intentionOutlivesTheSheet()
    {
        SheetRig s;
        s.open();
        QTRY_VERIFY(s.sheet());
        QPlainTextEdit* field = s.sheet()->intentionField();
        QTest::keyClicks(field, QStringLiteral("deep talks"));
        // Short of the 500 ms, so the text is still waiting to be saved when the sheet closes.
        s.home.f.clock.advance(300);
        QTest::mouseClick(s.sheet()->findChild<QWidget*>(QStringLiteral("closeButton")), Qt::LeftButton);
        QTRY_COMPARE(s.top(), QString());
        const auto closed = s.saved();
        QCOMPARE(closed.size(), 1);
        // False although text was typed: the event goes by what had been saved, and at the close
        // that was nothing.
        QCOMPARE(closed.constFirst().properties.value("has_intention_text"), QVariant(false));
        QCOMPARE(MatchingPreferences::instance().getIntentionText(), QString());
        // The wait now runs out with the sheet gone. After this both the store and the controller
        // must hold the text, so the save can't depend on the sheet still existing.
        s.home.f.clock.advance(MatchPreferencesSheet::kIntentionDebounceMs);
        QCOMPARE(MatchingPreferences::instance().getIntentionText(), QString("deep talks"));
        QCOMPARE(s.controller()->intentionText(), QString("deep talks"));
    }

    // Each key restarts the wait; chips and the age range leave the typed text alone.
    void intentionDebounceAndOtherControls()
    {
        HomeRig r;
        // The keys typed below must land after this text, so the field has to open with its cursor
        // at the end.
        r.controller->setIntentionText(QStringLiteral("faith"));
        MatchPreferencesSheet sheet(r.controller.get());
        QTest::keyClicks(sheet.intentionField(), QStringLiteral(" talk"));
        r.f.clock.advance(400);
        sheet.chooseGenderPreference(QStringLiteral("more_men"));
        sheet.ageCard()->raiseMinimum();
        QTest::keyClicks(sheet.intentionField(), QStringLiteral("s"));
        // By now 800 ms have passed since the first keys but only 400 since the "s", so the old
        // text must still be stored. The 100 ms further down complete the 500.
        r.f.clock.advance(400);
        QCOMPARE(r.controller->intentionText(), QString("faith"));
        QCOMPARE(sheet.intentionField()->toPlainText(), QString("faith talks"));
        r.f.clock.advance(100);
        QCOMPARE(r.controller->intentionText(), QString("faith talks"));
    }

    // At most 150 units, cut before the character the limit falls in: what the field shows, the
    // counter counts and the store keeps is whole characters only.
    void intentionLimit_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("kept");
        // Leaves two units before the limit of 150, so that the rows below can place a character
        // of several units across it.
        const QString start(148, QLatin1Char('a'));
        QTest::newRow("typed past the limit")
            << QString() << QString(160, QLatin1Char('a')) << QString() << QString(150, QLatin1Char('a'));
        // With "b" there are 149 units and the emoji takes two, 150 and 151. Half of it can't
        // stay, so the text ends at 149.
        QTest::newRow("pasted, the limit inside an emoji")
            << QString() << QString() << start + QString::fromUtf16(u"b😀") << start + "b";
        // The family is eight units joined into one character. A cut at 150 would leave the man
        // alone, so the whole family goes and 148 units remain.
        QTest::newRow("pasted, the limit inside a family")
            << QString() << QString() << start + QString::fromUtf16(u"👨\u200D👩\u200D👧") << start;
        // A flag is two symbols of two units each. After 149 units it would end at 153, so it is
        // dropped whole, this time from text that was already stored.
        QTest::newRow("stored, the limit inside a flag")
            << start + QString::fromUtf16(u"b🇫🇮") << QString() << QString() << start + "b";
    }
    void intentionLimit()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(QString, pasted);
        QFETCH(QString, kept);
        HomeRig r;
        r.controller->setIntentionText(stored);
        MatchPreferencesSheet sheet(r.controller.get());
        // Each row fills one of the three sources; typing or inserting an empty string changes
        // nothing.
        QTest::keyClicks(sheet.intentionField(), typed);
        sheet.intentionField()->insertPlainText(pasted);
        QCOMPARE(sheet.intentionField()->toPlainText(), kept);
        // The counter goes by UTF-16 units, as the limit does, so the emoji row reads 149/150.
        QCOMPARE(sheet.findChild<StyledText*>(QStringLiteral("intentionCounter"))->text(),
            QStringLiteral("%1/150").arg(kept.size()));
        r.f.clock.advance(MatchPreferencesSheet::kIntentionDebounceMs);
        // In the stored row nothing is typed or pasted, so that row is about the field and the
        // counter only.
        if (stored.isEmpty())
            QCOMPARE(MatchingPreferences::instance().getIntentionText(), kept);
    }

    // ---- language and place ----

    // A stored "any" shows the globe and is no preference for a search.
    void storedAnyLanguage()
    {
        HomeRig r;
        r.f.server.on("POST", kJoin, FakeResponse::json(queuedStatus()));
        // Written to the store directly, so the value is there before the sheet is built and the
        // search starts.
        MatchingPreferences::instance().savePreferredLanguage(QStringLiteral("any"));
        r.passedGatesBefore();
        MatchPreferencesSheet sheet(r.controller.get());
        QCOMPARE(sheet.findChild<PreferenceCard*>(QStringLiteral("languageRow"))->subtitleText()->text(),
            QString("🌐 Any Language"));
        r.startSearch(QStringLiteral("bible_study"), true, QStringLiteral("group"));
        QVERIFY(!r.joins().constFirst().contains("preferred_language"));
    }

    // The language row leads to the picker; once it closes, chosen or not, a new sheet opens.
    void languagePickerReopensTheSheet_data()
    {
        QTest::addColumn<QString>("tapped"); // empty: back
        QTest::addColumn<QString>("language");
        QTest::newRow("Korean chosen") << "korean"
                                       << "korean";
        QTest::newRow("back") << QString() << "english";
    }
    void languagePickerReopensTheSheet()
    {
        QFETCH(QString, tapped);
        QFETCH(QString, language);
        SheetRig s;
        s.open();
        QTRY_VERIFY(s.sheet());
        s.sheet()->findChild<PreferenceCard*>(QStringLiteral("languageRow"))->setFocus();
        QTest::mouseClick(s.sheet()->findChild<PreferenceCard*>(QStringLiteral("languageRow")), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<LanguagePickerScreen*>(s.root.navigator.topRoute()->widget()));
        // Leaving for the picker closes the sheet, and that close is reported like any other.
        QCOMPARE(s.saved().size(), 1);
        auto* picker = qobject_cast<LanguagePickerScreen*>(s.root.navigator.topRoute()->widget());
        // English is what the picker marks when no language has been chosen, and what going back
        // has to leave in place.
        QCOMPARE(picker->selected(), QString("english"));
        if (tapped.isEmpty())
            QTest::mouseClick(picker->findChild<QWidget*>(QStringLiteral("backButton")), Qt::LeftButton);
        else
            picker->choose(tapped);
        // With the picker on top sheet() was null, so this waits for the sheet that opens after
        // it.
        QTRY_VERIFY(s.sheet());
        QCOMPARE(s.sheet()->language(), language);
        QCOMPARE(s.controller()->preferredLanguage(), language);
        QCOMPARE(MatchingPreferences::instance().getPreferredLanguage(), language);
        QCOMPARE(s.sheet()->findChild<PreferenceCard*>(QStringLiteral("languageRow"))->subtitleText()->text(),
            LanguageOptions::flag(language) + " " + LanguageOptions::displayName(language));
    }

    // Turning local matching on goes to the map; only a picked place turns it on. Back leaves it
    // off, and the sheet does not come back either way.
    void localMatching_data()
    {
        QTest::addColumn<bool>("picked");
        QTest::newRow("place picked") << true;
        QTest::newRow("back") << false;
    }
    void localMatching()
    {
        QFETCH(bool, picked);
        SheetRig s;
        s.open();
        QTRY_VERIFY(s.sheet());
        s.sheet()->toggleLocal();
        QTRY_VERIFY(dynamic_cast<LocationMapPicker*>(s.root.navigator.topRoute()->widget()));
        auto* map = dynamic_cast<LocationMapPicker*>(s.root.navigator.topRoute()->widget());
        // With no pin stored the map starts at 10 miles and without a latitude.
        QCOMPARE(map->initialRadiusMiles, 10.0);
        QVERIFY(!map->initialLatitude);
        // Opening the map is not enough: the mode stays off until a place comes back.
        QVERIFY(!s.controller()->isLocalMode());
        // Stands for confirming a place on the map: latitude, longitude, name and radius in miles.
        // Without this call the pop below is a plain back.
        if (picked)
            map->onResult(51.5, -0.12, QStringLiteral("Camden, London"), 12.6);
        s.root.navigator.pop();
        QTRY_COMPARE(s.root.top(), QString("home"));
        QCOMPARE(s.controller()->isLocalMode(), picked);
        const std::optional<MatchingPreferences::LocalPin> pin = MatchingPreferences::instance().getLocalPin();
        QCOMPARE(pin.has_value(), picked);
        // Without a pick there is no pin, and pin-> below would read an empty optional.
        if (!picked)
            return;
        QCOMPARE(pin->name, QString("Camden, London"));
        // Stored unrounded; only the row in the sheet turns 12.6 into 13.
        QCOMPARE(MatchingPreferences::instance().getLocalRadiusMiles(), 12.6);
        // Opened again, the sheet shows the pin with the radius rounded.
        s.open();
        QTRY_VERIFY(s.sheet());
        QWidget* pinRow = s.sheet()->findChild<QWidget*>(QStringLiteral("pinRow"));
        QVERIFY(pinRow->isVisibleTo(s.sheet()));
        QCOMPARE(static_cast<PreferenceCard*>(pinRow)->titleText()->text(), QString("Camden, London  13 mi"));
        // Off again: the tab stops matching locally, the pin stays stored.
        s.sheet()->toggleLocal();
        QVERIFY(!s.controller()->isLocalMode());
        QVERIFY(!pinRow->isVisibleTo(s.sheet()));
        // Switching off hides the row but keeps the place, so the mode and the pin have to be
        // checked apart.
        QVERIFY(MatchingPreferences::instance().getLocalPin());
    }

    // Every close reports the filters as the tab holds them.
    void closingReportsTheFilters()
    {
        SheetRig s;
        s.open();
        QTRY_VERIFY(s.sheet());
        s.sheet()->chooseGenderPreference(QStringLiteral("more_men"));
        // One step up from the default 18, which the event must report as 19.
        s.sheet()->ageCard()->raiseMinimum();
        ConnectSheetFrame::close(s.sheet());
        QTRY_COMPARE(s.top(), QString());
        const auto events = s.saved();
        QCOMPARE(events.size(), 1);
        const QVariantMap p = events.constFirst().properties;
        QCOMPARE(p.value("gender_preference"), QVariant("more_men"));
        QCOMPARE(p.value("age_min"), QVariant(19));
        // Unlike a join request, the event carries the ages even at their default, so 65 is
        // expected here.
        QCOMPARE(p.value("age_max"), QVariant(65));
        QCOMPARE(p.value("language"), QVariant("english"));
        QCOMPARE(p.value("local_mode"), QVariant(false));
        QCOMPARE(p.value("has_intention_text"), QVariant(false));
    }
};

TALVIO_TEST_MAIN(TestMatchPreferences)
#include "tst_match_preferences.moc"
