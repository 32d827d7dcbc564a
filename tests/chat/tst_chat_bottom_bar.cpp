/*
 * Drives the chat's bottom bar and its parts, the text input, the microphone button and the
 * attachment picker, with simulated clicks and keys. The bar tests share a rig whose action
 * callbacks only count, so a test changes the bar's state, moves the virtual clock past the switch
 * between text and voice, acts on a control and compares the counters. The microphone button and
 * the picker are also built on their own, without the bar.
 */
#include "app/core/design/focus_node.h"
#include "app/features/chat/chat_attachment_picker.h"
#include "app/features/chat/chat_bar_buttons.h"
#include "app/features/chat/chat_bottom_bar.h"
#include "app/features/chat/chat_input_field.h"
#include "packages/design_system/foundation/text_editing_controller.h"
#include "tests/support/root_navigator.h"
#include "tests/support/virtual_clock.h"

#include <QTest>

namespace {

// A bottom bar with counters for each action it runs.
struct BarRig {
    // Member order matters: the bar comes last and is destroyed first, while the clock, controller
    // and focus node it uses still exist.
    VirtualClock clock;
    TextEditingController controller;
    FocusNode focus;
    // The send button counts in sends and the Enter key in submits, so a test can tell which path
    // ran.
    int sends = 0;
    int submits = 0;
    int microphones = 0;
    int closes = 0;
    // The callbacks capture this, so a rig must stay where it was built and not be copied or
    // moved. Attach, keyboard and removeImage stay empty, as no test here triggers them.
    ChatBottomBar bar { &controller, &focus,
        ChatBottomBarActions { .attach = {},
            .microphone = [this] { ++microphones; },
            .keyboard = {},
            .close = [this] { ++closes; },
            .send = [this] { ++sends; },
            .submit = [this] { ++submits; },
            .removeImage = {} } };

    BarRig()
    {
        // Shown at once, because Qt reports children of a hidden window as not visible, whatever
        // their own state.
        bar.resize(400, 140);
        bar.show();
    }

    // The first flag of setState picks the text bar. The input bar stays hidden while the bars
    // switch, so the clock moves 20 ms beyond the switch before a test touches it.
    void openText(std::optional<QString> image = std::nullopt)
    {
        bar.setState(true, false, false, image);
        clock.advance(ChatBottomBar::kSwitchMs + 20);
    }
};

} // namespace

