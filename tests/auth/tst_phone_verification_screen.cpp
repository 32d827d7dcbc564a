/*
 * Drives the phone verification screen with key presses and clicks inside a small navigator, and
 * checks the text, step, requests, preferences and events that result. The answers come either
 * from a fake backend that keeps accounts and issues codes, or from a plain test server where a
 * test registers fixed replies. Screen tests call open() first, then register the replies they
 * need, then type a number and send it to reach the code step. Time for the resend countdown comes
 * from the fixture's virtual clock, while network replies are awaited in real time. The tables at
 * the end of several tests hold input and expected outcome row by row.
 */
#include "app/config/env_config.h"
#include "app/core/design/styled_text.h"
#include "app/core/navigation/app_navigator.h"
#include "app/core/navigation/navigator.h"
#include "app/features/auth/phone_verification_screen.h"
#include "app/utils/app_module.h"
#include "app/utils/phone_number_engine.h"
#include "app/utils/phone_number_parser.h"
#include "app/utils/preferences.h"
#include "app/widgets/code_box_row.h"
#include "app/widgets/phone_number_input.h"
#include "packages/design_system/foundation/filled_button.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/log_capture.h"
#include "tests/support/widget_test_helpers.h"
#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/verification_area.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

namespace {

const QString kPhoneVerificationScreenEmail = QStringLiteral("phone@talvio.app");

} // namespace

// Q_OBJECT in a .cpp file means the generated .moc has to be included at the end, or the class
// will not link. The members are rebuilt for every test row, so rows do not depend on each other.
class TestPhoneVerificationScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<ApiTestFixture> m_f;
    // Null unless open() was asked for the fake backend; server() relies on this to choose where
    // requests are counted.
    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<Navigator> m_navigator;
    // Guarded pointer, because the screen can be destroyed when its route closes; it then reads as
    // null instead of dangling. Nothing in this class deletes the screen directly.
    QPointer<PhoneVerificationScreen> m_screen;
    QString m_userId;
    QString m_token;
    // Counts calls of the screen's success callback, so a test can tell one call from two.
    int m_verified = 0;
    int m_back = 0;

    // The screen for a signed-in user of the fake backend, or of the plain test server.
    PhoneVerificationScreen* open(bool withBack = true, bool fakeBackend = true)
    {
        // Both branches leave a user id and a token for the constructor below. The address is
        // overridden here, before the screen exists, so its requests go to the fake backend.
        if (fakeBackend) {
            m_backend = std::make_unique<FakeBackend>();
            m_backend->listen();
            EnvConfig::setApiBaseUrlOverride(m_backend->baseUrl().toString());
            // The account has to be added before the sign-in, since the token is issued for that
            // same email.
            CognitoArea& pool = m_backend->area<CognitoArea>();
            m_userId = pool.addAccount(kPhoneVerificationScreenEmail, QStringLiteral("Secret123!"));
            m_token = pool.signInIdToken(kPhoneVerificationScreenEmail);
        } else {
            // The fixed id comes back in the request body that verifyErrors() compares, so the two
            // must change together.
            m_userId = QStringLiteral("u-1");
            m_token = FakeAuthClient::idTokenExpiringIn(600);
        }
        m_navigator = std::make_unique<Navigator>();
        m_navigator->resize(420, 860);
        m_navigator->setNavigatorKey(AppNavigator::navigatorKey());
        // A blank route goes underneath, so the screen sits at depth 2 and there is something left
        // when it closes. backButton() counts on these depths.
        m_navigator->push(new QWidget);
        // The back callback is wrapped in std::function explicitly because a lambda and nullptr
        // have no common type in a conditional expression. With withBack false the screen gets an
        // empty function and has to handle Back itself.
        m_screen = new PhoneVerificationScreen(
            m_userId, m_token, [this] { ++m_verified; },
            withBack ? std::function<void()>([this] { ++m_back; }) : nullptr);
        m_navigator->push(m_screen);
        m_navigator->show();
        (void)QTest::qWaitForWindowExposed(m_navigator.get());
        m_f->clock.advance(0);
        return m_screen;
    }

    // Counts must be read from the server that open() chose; asking the fixture's server while the
    // fake backend runs would find none of the screen's requests.
    FakeHttpServer& server() { return m_backend ? m_backend->server() : m_f->server; }
    QLineEdit* phoneField() { return m_screen->phoneInput()->field(); }
    CodeBoxRow* boxes() { return m_screen->codeBoxes(); }
    FilledButton* button(const char* name) { return WidgetTest::find<FilledButton>(m_screen, name); }
    // No error and an empty error both come out as an empty string here.
    QString errorShown() { return m_screen->errorText().value_or(QString()); }

    // Real key events rather than setText(), so the field's formatting and reporting run as they
    // do for a user.
    void typeNumber(const QString& digits) { QTest::keyClicks(phoneField(), digits); }
    void send()
    {
        // Waits for loading to end, whatever the outcome, so callers check the step or the error
        // themselves. It does not suit a number that is verified without a code, because the
        // screen then stays loading.
        WidgetTest::click(button("phoneMainButton"));
        QTRY_VERIFY(!m_screen->isLoading());
    }
    void typeCode(const QString& code)
    {
        // Character i goes straight to box i, whatever has the focus, so this does not test focus
        // movement. The text may hold at most as many characters as there are boxes. An input of
        // "12" fills boxes 0 and 1.
        for (int i = 0; i < code.size(); ++i)
            QTest::keyClicks(boxes()->box(i), code.mid(i, 1));
    }
    // Cast to int so that the count has the same type as the plain numbers it is compared with.
    int requestsTo(const QString& path) { return static_cast<int>(server().requestsTo(path).size()); }
    void waitForRequests(const QString& path, int count) { QTRY_COMPARE(requestsTo(path), count); }

