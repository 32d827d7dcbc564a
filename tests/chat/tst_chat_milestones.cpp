/*
 * Checks what the chat page reports about its use: milestones, screen time, created sessions and
 * week retention. Tests prepare the stored counters and flags in Preferences, act through a
 * ChatHomeRig, then read the tracked events, or the log in the case of retention. Reading events
 * with take() also removes them, so tests call it once to drop what set-up caused and again to see
 * the effect of the step under test. Sending two messages in a row is how "once" is shown: the
 * second must add nothing.
 */
#include "app/features/chat/chat_home_state.h"
#include "app/utils/iso_date_time.h"
#include "app/utils/preferences.h"
#include "tests/chat/chat_home_rig.h"
#include "tests/support/log_capture.h"

#include <QTest>

namespace {

// Sends text from the rig's chat page and waits for the reply to end.
void sendMessage(ChatHomeRig& rig, const QString& text)
{
    // The sent message lands at this index and its reply at the next. From an empty list, the
    // message is at 0 and the reply at 1.
    const int before = static_cast<int>(rig.messages().size());
    rig.type(text);
    TaskTest::waitForTask(rig.state->sendCurrentMessage(QStringLiteral("send_button")));
    // A failed QVERIFY leaves just this helper; the test is marked as failed, but its remaining
    // lines still run.
    QVERIFY(rig.replyEnded(before + 1));
}

// Empties the event record as it reads, so a second call sees only what happened since the first.
// Events other than the three milestones are dropped, and the order is kept because one row
// expects two milestones in sequence.
QStringList milestoneNames(ChatHomeRig& rig)
{
    QStringList names;
    for (const TrackedEvents::Event& event : rig.f.events.take()) {
        if (event.name == QLatin1String("user_activated") || event.name == QLatin1String("user_engaged")
            || event.name == QLatin1String("user_became_power_user"))
            names << event.name;
    }
    return names;
}

} // namespace

class TestChatMilestones : public QObject {
    Q_OBJECT

private slots:
    // Each milestone is reported once: the first message ever, 3 sessions and 10 messages, 10
    // sessions and 50 messages.
    void eachMilestoneOnce_data()
    {
        // The counters are the values before the test's first message, which itself adds one. The
        // flags are the milestones already marked as reported.
        QTest::addColumn<int>("sessions");
        QTest::addColumn<int>("messages");
        QTest::addColumn<QStringList>("flags");
        QTest::addColumn<QStringList>("reported");
        QTest::newRow("first message") << 1 << 0 << QStringList {} << QStringList { "user_activated" };
        // The 9 stored messages and the one sent make 10, the lowest count that qualifies.
        QTest::newRow("engaged") << 3 << 9 << QStringList { "user_has_activated" } << QStringList { "user_engaged" };
        // Even the second message only brings the count to 7 + 2 = 9, so neither send reaches 10.
        QTest::newRow("too few messages") << 5 << 7 << QStringList { "user_has_activated" } << QStringList {};
        QTest::newRow("power user") << 10 << 49 << QStringList { "user_has_activated", "user_is_engaged" }
                                    << QStringList { "user_became_power_user" };
        // Both limits are already passed and only the first milestone is marked, so one message
        // reports the two others, the lower one first.
        QTest::newRow("both at once") << 12 << 60 << QStringList { "user_has_activated" }
                                      << QStringList { "user_engaged", "user_became_power_user" };
        QTest::newRow("already reported")
            << 12 << 60 << QStringList { "user_has_activated", "user_is_engaged", "user_is_power_user" }
            << QStringList {};
    }
    void eachMilestoneOnce()
    {
        QFETCH(QStringList, reported);
        ChatHomeRig rig;
        Preferences& prefs = Preferences::instance();
        QFETCH(int, sessions);
        // The counters and flags must be stored before the first send, as that is when they are
        // compared with the limits.
        prefs.setInt(QString::fromLatin1(ChatHomeState::kTotalSessionsKey), sessions);
        QFETCH(int, messages);
        prefs.setInt(QStringLiteral("total_messages"), messages);
        QFETCH(QStringList, flags);
        for (const QString& flag : flags)
            prefs.setBool(flag, true);
        rig.f.events.take();

        sendMessage(rig, QStringLiteral("Today went better than I expected."));
        QCOMPARE(milestoneNames(rig), reported);
        // The counters still meet the limits here, so in the rows that reported something it is
        // the stored flag that prevents a repeat.
        sendMessage(rig, QStringLiteral("I even went for a walk."));
        QCOMPARE(milestoneNames(rig), QStringList {});
    }

