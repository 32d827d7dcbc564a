// The native room's dialogs: what each button resolves to or calls, and when; the title without a
// partner's name; the connection heart's timing.

#include "app/features/call/native_room/connection_success_icon.h"
#include "app/features/call/native_room/end_call_modal.h"
#include "app/features/call/native_room/partner_left_modal.h"
#include "tests/support/root_navigator.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_registration.h"
#include "tests/support/virtual_clock.h"
#include "tests/support/widget_test_helpers.h"

#include <QLabel>
#include <QTest>

#include <memory>
#include <optional>

// Lets the optional result serve as a test data column: addColumn and QFETCH go through Qt's
// meta-type system, which must know the type.
Q_DECLARE_METATYPE(std::optional<EndCallResult>)

class TestCallModals : public QObject {
    Q_OBJECT

    std::unique_ptr<VirtualClock> m_clock;
    std::unique_ptr<RootNavigator> m_root;

    // The widget of the route now on top, which is the dialog while one is open. Looked up afresh
    // on each call, since a click may pop the route.
    QWidget* top() const { return m_root->navigator.topRoute()->widget(); }

private slots:
    // Qt Test runs this before every data row, so each row starts with a new navigator holding
    // just its home, at depth 1.
    void init()
    {
        m_clock = std::make_unique<VirtualClock>();
        m_root = std::make_unique<RootNavigator>();
    }
    void cleanup()
    {
        m_root.reset();
        m_clock.reset();
    }

    void endCallChoices_data()
    {
        QTest::addColumn<QString>("press");
        QTest::addColumn<std::optional<EndCallResult>>("result");
        QTest::newRow("next match") << "Next Match" << std::optional(EndCallResult::nextMatch);
        QTest::newRow("stay") << "Stay" << std::optional(EndCallResult::stay);
        QTest::newRow("exit home") << "Exit to Home (2 left today)" << std::optional(EndCallResult::exitHome);
        // An empty press stands for no button: the test pops the route itself and expects an
        // optional without a value, which is not the same as stay.
        QTest::newRow("closed by the back action") << "" << std::optional<EndCallResult>();
    }
    void endCallChoices()
    {
        QFETCH(QString, press);
        QFETCH(std::optional<EndCallResult>, result);
        // Started without waiting for its end, because the result comes only with the press below;
        // finish() then hands it over.
        auto shown = TaskTest::start(EndCallModal::show(m_root->home, QStringLiteral("01:05"), QStringLiteral("Maya")));
        QVERIFY(WidgetTest::findByText(top(), QStringLiteral("End Round?")));
        QVERIFY(WidgetTest::findByText(top(), QStringLiteral("Round with Maya")));
        QVERIFY(WidgetTest::findByText(top(), QStringLiteral("01:05")));
        if (press.isEmpty())
            m_root->navigator.pop();
        else
            WidgetTest::click(WidgetTest::findByText(top(), press));
        QCOMPARE(shown.finish(), result);
        QCOMPARE(m_root->navigator.depth(), 1);
    }

    // Each button closes the dialog before its action runs; without a name the title says
    // "Partner".
    void partnerLeftClosesBeforeItsAction_data()
    {
        QTest::addColumn<QString>("press");
        QTest::addColumn<QString>("called");
        QTest::newRow("find someone new") << "Find someone new"
                                          << "find";
        QTest::newRow("go home") << "Go home"
                                 << "home";
    }
    void partnerLeftClosesBeforeItsAction()
    {
        QFETCH(QString, press);
        QFETCH(QString, called);
        QString ran;
        // Not a depth a navigator can have, so the check below also fails if neither callback ran.
        int depthWhenRun = -1;
        auto shown = TaskTest::start(PartnerLeftModal::show(
            m_root->home,
            [&] {
                ran = QStringLiteral("find");
                // Taken inside the callback, since a reading after the click could not tell which
                // came first. Depth 1 means the dialog was already popped; 2 would mean it was
                // still open.
                depthWhenRun = m_root->navigator.depth();
            },
            [&] {
                ran = QStringLiteral("home");
                depthWhenRun = m_root->navigator.depth();
            }));
        QVERIFY(WidgetTest::findByText(top(), QStringLiteral("Partner left the call")));
        QVERIFY(WidgetTest::findByText(top(), QStringLiteral("Don't worry, there are more people to meet!")));
        WidgetTest::click(WidgetTest::findByText(top(), press));
        QCOMPARE(ran, called);
        QCOMPARE(depthWhenRun, 1);
        shown.finish();
    }

    // The small hearts stay hidden for the first 180 ms and are whole at 600 ms.
    void connectionHeartTiming()
    {
        ConnectionSuccessIcon icon;
        icon.show();
        m_clock->advance(170);
        QCOMPARE(icon.heartProgress(), 0.0);
        // 420 ms in total, between the start at 180 and the end at 600.
        m_clock->advance(250);
        QVERIFY(icon.heartProgress() > 0.0 && icon.heartProgress() < 1.0);
        // 620 ms in total, 20 ms past the end: progress has to stop at 1 rather than run on.
        m_clock->advance(200);
        QCOMPARE(icon.heartProgress(), 1.0);
    }
};

TALVIO_TEST_MAIN(TestCallModals)
#include "tst_call_modals.moc"
