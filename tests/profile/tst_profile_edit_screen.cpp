/*
 * Drives the real profile editor through its widgets and its controller, and checks what a person
 * would see. init() puts a fresh navigator inside a messenger for each test, open() pushes the
 * editor and waits for it to load, and the tests then type, tap, drag or start one of the editor's
 * tasks. Saved preferences, server answers and the image picker are set before open(), so that the
 * editor meets them from its start. Time comes from the fixture's clock, which stands in for
 * waiting in the auto-save and snack bar checks. Requests go to the fixture's own server, or to a
 * FakeBackend once signInTo() has redirected the app.
 */
#include "app/config/env_config.h"
#include "app/core/design/styled_text.h"
#include "app/core/navigation/scaffold_messenger.h"
#include "app/features/account/username_change_screen.h"
#include "app/features/auth/terms_and_privacy.h"
#include "app/features/profile/profile_edit_screen.h"
#include "app/features/profile/profile_edit_views.h"
#include "app/platform/image_picker_plugin.h"
#include "app/platform/plugin_registry.h"
#include "app/utils/preferences.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"
#include "packages/design_system/foundation/filled_button.h"
#include "packages/design_system/foundation/material_icons.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/fake_image_picker.h"
#include "tests/support/root_navigator.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_registration.h"
#include "tests/support/widget_test_helpers.h"
#include "tools/fake-backend/account_area.h"
#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/fake_backend.h"
#include "tools/fake-backend/profile_image_area.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace {

// Gives an empty string both when the named text is missing and when it is hidden, so comparing
// with "" checks that nothing shows. Visibility is judged relative to root, which need not be on
// the screen itself.
QString shownText(QWidget* root, const char* name)
{
    auto* text = root->findChild<StyledText*>(QString::fromLatin1(name));
    return text && text->isVisibleTo(root) ? text->text() : QString();
}

// The named text of a chip, led by "lock " when a lock icon shows before it in the chip.
QString chipText(QWidget* root, const char* name)
{
    const QString text = shownText(root, name);
    // Leaving here also protects the lookup below: a text that is not empty proves that the named
    // widget exists, so its parent can be asked for without a null check.
    if (text.isEmpty())
        return text;
    // The chip is taken to be the direct parent of the text. If the text were wrapped in another
    // widget, the icon would no longer be found from here.
    auto* chip = root->findChild<StyledText*>(QString::fromLatin1(name))->parentWidget();
    auto* icon = chip->findChild<MaterialIconView*>();
    const bool locked = icon && icon->isVisibleTo(root) && icon->icon() == MaterialIcon::lock_outline;
    return (locked ? QStringLiteral("lock ") : QString()) + text;
}

// Relative luminance as WCAG defines it, from 0 for black to 1 for white; alpha is ignored. Each
// channel is made linear before it is weighted, so a middle grey of 0.5 gives about 0.21 and not
// 0.5.
double luminance(const QColor& colour)
{
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

// The contrast of two opaque colours, 1 (none) to 21 (black on white).
double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. The 0.05
    // keeps the divisor above zero: white and black give 1.05 / 0.05 = 21, two equal colours give
    // 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The button as it shows on the screen, over what lies behind it.
QImage onScreen(QWidget* screen, QWidget* widget)
{
    // Grabs the area from the screen and not from the widget, because a see-through fill gets its
    // final colour only from what is painted behind it.
    return screen->grab(QRect(widget->mapTo(screen, QPoint(0, 0)), widget->size())).toImage();
}

} // namespace