    // The page opened on a session is one screen-time visit, reported when the page goes.
    void aVisitIsReportedWhenThePageGoes()
    {
        ChatHomeRig rig(QStringLiteral("s-visit"));
        rig.f.events.take();
        // Ninety seconds pass on the rig's clock with the page open, and still nothing may be
        // reported.
        rig.f.clock.advance(90'000);
        QVERIFY(rig.f.events.take("chat_screen_time").isEmpty());
        // Destroying the state stands for leaving the page, and that is what sends the event.
        rig.state.reset();
        QCOMPARE(rig.f.events.take("chat_screen_time").size(), 1);
    }

    // A session the page creates is reported as it starts, with the topic the page was opened on
    // (the shell opens none: nothing goes out for it), and counts towards the milestones.
    void aCreatedSessionIsReportedAndCounted_data()
    {
        // Optional columns keep "no topic" apart from a topic with an empty id or title.
        QTest::addColumn<std::optional<QString>>("topicId");
        QTest::addColumn<std::optional<QString>>("topicTitle");
        QTest::newRow("no topic") << std::optional<QString>() << std::optional<QString>();
        QTest::newRow("a topic") << std::optional<QString>(QStringLiteral("t-sleep"))
                                 << std::optional<QString>(QStringLiteral("Sleeping better"));
    }
    void aCreatedSessionIsReportedAndCounted()
    {
        QFETCH(std::optional<QString>, topicId);
        QFETCH(std::optional<QString>, topicTitle);
        ChatHomeRig rig;
        // Replaces the state the rig made with one opened on the topic. The new state has to be
        // started and settled again before it is used.
        rig.state.reset(new ChatHomeState(QString(), QString(), ChatHomeState::Topic { topicId, topicTitle }));
        rig.state->start();
        rig.settle();
        // Read after the page has settled, so the difference at the end is due to createSession()
        // alone.
        const qint64 before
            = Preferences::instance().getInt(QString::fromLatin1(ChatHomeState::kTotalSessionsKey)).value_or(0);
        rig.f.events.take();
        TaskTest::waitForTask(rig.state->createSession());
        QVERIFY(!rig.state->sessionId().isEmpty());
        // The event goes out as creation starts, so session_id is still empty in it although the
        // state has one by now. is_topic_session is false even in the row with a topic.
        QVariantMap expected { { "user_id", rig.userId }, { "has_message", false }, { "is_show_progress", true },
            { "session_id", QString() }, { "is_topic_session", false } };
        // Without a topic the key must be absent, not empty: the maps are compared whole, so an
        // extra key would fail.
        if (topicId)
            expected.insert(QStringLiteral("topic_id"), *topicId);
        if (topicTitle)
            expected.insert(QStringLiteral("topic_title"), *topicTitle);
        const QList<TrackedEvents::Event> started = rig.f.events.take(QStringLiteral("session_creation_started"));
        QCOMPARE(started.size(), 1);
        QCOMPARE(started.first().properties, expected);
        QCOMPARE(Preferences::instance().getInt(QString::fromLatin1(ChatHomeState::kTotalSessionsKey)).value_or(0),
            before + 1);
    }

    // The week-retention attribution: once, on a message sent more than 6 whole days after
    // sign-up.
    void weekRetentionOnce_data()
    {
        QTest::addColumn<qint64>("ageMinutes");
        QTest::addColumn<bool>("alreadyTracked");
        QTest::addColumn<bool>("tracked");
        // 7 * 24 * 60 = 10080 minutes are 7 whole days, which is more than 6.
        QTest::newRow("7 days") << qint64(7 * 24 * 60) << false << true;
        // 10080 - 60 = 10020 minutes are 6.96 days. Only whole days count, so this is 6 and not
        // enough.
        QTest::newRow("6 days 23 h") << qint64(7 * 24 * 60 - 60) << false << false;
        // A negative age is a marker for this test: no sign-up date is stored.
        QTest::newRow("no sign-up date") << qint64(-1) << false << false;
        QTest::newRow("tracked before") << qint64(30 * 24 * 60) << true << false;
    }
    void weekRetentionOnce()
    {
        QFETCH(qint64, ageMinutes);
        QFETCH(bool, tracked);
        ChatHomeRig rig;
        Preferences& prefs = Preferences::instance();
        if (ageMinutes >= 0) {
            // Counted back from the rig's clock and not the system's, so the age is exact: 10080
            // minutes are 604800 seconds.
            const QDateTime signedUp = rig.f.clock.now().addSecs(-ageMinutes * 60).toUTC();
            prefs.setString(
                QString::fromLatin1(ChatHomeState::kSignupDateKey), IsoDateTime::fromDateTime(signedUp).toString());
        }
        QFETCH(bool, alreadyTracked);
        if (alreadyTracked)
            prefs.setBool(QString::fromLatin1(ChatHomeState::kWeekRetentionTrackedKey), true);
        // The log line is how the test sees the attribution, so capturing starts before the first
        // message is sent.
        LogCapture log;
        sendMessage(rig, QStringLiteral("Back again."));
        sendMessage(rig, QStringLiteral("And once more."));
        const QStringList lines = log.linesStartingWith(QStringLiteral("[ChatHome] Week retention tracked after "));
        QCOMPARE(lines.size(), tracked ? 1 : 0);
        if (tracked)
            QCOMPARE(lines.first(), QString("[ChatHome] Week retention tracked after 7 days"));
        // The flag ends up set either because this run tracked it or because the row had set it
        // beforehand. In the other two rows it must stay unset, so that a later message can still
        // be tracked.
        QCOMPARE(prefs.getBool(QString::fromLatin1(ChatHomeState::kWeekRetentionTrackedKey)).value_or(false),
            tracked || QTest::currentDataTag() == QLatin1String("tracked before"));
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_MAIN(TestChatMilestones)
#include "tst_chat_milestones.moc"