private slots:
    void init()
    {
        // Qt Test runs this before each test function, and before each row of a data-driven one.
        m_f = std::make_unique<ApiTestFixture>();
        m_verified = 0;
        m_back = 0;
    }
    void cleanup()
    {
        // The navigator goes first, taking the screen with it while the servers it talks to still
        // exist. Dropping the backend also makes server() fall back to the fixture.
        m_navigator.reset();
        m_backend.reset();
        m_f.reset();
        // Without this a later test could inherit the address of a backend that is gone.
        EnvConfig::setApiBaseUrlOverride({});
    }

    // What the input reports: the E.164 form of a valid number of the selected country, else the
    // dial code and the typed digits.
    void parsingNumbers()
    {
        QFETCH(QString, text);
        QFETCH(QString, country);
        QFETCH(QString, number);
        QFETCH(QString, dialCode);
        const PhoneNumberRecord record = PhoneNumberParser::parse(text, country);
        QCOMPARE(record.phoneNumber, number);
        QCOMPARE(record.dialCode, dialCode);
        // The country is echoed from the argument, even when the text holds another country's
        // number.
        QCOMPARE(record.isoCode, country);
    }
    void parsingNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("dialCode");
        QTest::newRow("US formatted") << "(415) 555-0123"
                                      << "US"
                                      << "+14155550123"
                                      << "+1";
        // The leading national 0 is dropped once the dial code is added: 020 7946 0958 becomes +44
        // 20 7946 0958, written without blanks.
        QTest::newRow("GB national") << "020 7946 0958"
                                     << "GB"
                                     << "+442079460958"
                                     << "+44";
        QTest::newRow("DE") << "030 12345678"
                            << "DE"
                            << "+493012345678"
                            << "+49";
        // Not a valid number, so the fallback applies: the dash goes, and "+1" is put before the
        // digits 123.
        QTest::newRow("too short: dial code and digits") << "12-3"
                                                         << "US"
                                                         << "+1123"
                                                         << "+1";
        // The selected country wins over the typed prefix. Blanks are removed but the typed plus
        // stays, which gives "+1" followed by "+442079460958".
        QTest::newRow("another country's number") << "+44 20 7946 0958"
                                                  << "US"
                                                  << "+1+442079460958"
                                                  << "+1";
    }

    void typingFormatsAndReports()
    {
        open();
        QCOMPARE(m_screen->parsedNumber().isoCode, QStringLiteral("US"));
        // An untouched field reports an empty number, not a bare dial code.
        QVERIFY(m_screen->parsedNumber().phoneNumber.isEmpty());
        QTRY_VERIFY(phoneField()->hasFocus());
        typeNumber("4155550123");
        QCOMPARE(phoneField()->text(), QStringLiteral("(415) 555-0123"));
        QCOMPARE(m_screen->parsedNumber().phoneNumber, QStringLiteral("+14155550123"));
        // A deleted separator stays deleted.
        QTest::keyClick(phoneField(), Qt::Key_Backspace);
        // Backspace removed the final 3. The nine digits left, 415555012, are no valid US number,
        // so the report is the dial code and those digits.
        QCOMPARE(m_screen->parsedNumber().phoneNumber, QStringLiteral("+1415555012"));
        m_screen->phoneInput()->setIsoCode(QStringLiteral("GB"));
        QCOMPARE(m_screen->parsedNumber().isoCode, QStringLiteral("GB"));
        QCOMPARE(m_screen->parsedNumber().dialCode, QStringLiteral("+44"));
        QVERIFY(phoneField()->maxLength() == 15);
    }

    // Without the phone-number module the screen says it cannot verify, formats nothing and sends
    // nothing, by the button or by Enter.
    void withoutThePhoneNumberModule()
    {
        // Installs a module whose sole candidate path does not exist and keeps the previous one.
        // This comes before open(), so that the screen is built without number support.
        auto installed = AppModule<PhoneNumberEngine>::setShared(std::make_unique<AppModule<PhoneNumberEngine>>(
            QStringList { QStringLiteral("/nonexistent/talvio-phone-numbers.so") }));
        // A guard, because a failed check returns early and would otherwise leave the broken
        // module in place for the tests that follow.
        const auto restore = qScopeGuard([&] { AppModule<PhoneNumberEngine>::setShared(std::move(installed)); });
        QVERIFY(!PhoneNumberParser::available());
        open(true, false);
        // A successful answer is ready on purpose: if the screen did send, it would move to the
        // code step and the checks below would notice.
        m_f->server.on("POST", "/phone/send-verification-code", FakeResponse::json({ { "success", true } }));
        const QString missing
            = QStringLiteral("Phone numbers are not supported by this installation, so your phone cannot be verified.");
        QCOMPARE(errorShown(), missing);
        QVERIFY(WidgetTest::find<QWidget>(m_screen, "phoneError")->isVisible());
        QVERIFY(button("phoneMainButton")->isDisabledFlag());
        // Without the module there is no dial code to show, hence no plus sign on the country
        // button.
        QVERIFY(!m_screen->phoneInput()->countryButton()->text().contains(QLatin1Char('+')));
        QVERIFY(PhoneNumberParser::countries().isEmpty());

        typeNumber("4155550123");
        QCOMPARE(phoneField()->text(), QStringLiteral("4155550123"));
        QTest::keyClick(phoneField(), Qt::Key_Return);
        WidgetTest::click(button("phoneMainButton"));
        m_f->clock.advance(0);
        // Typing, Enter and the click must leave the message standing, neither cleared nor
        // replaced by a network or input error.
        QCOMPARE(errorShown(), missing);
        QVERIFY(!m_screen->isLoading());
        QCOMPARE(m_screen->step(), PhoneVerificationStep::enterPhone);
        QCOMPARE(requestsTo("/phone/send-verification-code"), 0);
    }

    // The whole road against the fake backend: a code is sent, typed back box by box, and the
    // sixth digit verifies.
    void sendingAndVerifyingACode()
    {
        open();
        typeNumber("4155550123");
        send();
        QCOMPARE(m_screen->step(), PhoneVerificationStep::enterCode);
        QCOMPARE(m_screen->sentNumber(), std::optional<QString>("+14155550123"));
        QVERIFY(WidgetTest::findByText(m_screen, "Enter the 6-digit code sent to\n+14155550123"));
        QVERIFY(m_f->events.take(QStringLiteral("phone_verification_code_sent")).size() == 1);
        m_f->clock.advance(0);
        QCOMPARE(boxes()->focusedBox(), 0);

        // The code is read from the fake backend under the sent number, in its E.164 form, since
        // it is generated there and not known in advance.
        const QString code = m_backend->area<VerificationArea>().verificationCode("+14155550123");
        QCOMPARE(code.size(), 6);
        // Five digits must not send anything; the request count is checked before the sixth digit
        // goes in.
        typeCode(code.left(5));
        QCOMPARE(requestsTo("/phone/verify-code"), 0);
        QTest::keyClicks(boxes()->box(5), code.mid(5));
        QTRY_COMPARE(m_verified, 1);
        // Loading stays on after success, so the screen takes no further input while the opener
        // moves on.
        QVERIFY(m_screen->isLoading());
        QCOMPARE(Preferences::instance().getBool("phone_verified"), std::optional<bool>(true));
        QCOMPARE(Preferences::instance().getString("verified_phone_number"), std::optional<QString>("+14155550123"));
        const auto success = m_f->events.take(QStringLiteral("phone_verification_success"));
        QCOMPARE(success.size(), 1);
        QCOMPARE(success[0].properties.value("country_code").toString(), QStringLiteral("US"));
        QCOMPARE(requestsTo("/phone/verify-code"), 1);
    }

    void autoVerifiedNumberSkipsTheCode()
    {
        open();
        typeNumber("5555550100");
        // Clicked directly rather than through send(): the backend answers this number as already
        // verified, the screen stays loading, and send() would wait until it timed out.
        WidgetTest::click(button("phoneMainButton"));
        QTRY_COMPARE(m_verified, 1);
        QCOMPARE(m_screen->step(), PhoneVerificationStep::enterPhone);
        QVERIFY(m_screen->isLoading());
        QCOMPARE(Preferences::instance().getString("verified_phone_number"), std::optional<QString>("+15555550100"));
        QCOMPARE(m_f->events.take(QStringLiteral("phone_verification_auto_verified")).size(), 1);
    }

    // Enter pressed twice in the phone field sends one code.
    void oneSendAtATime()
    {
        open(true, false);
        m_f->server.on("POST", "/phone/send-verification-code", FakeResponse::json({ { "success", true } }));
        typeNumber("4155550123");
        QTest::keyClick(phoneField(), Qt::Key_Return);
        // Loading begins within the key press itself, before the reply arrives. That is what stops
        // the second Enter.
        QVERIFY(m_screen->isLoading());
        QTest::keyClick(phoneField(), Qt::Key_Return);
        QTRY_COMPARE(m_screen->step(), PhoneVerificationStep::enterCode);
        QCOMPARE(requestsTo("/phone/send-verification-code"), 1);
    }

    // What the user reads when sending fails, per answer; the screen stays on the phone step.
    void sendErrors()
    {
        QFETCH(QString, typed);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        QFETCH(int, requests);
        open(true, false);
        m_f->server.on("POST", "/phone/send-verification-code", FakeResponse::reply(status, body));
        // Status 0 marks the row with no answer at all: the connection is refused, so the
        // registered reply is not used and the server counts no request.
        if (status == 0)
            m_f->pointAtClosedPort();
        typeNumber(typed);
        WidgetTest::click(button("phoneMainButton"));
        QTRY_COMPARE(errorShown(), error);
        QVERIFY(!m_screen->isLoading());
        QCOMPARE(m_screen->step(), PhoneVerificationStep::enterPhone);
        QCOMPARE(m_f->server.requestsTo("/phone/send-verification-code").size(), requests);
        QVERIFY(WidgetTest::find<QWidget>(m_screen, "phoneError")->isVisible());
    }
    void sendErrors_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("requests");
        // Refused before anything is sent; the 200 would be a success, so the count of 0 shows
        // that the check is local.
        QTest::newRow("empty") << "" << 200 << QByteArray("{}") << "Please enter your phone number" << 0;
        QTest::newRow("400 with text") << "4155550123" << 400 << QByteArray(R"({"error":"Bad number"})") << "Bad number"
                                       << 1;
        QTest::newRow("400 without") << "4155550123" << 400 << QByteArray("{}") << "Invalid phone number" << 1;
        // The error code decides here: the screen shows its own long text and not the "x" from the
        // body. The next row has no code, and there the body's text is shown.
        QTest::newRow("409 already exists")
            << "4155550123" << 409 << QByteArray(R"({"error":"x","error_code":"PHONE_ALREADY_EXISTS"})")
            << "This phone number is already associated with another account. Please use a different number or "
               "sign in with your existing account."
            << 1;
        QTest::newRow("409 other") << "4155550123" << 409 << QByteArray(R"({"error":"Number blocked"})")
                                   << "Number blocked" << 1;
        QTest::newRow("409 without text")
            << "4155550123" << 409 << QByteArray("{}") << "Phone number already in use" << 1;
        QTest::newRow("429") << "4155550123" << 429 << QByteArray("{}")
                             << "Too many attempts. Please wait before trying again." << 1;
        QTest::newRow("no answer") << "4155550123" << 0 << QByteArray()
                                   << "Network error. Please check your connection." << 0;
    }

    // A refused or expired code: the service's text, all boxes emptied, focus on the first.
    void verifyErrors()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        open(true, false);
        m_f->server.on("POST", "/phone/send-verification-code", FakeResponse::json({ { "success", true } }));
        m_f->server.on("POST", "/phone/verify-code", FakeResponse::reply(status, body));
        typeNumber("4155550123");
        send();
        // The sixth digit starts the check, so no click on the button is needed.
        typeCode("123456");
        QTRY_COMPARE(errorShown(), error);
        QCOMPARE(boxes()->code(), QString());
        QCOMPARE(boxes()->focusedBox(), 0);
        QVERIFY(!m_screen->isLoading());
        QCOMPARE(m_verified, 0);
        const auto failed = m_f->events.take(QStringLiteral("phone_verification_failed"));
        QCOMPARE(failed.size(), 1);
        // The event carries the same text the user reads, including the fallback texts for empty
        // bodies.
        QCOMPARE(failed[0].properties.value("error").toString(), error);
        // The body holds the E.164 number rather than the formatted field text, and the code as
        // one string.
        QVERIFY(m_f->server.requestsTo("/phone/verify-code").last().json()
            == (Json { { "phone_number", "+14155550123" }, { "code", "123456" }, { "user_id", "u-1" } }));
    }
    void verifyErrors_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::newRow("400") << 400 << QByteArray(R"({"error":"Invalid verification code"})")
                             << "Invalid verification code";
        // An empty body makes the screen choose its own text by status; the row above shows the
        // service's text winning when there is one.
        QTest::newRow("410") << 410 << QByteArray("{}") << "Verification code has expired. Please request a new one.";
        QTest::newRow("500") << 500 << QByteArray("{}") << "Verification failed. Please try again.";
    }

    // The code boxes are 48 by 60 and 8 apart, at any width that holds the row.
    void codeBoxSize()
    {
        open(true, false);
        m_f->server.on("POST", "/phone/send-verification-code", FakeResponse::json({ { "success", true } }));
        typeNumber("4155550123");
        send();
        for (int i = 0; i < CodeBoxRow::kBoxCount; ++i)
            QCOMPARE(boxes()->box(i)->size(), QSize(48, 60));
        // QRect::right() is left + width - 1, so one more is taken off. With box 0 at x = 0 its
        // right is 47, and box 1 at 56 gives 56 - 47 - 1 = 8.
        QCOMPARE(boxes()->box(1)->x() - boxes()->box(0)->geometry().right() - 1, 8);
        // The last box level with the first shows that the row has not wrapped.
        QCOMPARE(boxes()->box(5)->y(), boxes()->box(0)->y());
    }

    // This screen's own paste rule: more than one digit empties the box; six digits or more fill
    // the row and verify at once.
    void codeBoxRule()
    {
        QFETCH(int, box);
        QFETCH(QString, prefill);
        QFETCH(QString, input);
        QFETCH(QString, code);
        QFETCH(bool, verifies);
        open(true, false);
        m_f->server.on("POST", "/phone/send-verification-code", FakeResponse::json({ { "success", true } }));
        m_f->server.on("POST", "/phone/verify-code", FakeResponse::json({ { "success", true } }));
        typeNumber("4155550123");
        send();
        typeCode(prefill);
        // insert() delivers the text in one change, as a paste does, whereas key clicks would
        // bring it one character at a time.
        boxes()->box(box)->insert(input);
        QCOMPARE(boxes()->code(), code);
        if (verifies) {
            QTRY_COMPARE(m_verified, 1);
            QCOMPARE(m_f->server.requestsTo("/phone/verify-code").size(), 1);
        } else {
            // Lets a request that was started by mistake get under way before the count of 0 is
            // taken.
            QCoreApplication::processEvents();
            QCOMPARE(m_f->server.requestsTo("/phone/verify-code").size(), 0);
        }
    }
    void codeBoxRule_data()
    {
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("prefill");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("verifies");
        // The blank is skipped, leaving exactly six digits.
        QTest::newRow("six digits with a blank") << 0 << ""
                                                 << "123 456"
                                                 << "123456" << true;
        // The fill starts at box 0 even though the text went into box 3, and the seventh digit, 3,
        // is dropped.
        QTest::newRow("seven digits into box 3") << 3 << ""
                                                 << "9876543"
                                                 << "987654" << true;
        QTest::newRow("four digits with a dash") << 0 << ""
                                                 << "12-34"
                                                 << "" << false;
        // The box holds 1 and receives 7, so it contains two digits and is emptied rather than
        // keeping either one.
        QTest::newRow("second digit into a filled box") << 0 << "1"
                                                        << "7"
                                                        << "" << false;
        QTest::newRow("letters") << 0 << ""
                                 << "ab"
                                 << "" << false;
    }

    void typedDigitsMoveAndVerify()
    {
        open(true, false);
        m_f->server.on("POST", "/phone/send-verification-code", FakeResponse::json({ { "success", true } }));
        m_f->server.on("POST", "/phone/verify-code", FakeResponse::json({ { "success", true } }));
        typeNumber("4155550123");
        send();
        // A second digit typed into a filled box empties it.
        typeCode("12");
        // Box 0 held 1, so the 7 makes two digits and clears it. Box 1 keeps its 2, and the loop
        // below adds 2, 3, 4 and 5 in boxes 2 to 5, for five digits in total.
        QTest::keyClicks(boxes()->box(0), "7");
        QCOMPARE(boxes()->box(0)->text(), QString());
        // Five boxes filled, the first empty: no verification yet.
        for (int i = 2; i < 6; ++i)
            QTest::keyClicks(boxes()->box(i), QString::number(i));
        QCOMPARE(boxes()->code().size(), 5);
        QCOMPARE(m_f->server.requestsTo("/phone/verify-code").size(), 0);
        // Backspace empties box 3 and moves the focus one box back, so four digits remain.
        QTest::keyClick(boxes()->box(3), Qt::Key_Backspace);
        QCOMPARE(boxes()->focusedBox(), 2);
        // "Verify" with an incomplete code asks for six digits.
        WidgetTest::click(button("phoneMainButton"));
        QCOMPARE(errorShown(), QStringLiteral("Please enter the 6-digit code"));
        QVERIFY(!m_screen->isLoading());
        // This digit goes into the emptied box and brings the code back to five. The 9 in box 0
        // then completes 922345, which shows that verification depends on a full row and not on
        // typing in the last box.
        QTest::keyClicks(boxes()->box(3), "3");
        QTest::keyClicks(boxes()->box(0), "9");
        QTRY_COMPARE(m_verified, 1);
    }

    // One code is checked once: the boxes are disabled while the request runs.
    void boxesDisabledWhileVerifying()
    {
        open(true, false);
        m_f->server.on("POST", "/phone/send-verification-code", FakeResponse::json({ { "success", true } }));
        // The delay leaves time to look at the loading state. The reply is a refusal because
        // loading ends after a failure, whereas a success would keep it on and the wait below
        // would time out.
        FakeResponse slow = FakeResponse::reply(400, R"({"error":"Invalid verification code"})");
        slow.delayMs = 300;
        m_f->server.on("POST", "/phone/verify-code", slow);
        typeNumber("4155550123");
        send();
        boxes()->box(0)->insert("111111");
        QVERIFY(m_screen->isLoading());
        for (int i = 0; i < CodeBoxRow::kBoxCount; ++i)
            QVERIFY(!boxes()->box(i)->isEnabled());
        QVERIFY(!button("phoneMainButton")->isEnabled());
        QVERIFY(WidgetTest::find<QWidget>(m_screen, "phoneVeil")->isVisible());
        // Repeats the signal of a completed row by hand, since the disabled boxes can no longer be
        // typed in. The screen has to ignore it while the first request runs.
        emit boxes()->codeEntered();
        QTRY_VERIFY(!m_screen->isLoading());
        QCOMPARE(m_f->server.requestsTo("/phone/verify-code").size(), 1);
        QVERIFY(boxes()->box(0)->isEnabled());
    }

    // The 30 s before another code, on the virtual clock; "Change phone number" keeps it running
    // and a new send restarts it.
    void resendCountdown()
    {
        open(true, false);
        m_f->server.on("POST", "/phone/send-verification-code", FakeResponse::json({ { "success", true } }));
        typeNumber("4155550123");
        send();
        FilledButton* resend = button("resendButton");
        QCOMPARE(resend->text(), QStringLiteral("Resend in 30s"));
        QVERIFY(!resend->isEnabled());
        m_f->clock.advance(1000);
        QCOMPARE(resend->text(), QStringLiteral("Resend in 29s"));
        // Together with the second before, this makes the full 30 s, at which point the button
        // changes its text and becomes usable.
        m_f->clock.advance(29'000);
        QCOMPARE(resend->text(), QStringLiteral("Resend code"));
        QVERIFY(resend->isEnabled());

        // One digit is left in the row to show that a resend keeps what was typed.
        boxes()->box(0)->insert("1");
        WidgetTest::click(resend);
        QTRY_COMPARE(m_f->server.requestsTo("/phone/send-verification-code").size(), 2);
        QTRY_COMPARE(resend->text(), QStringLiteral("Resend in 30s"));
        QCOMPARE(boxes()->code(), QStringLiteral("1"));

        // 30 - 18 leaves 12 s, so a countdown that was reset by the step change would be told
        // apart from one that kept running.
        m_f->clock.advance(18'000);
        QCOMPARE(m_screen->resendCountdown(), 12);
        WidgetTest::click(button("changeNumberButton"));
        QCOMPARE(m_screen->step(), PhoneVerificationStep::enterPhone);
        // Going back empties the code boxes, since a code belongs to the number it was sent to,
        // but the typed number stays for editing.
        QCOMPARE(boxes()->code(), QString());
        QCOMPARE(phoneField()->text(), QStringLiteral("(415) 555-0123"));
        m_f->clock.advance(1000);
        QCOMPARE(m_screen->resendCountdown(), 11);
        // Sending from the phone step works with 11 s still left: the countdown holds back the
        // resend button, not the main one.
        send();
        QCOMPARE(m_screen->resendCountdown(), 30);
    }

    // Back runs the opener's callback alone; without one it closes the screen, and never the
    // navigator's last route.
    void backButton()
    {
        QFETCH(bool, withBack);
        open(withBack, false);
        WidgetTest::click(WidgetTest::find(m_screen, "phoneBack"));
        QCOMPARE(m_back, withBack ? 1 : 0);
        // With a callback the screen must not close itself, so the blank route and the screen both
        // remain. Without one it pops itself and leaves the blank route.
        QCOMPARE(m_navigator->depth(), withBack ? 2 : 1);
        if (!withBack) {
            // A second screen is needed because the first has just closed. It is made the sole
            // route and has no back callback, so Back would have to close the last route, and must
            // do nothing instead.
            auto* alone = new PhoneVerificationScreen("u-1", "t", [] {});
            m_navigator->pushAndRemoveUntil(alone, Navigator::never());
            WidgetTest::click(WidgetTest::find(alone, "phoneBack"));
            QCOMPARE(m_navigator->depth(), 1);
            QCOMPARE(m_navigator->currentScreen(), alone);
        }
    }
    void backButton_data()
    {
        QTest::addColumn<bool>("withBack");
        QTest::newRow("callback") << true;
        QTest::newRow("no callback") << false;
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_MAIN(TestPhoneVerificationScreen)
#include "tst_phone_verification_screen.moc"
