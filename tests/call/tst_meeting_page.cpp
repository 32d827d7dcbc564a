/*
 * Compares generated text character by character: escaped strings, the JavaScript calls built from
 * credentials or messages, and the page with the SDK put in. No page is loaded and no script is
 * run. The script rows send one set of credentials through ChimeCredentials::fromJson and
 * MeetingPageScript, then compare the result with JSON written out by hand, so the fixture and the
 * expected text must change together.
 */
#include "app/services/call/meeting_page.h"
#include "app/services/call/meeting_page_script.h"
#include "tests/support/test_registration.h"

#include <QTest>

// What the app hands the meeting page: the assembled page and the scripts it evaluates, with
// every text made safe for a single-quoted literal.
class TestMeetingPage : public QObject {
    Q_OBJECT

private:
    // A meeting without its external id and screen addresses, and an attendee without its user
    // id: the page gets nulls for them.
    static ChimeCredentials credentials()
    {
        Json json = Json::parse(R"({"meeting": {"MeetingId": "m-1", "MediaRegion": "eu-central-1", "MediaPlacement": {)"
                                R"("AudioHostUrl": "a.example:3478", "AudioFallbackUrl": "wss://f.example/",)"
                                R"("SignalingUrl": "wss://s.example/", "TurnControlUrl": "https://t.example/"}},)"
                                R"("attendee": {"AttendeeId": "at-1", "JoinToken": "placeholder"}})");
        // Set after parsing, so the token really holds one quote and one backslash and has to pass
        // through both JSON and JavaScript escaping.
        json["attendee"]["JoinToken"] = "it's\\a token";
        return ChimeCredentials::fromJson(json);
    }

    // Key order and the explicit nulls count, as the comparison is by text. It holds no single
    // quote or backslash, so escaping leaves it as it is and it can be put straight into the
    // expected calls.
    static constexpr auto kMeeting
        = R"({"Meeting":{"MeetingId":"m-1","ExternalMeetingId":null,"MediaRegion":"eu-central-1",)"
          R"("MediaPlacement":{"AudioHostUrl":"a.example:3478","AudioFallbackUrl":"wss://f.example/",)"
          R"("SignalingUrl":"wss://s.example/","TurnControlUrl":"https://t.example/",)"
          R"("ScreenDataUrl":null,"ScreenSharingUrl":null,"ScreenViewingUrl":null}}})";

private slots:
    void escapesForASingleQuotedLiteral_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("plain") << "hello \"world\" <b>"
                               << "hello \"world\" <b>";
        // Two characters become four. The backslash has to be doubled before the quote gets its
        // own; the other way round, the quote would follow an even number of backslashes and end
        // the literal.
        QTest::newRow("backslash and quote") << "\\'"
                                             << "\\\\\\'";
        QTest::newRow("quotes") << "it's 'x'"
                                << "it\\'s \\'x\\'";
        // A raw line break inside a quoted JavaScript literal is a syntax error.
        QTest::newRow("line breaks") << "a\nb\r\nc"
                                     << "a\\nb\\r\\nc";
        // A typed backslash and n must reach the page as those two characters, not as a line
        // break.
        QTest::newRow("escaped sequence stays apart") << "\\n"
                                                      << "\\\\n";
        QTest::newRow("empty") << ""
                               << "";
    }

    void escapesForASingleQuotedLiteral()
    {
        QFETCH(QString, text);
        QFETCH(QString, escaped);
        QCOMPARE(MeetingPageScript::escapeForJs(text), escaped);
    }

    void buildsTheExactScripts_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("expected");
        // The token's one backslash is doubled by JSON and doubled again for the literal, giving
        // four; the quote needs no JSON escape and gets a single backslash.
        const QString attendee = "{\"Attendee\":{\"AttendeeId\":\"at-1\",\"ExternalUserId\":null,\"JoinToken\":\"it\\'"
                                 "s\\\\\\\\a token\"}}";
        QTest::newRow("room join") << MeetingPageScript::initMeeting(credentials())
                                   << QStringLiteral("initMeeting('%1', '%2')").arg(kMeeting, attendee);
        // A peep adds a third argument with options. Only publishVideo follows the flag; audio
        // input is off for both sides.
        QTest::newRow("own peep") << MeetingPageScript::initPeepMeeting(credentials(), true)
                                  << QStringLiteral("initMeeting('%1', '%2', '%3')")
                                         .arg(kMeeting, attendee, R"({"publishVideo":true,"enableAudioInput":false})");
        QTest::newRow("partner's peep") << MeetingPageScript::initPeepMeeting(credentials(), false)
                                        << QStringLiteral("initMeeting('%1', '%2', '%3')")
                                               .arg(kMeeting, attendee,
                                                   R"({"publishVideo":false,"enableAudioInput":false})");
        // The first argument is the type read out of the message, and the second is the whole
        // message, escaped once more.
        QTest::newRow("data message")
            << MeetingPageScript::sendDataMsg("{\"type\":\"chat\",\"data\":{\"message\":\"a\\\\b 'c'\"}}")
            << "sendDataMsg('chat', '{\"type\":\"chat\",\"data\":{\"message\":\"a\\\\\\\\b \\'c\\'\"}}')";
        // The flag is a bare boolean: in quotes, 'false' would count as true in JavaScript.
        QTest::newRow("flag on") << MeetingPageScript::withFlag("toggleVideo", true) << "toggleVideo(true)";
        QTest::newRow("flag off") << MeetingPageScript::withFlag("setTimesUpState", false) << "setTimesUpState(false)";
    }

    void buildsTheExactScripts()
    {
        QFETCH(QString, script);
        QFETCH(QString, expected);
        QCOMPARE(script, expected);
    }

    void inlinesTheSdkAtTheFirstMarker_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QByteArray>("sdk");
        QTest::addColumn<QByteArray>("assembled");
        QTest::newRow("one marker") << QByteArray("<head><!-- Placeholder: CHIME_SDK_INJECT --></head>")
                                    << QByteArray("var a = 1;")
                                    << QByteArray("<head><script>\nvar a = 1;\n</script></head>");
        // Later markers stay as they are, so the SDK goes in only once.
        QTest::newRow("only the first marker")
            << QByteArray("<!-- Placeholder: CHIME_SDK_INJECT -->|<!-- Placeholder: CHIME_SDK_INJECT -->")
            << QByteArray("x") << QByteArray("<script>\nx\n</script>|<!-- Placeholder: CHIME_SDK_INJECT -->");
        // An HTML parser ends the element at the first closing script tag, even inside a
        // JavaScript string. Written as <\/ the string keeps its value for JavaScript. The match
        // is on the start of the tag name, so '</scripts' is changed too.
        QTest::newRow("script ends escaped")
            << QByteArray("<!-- Placeholder: CHIME_SDK_INJECT -->") << QByteArray("s = '</script>' + '</scripts'")
            << QByteArray("<script>\ns = '<\\/script>' + '<\\/scripts'\n</script>");
        // Without a marker the page comes back unchanged and the SDK is left out, with no error.
        QTest::newRow("no marker") << QByteArray("<p>page</p>") << QByteArray("x") << QByteArray("<p>page</p>");
    }

    void inlinesTheSdkAtTheFirstMarker()
    {
        QFETCH(QByteArray, page);
        QFETCH(QByteArray, sdk);
        QFETCH(QByteArray, assembled);
        QCOMPARE(MeetingPage::assemble(page, sdk), assembled);
    }
};

// These tests handle only strings and bytes, so they need no widgets.
TALVIO_TEST_GUILESS_MAIN(TestMeetingPage)
#include "tst_meeting_page.moc"