class TestChatBottomBar : public QObject {
    Q_OBJECT

private slots:
    // White space alone, line breaks included, counts as nothing to send, while an image is enough
    // without text. The hint depends on the image only.
    void sendIsEnabledBySomethingToSend_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("image");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("hint");
        QTest::newRow("empty") << "" << false << false << "Type a message...";
        QTest::newRow("only spaces") << "   \n " << false << false << "Type a message...";
        QTest::newRow("text") << " hi " << false << true << "Type a message...";
        QTest::newRow("an image alone") << "" << true << true << "Add a message...";
    }

    // The send button sends only when enabled, though every tap ticks; Enter likewise.
    void sendIsEnabledBySomethingToSend()
    {
        QFETCH(QString, text);
        QFETCH(bool, image);
        QFETCH(bool, enabled);
        QFETCH(QString, hint);
        BarRig rig;
        // The path leads to no picture; having an image set is what enables sending.
        rig.openText(image ? std::optional(QStringLiteral("/nonexistent/picked.jpg")) : std::nullopt);
        rig.controller.setText(text);
        ChatInputBar* input = rig.bar.inputBar();
        QCOMPARE(input->sendButton()->isSendEnabled(), enabled);
        QCOMPARE(input->field()->placeholderText(), hint);
        QTest::mouseClick(input->sendButton(), Qt::LeftButton);
        QCOMPARE(rig.sends, enabled ? 1 : 0);
        QTest::keyClick(input->field(), Qt::Key_Return);
        QCOMPARE(rig.submits, enabled ? 1 : 0);
        // The bar never clears or trims the text itself: " hi " keeps its spaces after both
        // actions. In the white-space row it also shows that a refused Enter adds no line break.
        QCOMPARE(rig.controller.text(), text);
    }

    // Enter sends, Shift+Enter breaks the line and sends nothing.
    void enterSendsAndShiftEnterBreaksTheLine()
    {
        BarRig rig;
        rig.openText();
        ChatInputField* field = rig.bar.inputBar()->field();
        QTest::keyClicks(field, QStringLiteral("first"));
        QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(field, QStringLiteral("second"));
        QCOMPARE(rig.controller.text(), QStringLiteral("first\nsecond"));
        QCOMPARE(rig.submits, 0);
        // Key_Enter is the keypad's key and Key_Return the main one; both have to submit.
        QTest::keyClick(field, Qt::Key_Enter);
        QCOMPARE(rig.submits, 1);
        QCOMPARE(rig.controller.text(), QStringLiteral("first\nsecond"));
    }

    // The text bar and the voice bar trade places over 350 ms, both ways.
    void theBarsSwitchWithATransition()
    {
        BarRig rig;
        // Before the first setState the bar shows its voice side.
        QVERIFY(rig.bar.voiceBar()->isVisible());
        rig.bar.setState(true, false, false, std::nullopt);
        QVERIFY(rig.bar.isSwitching());
        QVERIFY(!rig.bar.inputBar()->isVisible());
        rig.clock.advance(ChatBottomBar::kSwitchMs + 20);
        QVERIFY(!rig.bar.isSwitching());
        QVERIFY(rig.bar.inputBar()->isVisible());
        QVERIFY(!rig.bar.voiceBar()->isVisible());
        rig.bar.setState(false, false, false, std::nullopt);
        QVERIFY(rig.bar.isSwitching());
        rig.clock.advance(ChatBottomBar::kSwitchMs + 20);
        QVERIFY(rig.bar.voiceBar()->isVisible());
        QVERIFY(!rig.bar.inputBar()->isVisible());
        // A click after the round trip shows that the returning voice bar takes input again.
        QTest::mouseClick(rig.bar.voiceBar()->micButton(), Qt::LeftButton);
        QCOMPARE(rig.microphones, 1);
    }

    // The look travels as an int, which the data table and QCOMPARE can store and print directly.
    // The last row sets both flags to fix their precedence.
    void micLook_data()
    {
        QTest::addColumn<bool>("recording");
        QTest::addColumn<bool>("transcribing");
        QTest::addColumn<int>("look");
        QTest::newRow("idle") << false << false << int(MicButton::Look::idle);
        QTest::newRow("recording") << true << false << int(MicButton::Look::recording);
        QTest::newRow("transcribing") << false << true << int(MicButton::Look::transcribing);
        QTest::newRow("transcribing wins") << true << true << int(MicButton::Look::transcribing);
    }

    void micLook()
    {
        QFETCH(bool, recording);
        QFETCH(bool, transcribing);
        QFETCH(int, look);
        VirtualClock clock;
        MicButton button(recording, transcribing, {});
        QCOMPARE(int(button.look()), look);
        QCOMPARE(button.isPulsing(), recording || transcribing);
    }

    // A button made recording pulses at once; the pulse survives the change to transcribing and
    // stops at 0 the moment both flags are off.
    void thePulseFollowsTheFlags()
    {
        // The idle button is the control case: half a pulse later it is still at 0.
        VirtualClock clock;
        MicButton idle(false, false, {});
        clock.advance(MicButton::kPulseMs / 2);
        QCOMPARE(idle.pulse(), 0.0);

        MicButton button(true, false, {});
        clock.advance(MicButton::kPulseMs / 2);
        const double rising = button.pulse();
        QVERIFY(rising > 0.0 && rising < 1.0);
        // Together with the first half this makes 4/3 of a run, so the pulse has passed its peak
        // and is a third of the way back.
        clock.advance(MicButton::kPulseMs / 2 + MicButton::kPulseMs / 3);
        QVERIFY2(button.pulse() < 1.0 && button.pulse() > 0.0, "runs back after reaching 1");
        // Going through both flags on leaves no moment with both off, which would stop the pulse
        // and reset it to 0.
        button.setFlags(true, true);
        button.setFlags(false, true);
        QVERIFY(button.isPulsing());
        // Three more full runs show that the pulse repeats for as long as a flag is set.
        clock.advance(MicButton::kPulseMs * 3);
        QVERIFY(button.isPulsing());
        button.setFlags(false, false);
        QVERIFY(!button.isPulsing());
        QCOMPARE(button.pulse(), 0.0);
        // The clock runs on to show that no leftover tick moves the stopped pulse away from 0.
        clock.advance(MicButton::kPulseMs);
        QCOMPARE(button.pulse(), 0.0);
    }

    void thePickerOffersItsSources_data()
    {
        QTest::addColumn<bool>("camera");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("library and camera") << true << QStringList({ "Choose File", "Camera" });
        QTest::newRow("without a camera action") << false << QStringList({ "Choose File" });
    }

    // Each card runs its action; a picker without a camera action gives the library the whole row.
    void thePickerOffersItsSources()
    {
        QFETCH(bool, camera);
        QFETCH(QStringList, labels);
        QStringList ran;
        // An empty function, not a separate flag, tells the picker that there is no camera.
        ChatAttachmentPicker picker([&] { ran << "library"; },
            camera ? std::function<void()>([&] { ran << "camera"; }) : std::function<void()>());
        picker.resize(420, picker.sizeHint().height());
        // The picker has a show() of its own, the static one that opens it as a sheet and hides
        // QWidget's, so the base version is named explicitly.
        picker.QWidget::show();
        QStringList shown;
        for (OptionCard* card : picker.options())
            shown << card->text();
        QCOMPARE(shown, labels);
        for (OptionCard* card : picker.options())
            QTest::mouseClick(card, Qt::LeftButton);
        QCOMPARE(ran, camera ? QStringList({ "library", "camera" }) : QStringList({ "library" }));
        // At a width of 420 the single card must be wider than 315; two equal cards side by side
        // could have at most 210 each.
        if (!camera)
            QVERIFY(picker.options().first()->width() > picker.width() * 3 / 4);
    }

    // The sheet opens over the navigator and completes once closed.
    void thePickerClosesWithItsCloseControl()
    {
        RootNavigator root;
        root.navigator.show();
        bool done = false;
        // The context and the flag are parameters, not captures: captures would die with the
        // temporary lambda, while parameters live in the coroutine's frame. QCoro starts the task
        // at once, so the picker can be looked up right after the call, and dropping the returned
        // task does not cancel it.
        [](QWidget* context, bool& flag) -> QCoro::Task<> {
            co_await ChatAttachmentPicker::show(context, {}, {}, {});
            flag = true;
        }(root.home, done);
        auto* picker = root.navigator.findChild<ChatAttachmentPicker*>();
        QVERIFY(picker);
        root.navigator.pop();
        // Turns the event loop for up to two seconds of real time, so the coroutine can resume
        // after the pop and set the flag.
        QVERIFY(QTest::qWaitFor([&] { return done; }, 2000));
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_MAIN(TestChatBottomBar)
#include "tst_chat_bottom_bar.moc"