// What the profile editor shows: the handle lock, the completeness card, the counter, the status
// line and the bio sheets.
class TestProfileEditScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<ApiTestFixture> m_f;
    std::unique_ptr<ScaffoldMessenger> m_messenger;
    std::unique_ptr<RootNavigator> m_root;

    // Pushes a new editor and returns once its controller has finished loading. The navigator
    // looks after the editor from then on, so the pointer must not be used after a pop. Tests call
    // this a second time to check what a reopened editor shows.
    ProfileEditScreen* open()
    {
        auto* screen = new ProfileEditScreen;
        m_root->navigator.push(screen);
        m_messenger->show();
        WidgetTest::waitFor([screen] { return !screen->controller().loading(); });
        return screen;
    }

    // The message of the current snack bar, or an empty string when there is none, which lets a
    // test wait for the bar to go.
    QString snackBarText() const
    {
        QWidget* bar = m_messenger->currentSnackBar();
        auto* label = bar ? bar->findChild<QLabel*>() : nullptr;
        return label ? label->text() : QString();
    }

    // Makes backend the service the app talks to, with email signed in to a new account there.
    void signInTo(FakeBackend& backend, const QString& email)
    {
        // The backend listens before its address is read, and the account exists before a token is
        // asked for it. The address override outlives this call and is taken back in cleanup().
        backend.listen();
        EnvConfig::setApiBaseUrlOverride(backend.baseUrl().toString());
        backend.area<CognitoArea>().addAccount(email, QStringLiteral("Secret123!"));
        m_f->auth->signIn(backend.area<CognitoArea>().signInIdToken(email));
    }

    // The widget of the top route if that route is a popup, otherwise null. Null therefore means
    // that no sheet lies over the page, which the tests use to check that one has closed.
    QWidget* topPopup() const
    {
        const NavigatorRoute* route = m_root->navigator.topRoute();
        return route && route->kind() == NavigatorRoute::Kind::Popup ? route->widget() : nullptr;
    }

private slots:
    void init()
    {
        m_f = std::make_unique<ApiTestFixture>();
        m_messenger = std::make_unique<ScaffoldMessenger>();
        m_root = std::make_unique<RootNavigator>();
        // The messenger hosts the navigator, so snack bars are looked up on the messenger while
        // pages and sheets are looked up on the navigator.
        m_messenger->setChild(&m_root->navigator);
        m_messenger->resize(400, 700);
        // With this name and handle saved and no bio, the completeness test starts at 50%;
        // changing what is saved here can shift its percentages.
        Preferences::instance().saveName(QStringLiteral("Anna Berg"));
        Preferences::instance().setString(
            QString::fromLatin1(UsernameChangeScreen::kUserHandleKey), QStringLiteral("anna.b"));
    }
    void cleanup()
    {
        // Runs after every test, also those that never set an override. A FakeBackend is local to
        // its test and already gone by now, so its address must not reach the next one.
        EnvConfig::setApiBaseUrlOverride(QString());
        // The reverse of the order in init(): the navigator belongs to m_root and is shown by the
        // messenger, so it goes while its host still exists, and the fixture with the clock and
        // the server goes last.
        m_root.reset();
        m_messenger.reset();
        m_f.reset();
    }

    // A locked handle row ends in a lock chip with the days left; the e-mail row always does, with
    // "Locked".
    void lockedHandleRow_data()
    {
        QTest::addColumn<int>("daysAgo");
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QString>("line");
        // The lock lasts 14 days: 14 - 3 leaves 11 and 14 - 13 leaves 1, which also checks the
        // singular "day". At 14 days nothing is left, and the empty strings say that neither chip
        // nor line shows.
        QTest::newRow("3 days") << 3 << "lock 11d"
                                << "Username can be changed in 11 days";
        QTest::newRow("13 days") << 13 << "lock 1d"
                                 << "Username can be changed in 1 day";
        QTest::newRow("14 days") << 14 << ""
                                 << "";
    }
    void lockedHandleRow()
    {
        QFETCH(int, daysAgo);
        // The date is counted back from the fixture's clock and not from the real one, so the days
        // left do not depend on when the test runs.
        Preferences::instance().setString(QString::fromLatin1(UsernameChangeScreen::kLastUsernameChangeDateKey),
            m_f->clock.now().toUTC().addDays(-daysAgo).toString(Qt::ISODate));
        Preferences::instance().saveEmail(QStringLiteral("anna@talvio.app"));
        ProfileEditScreen* screen = open();
        QCOMPARE(shownText(screen, "usernameText"), QStringLiteral("@anna.b"));
        QTEST(chipText(screen, "usernameLockChip"), "chip");
        QTEST(shownText(screen, "usernameLockLine"), "line");
        QCOMPARE(shownText(screen, "emailText"), QStringLiteral("anna@talvio.app"));
        QCOMPARE(chipText(screen, "emailLockChip"), QStringLiteral("lock Locked"));
    }

    // The bio button runs a magenta gradient; while its request runs it is plain, says "Writing
    // your bio..." beside a small spinner that can be read by day and by night, and takes no tap.
    void bioButtonWhileASuggestionRuns_data()
    {
        QTest::addColumn<int>("hour");
        // One hour from each palette, as the label and spinner must stand out from the fill in
        // both.
        QTest::newRow("by day") << 12;
        QTest::newRow("by night") << 21;
    }
    void bioButtonWhileASuggestionRuns()
    {
        QFETCH(int, hour);
        // The hour is set before the editor is built, so that it is painted in the palette under
        // test from the start.
        m_f->clock.setNow(QDateTime(QDate(2026, 1, 15), QTime(hour, 0)));
        m_f->auth->signIn(FakeAuthClient::idTokenExpiringIn(3600));
        // The answer holds no options, so once it is released no sheet is expected and the button
        // can be checked straight away.
        m_f->server.on("POST", "/user/generateBio", FakeResponse::json({ { "options", Json::array() } }));
        // Tall enough to show the bio card without scrolling.
        m_messenger->resize(400, 1300);
        ProfileEditScreen* screen = open();
        m_f->clock.advance(1000);
        auto* button = screen->findChild<FilledButton*>(QStringLiteral("bioButton"));
        // The colour 8 pixels in from the left or right end at half height, clear of the rounded
        // corners and the label. Each call grabs the screen anew, so the same lambda serves the
        // idle and the running state.
        const auto edge = [&](bool right) {
            const QImage face = onScreen(screen, button);
            return face.pixelColor(right ? face.width() - 8 : 8, face.height() / 2);
        };
        QCOMPARE(button->shownLabel(), QStringLiteral("Have Talvio write your bio"));
        QVERIFY(button->isEnabled());
        // Two ends that differ by more than 1.3 show that a gradient is painted; a plain fill
        // would give about 1.
        QVERIFY(contrast(edge(false), edge(true)) > 1.3);

        // The server must hold its answers before the request starts. Otherwise the reply could
        // arrive before the running state has been looked at.
        m_f->server.hold();
        auto running = TaskTest::start(screen->generateBio());
        // Waits until the request has reached the server, so the checks below see the button in
        // the middle of its work.
        QVERIFY(WidgetTest::waitFor([this] { return m_f->server.heldRequestCount() == 1; }));
        QCOMPARE(button->shownLabel(), QStringLiteral("Writing your bio..."));
        QVERIFY(!button->isEnabled());
        QVERIFY(button->loader()->isVisible());
        QVERIFY(button->loader()->width() <= 16);
        // Plain: at most the glow behind a see-through fill tells its two ends apart.
        QVERIFY(contrast(edge(false), edge(true)) < 1.05);
        // Its label stands out from the plain fill: some pixel of it has a contrast of 3 or more.
        const QImage face = onScreen(screen, button);
        const QColor fill = face.pixelColor(8, face.height() / 2);
        // Starts from 1, the lowest contrast there is, and keeps the highest found in the middle
        // third of the button. On a face 300 pixels wide that is x from 100 to 199, where the
        // label is drawn. One strong pixel is enough, since smoothed edges of letters are always
        // weaker.
        double best = 1.0;
        for (int y = 0; y < face.height(); ++y) {
            for (int x = face.width() / 3; x < face.width() * 2 / 3; ++x)
                best = std::max(best, contrast(face.pixelColor(x, y), fill));
        }
        QVERIFY2(best >= 3.0, qPrintable(QString::number(best)));

        // Only now may the task end; calling finish() while the server still holds the answer
        // would leave it waiting.
        m_f->server.release();
        running.finish();
        QCOMPARE(button->shownLabel(), QStringLiteral("Have Talvio write your bio"));
        QVERIFY(button->isEnabled());
    }

    void completenessAndCounterFollowTheTyping()
    {
        ProfileEditScreen* screen = open();
        // The test begins without a bio; filling it in below lifts the figure by 25 points to 75%.
        QCOMPARE(screen->completenessLine(), QStringLiteral("50% complete - Add more details"));
        auto* bio = screen->findChild<QPlainTextEdit*>(QStringLiteral("bioField"));
        bio->setPlainText(QString(136, QLatin1Char('a')));
        QCOMPARE(screen->completenessTitle(), QStringLiteral("Complete Your Profile"));
        QCOMPARE(screen->completenessLine(), QStringLiteral("75% complete - Add more details"));
        QCOMPARE(shownText(screen, "bioCounter"), QStringLiteral("136/150"));
        // Real key presses, because the limit has to stop typing too: 136 + 20 would be 156, so
        // only the first 14 letters fit and the field ends at 150.
        QTest::keyClicks(bio, QString(20, QLatin1Char('b')));
        QCOMPARE(bio->toPlainText().size(), 150);
        // Right after typing the status line still shows its usual sentence; the save starts only
        // when the auto-save delay has passed.
        QCOMPARE(screen->statusText(), QStringLiteral("Your profile helps others connect with you"));
        // Moves the clock by exactly the auto-save delay. This test signs nobody in and sets up no
        // answer for a save, so the status ends as saved on the device only.
        m_f->clock.advance(ProfileEditController::kAutoSaveDelayMs);
        QVERIFY(WidgetTest::waitFor([screen] { return screen->statusText() == "Saved locally (offline)"; }));
    }

    // Text pasted past 150 is cut before the character the limit falls in: the field, the
    // counter, the save and the editor opened again hold whole characters only.
    void bioCutKeepsWholeCharacters_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("kept");
        // The limit counts UTF-16 units, as QString does. With 147 letters in front, three units
        // are left, and each row places a character of several units across that edge.
        const QString start(147, QLatin1Char('a'));
        // 147 + 2 letters + 2 units for the emoji make 151, and the limit falls between its two
        // surrogates. The whole emoji goes and 149 units stay.
        QTest::newRow("inside an emoji") << start + QString::fromUtf16(u"bc😀") << start + "bc";
        // The family is four emoji of two units joined by three joiners, 11 units that show as one
        // character. It does not fit into the three left, so none of its members may stay behind.
        QTest::newRow("inside a family") << start + QString::fromUtf16(u"👨\u200D👩\u200D👧\u200D👦") << start;
        // A flag is two regional letters of two units each. Here the limit falls exactly between
        // them, at 147 + 1 + 2 = 150, and a cut there would leave half a flag although no
        // surrogate pair is broken.
        QTest::newRow("inside a flag") << start + QString::fromUtf16(u"b🇫🇮") << start + "b";
        // The letter e is unit 150 and its accent unit 151. Keeping the e alone would change the
        // character, so both go and 149 units stay.
        QTest::newRow("before a combining accent") << start + QString::fromUtf16(u"bce\u0301") << start + "bc";
    }
    void bioCutKeepsWholeCharacters()
    {
        QFETCH(QString, pasted);
        QFETCH(QString, kept);
        FakeBackend backend;
        signInTo(backend, QStringLiteral("bio.editor@talvio.app"));
        ProfileEditScreen* screen = open();
        auto* bio = screen->findChild<QPlainTextEdit*>(QStringLiteral("bioField"));
        // Inserts at the cursor in one step, as a paste does, and does not replace the whole
        // document as setPlainText() would.
        bio->insertPlainText(pasted);
        QCOMPARE(bio->toPlainText(), kept);
        // The cut must leave the cursor at the end of the kept text, so that typing goes on from
        // there.
        QCOMPARE(bio->textCursor().position(), kept.size());
        QCOMPARE(shownText(screen, "bioCounter"), QString::number(kept.size()) + QStringLiteral("/150"));
        m_f->clock.advance(ProfileEditController::kAutoSaveDelayMs);
        QVERIFY(WidgetTest::waitFor([screen] { return screen->statusText() == "All changes saved"; }));
        const QList<RecordedRequest> saves = backend.server().requestsTo("/updateUserInfo", "PATCH");
        // Exactly one save: cutting the text changes the field a second time, but that must not
        // send a second request.
        QCOMPARE(saves.size(), 1);
        QCOMPARE(QString::fromStdString(saves.constFirst().json().value("bio", std::string())), kept);
        // Closes the first editor, so the text checked below comes from what was saved and not
        // from the field just edited.
        m_root->navigator.pop();
        ProfileEditScreen* again = open();
        QCOMPARE(again->findChild<QPlainTextEdit*>(QStringLiteral("bioField"))->toPlainText(), kept);
    }

    void notEnoughDataSheetSaysHowManyCalls()
    {
        m_f->auth->signIn(FakeAuthClient::idTokenExpiringIn(3600));
        // A refusal inside an ordinary answer, told by its error code. The sheet's sentence is
        // worked out from the two counts: 3 required less 2 completed leaves "1 more video call",
        // in the singular.
        m_f->server.on("POST", "/user/generateBio",
            FakeResponse::json({ { "success", false }, { "error", "not_enough_data" }, { "sessions_completed", 2 },
                { "sessions_required", 3 } }));
        ProfileEditScreen* screen = open();
        // Started and not waited for, because the task stays open until the sheet is closed;
        // waiting here would never reach the tap on "Got it".
        auto running = TaskTest::start(screen->generateBio());
        QVERIFY(WidgetTest::waitFor([this] { return topPopup() != nullptr; }));
        QCOMPARE(topPopup()->objectName(), QStringLiteral("notEnoughDataSheet"));
        QVERIFY(WidgetTest::findByText(topPopup(), QStringLiteral("A few more conversations")));
        QVERIFY(WidgetTest::findByText(topPopup(),
            QStringLiteral("Complete 1 more video call so we can get to know you better! We need at least 3 "
                           "conversations to write a bio that truly reflects who you are.")));
        WidgetTest::click(WidgetTest::findByText(topPopup(), QStringLiteral("Got it")));
        running.finish();
        QVERIFY(!topPopup());
    }

    // Each bio sheet closes on a tap outside it or a downward drag, without acting: the bio stays
    // and no further sheet opens.
    void bioSheetsCloseWithoutAction_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<bool>("drag");
        QTest::newRow("options: tap outside") << "bioOptionsSheet" << false;
        QTest::newRow("options: dragged down") << "bioOptionsSheet" << true;
        QTest::newRow("comparison: dragged down") << "bioDiffSheet" << true;
        QTest::newRow("not enough data: dragged down") << "notEnoughDataSheet" << true;
    }
    void bioSheetsCloseWithoutAction()
    {
        QFETCH(QString, sheet);
        QFETCH(bool, drag);
        // Saved before the editor opens, so that its controller loads "Old" and the last check can
        // tell whether a closed sheet has changed it.
        Preferences::instance().setString(
            QString::fromLatin1(ProfileEditController::kUserBioKey), QStringLiteral("Old"));
        ProfileEditScreen* screen = open();
        // Opens the sheet directly, without a request. Each call returns a task that ends when its
        // sheet closes, and this is what the test waits for after the gesture.
        auto running = TaskTest::start(sheet == QLatin1String("bioOptionsSheet")
                ? screen->showBioOptionsSheet({ QStringLiteral("First"), QStringLiteral("Second") })
                : sheet == QLatin1String("bioDiffSheet") ? screen->showBioDiffSheet(QStringLiteral("Old"), "New")
                                                         : screen->showNotEnoughDataSheet(2));
        QWidget* shown = topPopup();
        QVERIFY(shown);
        QCOMPARE(shown->objectName(), sheet);
        // The sheet is the top route as soon as the call has started, but it may not be on the
        // screen yet, and the mouse events below are meant for a visible widget.
        QVERIFY(WidgetTest::waitFor([shown] { return shown->isVisible(); }));
        if (drag) {
            // Presses near the top edge of the sheet and pulls down from y = 12 to y = 120, 108
            // pixels in two moves, before letting go.
            QTest::mousePress(shown, Qt::LeftButton, {}, QPoint(100, 12));
            QTest::mouseMove(shown, QPoint(100, 60));
            QTest::mouseMove(shown, QPoint(100, 120));
            QTest::mouseRelease(shown, Qt::LeftButton, {}, QPoint(100, 120));
        } else {
            // The sheet's parent fills the space around it, so a click near the parent's top left
            // corner lands outside the sheet.
            QTest::mouseClick(shown->parentWidget(), Qt::LeftButton, {}, QPoint(10, 10));
        }
        QVERIFY(WidgetTest::waitFor([&] { return running.done(); }));
        // Null also rules out a follow-up sheet, which would now be the top route.
        QVERIFY(!topPopup());
        QCOMPARE(screen->controller().bio(), QStringLiteral("Old"));
    }

    // The options sheet numbers its cards from 1, each number in a small circle.
    void optionNumbersInCircles()
    {
        ProfileEditScreen* screen = open();
        auto running
            = TaskTest::start(screen->showBioOptionsSheet({ QStringLiteral("First"), QStringLiteral("Second") }));
        QVERIFY(topPopup());
        const QList<QWidget*> numbers = topPopup()->findChildren<QWidget*>(QStringLiteral("bioOptionNumber"));
        QCOMPARE(numbers.size(), 2);
        // Ties the first number to the first card, so that two circles inside one card would not
        // pass.
        QVERIFY(topPopup()->findChild<QWidget*>(QStringLiteral("bioOption1"))->isAncestorOf(numbers[0]));
        for (QWidget* number : numbers) {
            // Painted alone on a transparent image, without the window background, so alpha tells
            // what the number itself covers. Render flags that included the background could fill
            // the corners.
            QImage disc(number->size(), QImage::Format_ARGB32_Premultiplied);
            disc.fill(Qt::transparent);
            number->render(&disc, {}, {}, QWidget::DrawChildren);
            QCOMPARE(disc.width(), disc.height());
            QVERIFY(disc.width() <= 28);
            // Round: the corners stay clear, the rim inside the circle is filled.
            QCOMPARE(qAlpha(disc.pixel(1, 1)), 0);
            // For a circle 28 wide the centre is at 14: the corner pixel (1, 1) lies about 17.7
            // away and so outside the radius, while this one at the left and the next at the top
            // lie about 10.5 away and so inside.
            QVERIFY(qAlpha(disc.pixel(3, disc.height() / 2)) > 0);
            QVERIFY(qAlpha(disc.pixel(disc.width() / 2, 3)) > 0);
        }
        // Escape closes the sheet, which lets the task end; finish() would otherwise wait for a
        // choice.
        QTest::keyClick(topPopup(), Qt::Key_Escape);
        running.finish();
    }

    void comparisonSheetReplacesTheBio_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("replaced");
        // Only Cancel keeps the old bio. Edit takes the suggestion over just as Accept does.
        QTest::newRow("Cancel") << "cancelButton" << false;
        QTest::newRow("Edit") << "editButton" << true;
        QTest::newRow("Accept") << "acceptButton" << true;
    }
    void comparisonSheetReplacesTheBio()
    {
        QFETCH(QString, button);
        QFETCH(bool, replaced);
        Preferences::instance().setString(
            QString::fromLatin1(ProfileEditController::kUserBioKey), QStringLiteral("Old"));
        ProfileEditScreen* screen = open();
        // Longer than the limit of 150 on purpose. A suggestion is taken over whole, unlike pasted
        // text, which is why the counter is expected to read "160/150".
        const QString suggestion(160, QLatin1Char('n'));
        auto running = TaskTest::start(screen->showBioDiffSheet(QStringLiteral("Old"), suggestion));
        QVERIFY(topPopup());
        QVERIFY(WidgetTest::findByText(topPopup(), QStringLiteral("Current")));
        WidgetTest::click(topPopup()->findChild<QAbstractButton*>(button));
        running.finish();
        QCOMPARE(screen->controller().bio(), replaced ? suggestion : QStringLiteral("Old"));
        if (replaced)
            QCOMPARE(shownText(screen, "bioCounter"), QStringLiteral("160/150"));
    }

    // A large picture from the library is scaled to 800 points, uploaded to the fake backend's
    // storage and becomes the photo; without an upload address it goes inline and is kept here,
    // shown from its file now and when the editor opens again; a session that cannot be renewed
    // leads to the terms.
    void choosingAPhoto_data()
    {
        QTest::addColumn<bool>("sessionLost");
        QTest::addColumn<bool>("noUploadAddress");
        // The two flags are never both set, as each one leads to its own ending in the test.
        QTest::newRow("uploaded") << false << false;
        QTest::newRow("no upload address: kept here") << false << true;
        QTest::newRow("session lost") << true << false;
    }
    void choosingAPhoto()
    {
        QFETCH(bool, sessionLost);
        QFETCH(bool, noUploadAddress);
        FakeBackend backend;
        const QString email = QStringLiteral("photo.editor@talvio.app");
        signInTo(backend, email);
        if (sessionLost) {
            // Signs out while the upload address is being asked for and then answers 401, so the
            // app finds its token refused with no session left to renew it from.
            backend.server().on("POST", "/getProfileImageUploadUrl", [this](const RecordedRequest&) {
                m_f->auth->signOutLocally();
                return FakeResponse::json({ { "error", "expired" } }, 401);
            });
        }
        if (noUploadAddress)
            backend.area<ProfileImageArea>().refuseUploadUrls(60'000);
        QTemporaryDir dir;
        // Twice the target size, so the longer side goes from 1600 to 800 and the shorter from
        // 1200 to 600. The 800 x 600 expected below also shows that the proportions are kept.
        QImage big(1600, 1200, QImage::Format_RGB32);
        big.fill(Qt::darkMagenta);
        const QString file = dir.filePath(QStringLiteral("big.png"));
        QVERIFY(big.save(file));
        auto picker = std::make_unique<FakeImagePicker>();
        // The file is set before the picker moves into the registry, as the local pointer is empty
        // afterwards.
        picker->file = file;
        PluginRegistry::instance().registerPlugin(std::move(picker));

        ProfileEditScreen* screen = open();
        // Becomes null when the editor is deleted, which a plain pointer could not show. In the
        // lost session the editor is gone after the task, so that branch looks at this pointer and
        // never at screen.
        QPointer<ProfileEditScreen> alive(screen);
        TaskTest::waitForTask(screen->choosePhoto());

        if (sessionLost) {
            auto* terms = dynamic_cast<TermsAndPrivacy*>(m_root->navigator.currentScreen());
            QVERIFY(terms);
            QVERIFY(terms->isFirstTime);
            QVERIFY(!alive);
            return;
        }
        if (noUploadAddress) {
            const QString userId = backend.area<CognitoArea>().accountState(email)->userId;
            // The address carries the account's id and not a path, so it names the same picture
            // when the editor opens again.
            QCOMPARE(screen->controller().imageAddress(), "local://profile_" + userId + ".jpg");
            QVERIFY(!screen->controller().uploading());
            QCOMPARE(screen->avatarPicture().size(), QSize(800, 600));
            QCOMPARE(snackBarText(), QStringLiteral("Photo uploaded successfully!"));
            // Opened again: the address kept, the picture shown from its file.
            m_root->navigator.pop();
            ProfileEditScreen* again = open();
            QCOMPARE(again->controller().imageAddress(), "local://profile_" + userId + ".jpg");
            // Loading ends before the picture has to be there, so the picture is waited for
            // separately from open().
            QVERIFY(WidgetTest::waitFor([again] { return !again->avatarPicture().isNull(); }));
            QCOMPARE(again->avatarPicture().size(), QSize(800, 600));
            return;
        }
        QVERIFY(screen->controller().imageAddress().startsWith(backend.baseUrl().toString()));
        QVERIFY(!screen->controller().uploading());
        // The photo's address and the upload share one path, so the upload is found by the path of
        // the address now shown.
        const RecordedRequest put
            = backend.server().requestsTo(QUrl(screen->controller().imageAddress()).path(), "PUT").constFirst();
        QCOMPARE(put.header("Content-Type"), QByteArray("image/jpeg"));
        // Decodes the bytes that were sent, which proves that the scaled picture was uploaded and
        // not the original file.
        QCOMPARE(QImage::fromData(put.body).size(), QSize(800, 600));
    }

    // Each outcome the editor reports in a snack bar, shown for its own time on the clock. A
    // picked file the picker refuses (no picture, or one too large to open) is reported in red
    // with the picker's sentence, and nothing is uploaded.
    void snackBarsTellTheOutcome_data()
    {
        QTest::addColumn<bool>("bio");
        QTest::addColumn<QString>("picked");
        QTest::addColumn<QStringList>("refusedRoutes");
        QTest::addColumn<QString>("snack");
        QTest::addColumn<int>("durationMs");
        // The last column is how long the bar stays on the clock, in milliseconds: 4000 for a
        // failed bio, 2000 for a success and 3000 for a failed photo.
        QTest::newRow("bio request fails") << true << "small.png" << QStringList { "POST /user/generateBio" }
                                           << "Could not generate bio. Please try again." << 4000;
        QTest::newRow("photo uploaded") << false << "small.png" << QStringList() << "Photo uploaded successfully!"
                                        << 2000;
        // A refused upload address alone is no failure, since the picture then goes inline with
        // PUT /updateUserInfo. The next row refuses that as well, and only then is an error shown.
        QTest::newRow("upload address refused: inline")
            << false << "small.png" << QStringList { "POST /getProfileImageUploadUrl" }
            << "Photo uploaded successfully!" << 2000;
        QTest::newRow("upload address and inline upload refused")
            << false << "small.png" << QStringList { "POST /getProfileImageUploadUrl", "PUT /updateUserInfo" }
            << "Failed to upload photo: Exception: Upload failed" << 3000;
        QTest::newRow("picked file is no picture")
            << false << "notes.png" << QStringList()
            << "Failed to upload photo: The file chosen is not a picture that can be opened." << 3000;
        QTest::newRow("picked picture too large to open")
            << false << "claim.jpg" << QStringList() << "Failed to upload photo: The picture is too large to open."
            << 3000;
    }
    void snackBarsTellTheOutcome()
    {
        QFETCH(bool, bio);
        QFETCH(QString, picked);
        QFETCH(QStringList, refusedRoutes);
        QFETCH(QString, snack);
        QFETCH(int, durationMs);
        FakeBackend backend;
        signInTo(backend, QStringLiteral("snack.editor@talvio.app"));
        // Each route is written as method and path with a space between: "POST /user/generateBio"
        // becomes "POST" and "/user/generateBio", and answers with status 500.
        for (const QString& route : refusedRoutes)
            backend.server().on(route.section(' ', 0, 0).toLatin1(), route.section(' ', 1),
                FakeResponse::json({ { "error", "refused" } }, 500));
        QTemporaryDir dir;
        const QString file = dir.filePath(picked);
        // A picture's name on plain text, so the refusal has to come from the contents and not
        // from the extension.
        if (picked == QLatin1String("notes.png")) {
            QFile notes(file);
            QVERIFY(notes.open(QIODevice::WriteOnly));
            notes.write("Shopping: bread, milk, apples.\n");
        } else if (picked == QLatin1String("claim.jpg")) {
            // A small JPEG whose frame header claims 65500 x 65500 pixels.
            QImage picture(16, 16, QImage::Format_RGB32);
            picture.fill(Qt::darkCyan);
            QByteArray jpeg;
            QBuffer buffer(&jpeg);
            buffer.open(QIODevice::WriteOnly);
            QVERIFY(picture.save(&buffer, "JPEG"));
            // FF C0 marks the frame header of a baseline JPEG. After the marker come two bytes of
            // length and one of precision, so the height starts at offset 5 and the width at
            // offset 7, both with the high byte first.
            const qsizetype frame = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
            QVERIFY(frame > 0);
            // The file stays small, but opening it at this size would take 65500 x 65500 x 4
            // bytes, about 17 GB. The size therefore has to be refused from the header, before any
            // pixels are decoded.
            qToBigEndian(quint16(65500), jpeg.data() + frame + 5);
            qToBigEndian(quint16(65500), jpeg.data() + frame + 7);
            QFile claim(file);
            QVERIFY(claim.open(QIODevice::WriteOnly));
            claim.write(jpeg);
        } else {
            QImage picture(64, 64, QImage::Format_RGB32);
            picture.fill(Qt::darkCyan);
            QVERIFY(picture.save(file));
        }
        auto picker = std::make_unique<FakeImagePicker>();
        picker->file = file;
        PluginRegistry::instance().registerPlugin(std::move(picker));

        ProfileEditScreen* screen = open();
        TaskTest::waitForTask(bio ? screen->generateBio() : screen->choosePhoto());
        QCOMPARE(snackBarText(), snack);
        if (snack.startsWith(QLatin1String("Failed"))) {
            // In red, over its top margin.
            QWidget* bar = m_messenger->currentSnackBar();
            // Sampled 4 pixels below the top edge in the middle, above the text, so that no letter
            // is hit.
            QCOMPARE(bar->grab().toImage().pixelColor(bar->width() / 2, 4), QColor::fromRgba(0xFFEF4444));
        }
        // Both refused files must leave no trace: no upload running, no picture selected and not
        // even a request for an upload address.
        if (picked != QLatin1String("small.png")) {
            QVERIFY(!screen->controller().uploading());
            QVERIFY(screen->controller().selectedImagePath().isEmpty());
            QVERIFY(backend.server().requestsTo(QStringLiteral("/getProfileImageUploadUrl"), "POST").isEmpty());
        }
        // The clock has not moved since the bar appeared, so its whole time is still ahead. For
        // 2000 the bar must still show at 1999 and be gone after the last millisecond.
        m_f->clock.advance(durationMs - 1);
        QCOMPARE(snackBarText(), snack);
        m_f->clock.advance(1);
        QVERIFY(WidgetTest::waitFor([this] { return snackBarText().isEmpty(); }));
    }
};

// The include that follows brings in the meta-object code for the Q_OBJECT class above, which is
// declared in a source file and not in a header.
TALVIO_TEST_MAIN(TestProfileEditScreen)
#include "tst_profile_edit_screen.moc"
