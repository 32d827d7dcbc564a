/*
 * Drives the actions on a single chat message (copy, bookmark, delete, report) against a fake
 * backend. A test usually checks three sides of one action: the message list the screen holds, the
 * request the backend received and the notice shown to the user. StoredChatRig supplies messages
 * that came back as history and so carry ids, while messages sent during a test have none. Time is
 * the rig's own clock, which tests advance by hand to step through the delete fade and the retry
 * waits. Notice lists are compared whole, so a spy has to be created after any set-up that posts
 * notices itself.
 */
#include "app/core/notices/app_notices.h"
#include "app/features/chat/chat_home_state.h"
#include "app/features/chat/report_pop_up.h"
#include "app/services/api/chat_service.h"
#include "packages/design_system/foundation/text_editing_controller.h"
#include "tests/chat/chat_home_rig.h"
#include "tests/support/root_navigator.h"
#include "tools/fake-backend/insight_area.h"

#include <QAbstractButton>
#include <QPointer>

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

namespace {

// A rig whose conversation holds two stored exchanges of one session, read back as history.
struct StoredChatRig : ChatHomeRig {
    // Shared with the tests, which compare it with the session_id of the requests. It is a Latin-1
    // literal, hence the fromLatin1 at each use.
    static constexpr auto kSession = "session-actions";

    // The exchanges must be in the backend before the history is read, because the screen's list
    // is filled from that one read. Each exchange stores a user message and its reply, so the
    // tests start with four messages.
    StoredChatRig()
    {
        ChatStreamArea& chat = backend.area<ChatStreamArea>();
        chat.addExchange(userId, QString::fromLatin1(kSession), QStringLiteral("I slept badly again."));
        chat.addExchange(userId, QString::fromLatin1(kSession), QStringLiteral("Work was calmer today."));
        TaskTest::waitForTask(state->getChatHistory());
    }

    // Finds a message by the text that copying it would give, so one lookup serves user messages
    // and replies alike. Returns the first match, or -1 when there is none; callers check this
    // before they use the index.
    int indexOfText(const QString& text) const
    {
        for (int i = 0; i < messages().size(); ++i) {
            // The copy text is an optional. An empty optional never equals a string, so messages
            // with nothing to copy are passed over.
            if (ChatHomeState::messageCopyText(messages().at(i)) == text)
                return i;
        }
        return -1;
    }
};

// The deleted message's time as sent, in seconds whatever its JSON kind.
double timeOf(const nlohmann::ordered_json& body)
{
    // at() throws when the body has no timestamp, so a missing time cannot pass as 0.
    const auto& time = body.at("timestamp");
    return time.is_number() ? time.get<double>() : QString::fromStdString(time.get<std::string>()).toDouble();
}

// The notice signal carries the kind at argument 0, the text at 1 and the snack bar's look at 2.
// This collects the texts in the order they were posted.
QStringList noticesOf(const QSignalSpy& spy)
{
    QStringList texts;
    for (const QList<QVariant>& call : spy)
        texts.append(call.at(1).toString());
    return texts;
}

} // namespace

// AppNotices is one shared instance, so a spy on it records whatever is posted from its creation
// on, whichever rig caused it.
class TestChatMessageActions : public QObject {
    Q_OBJECT

private slots:
    void copyTextAndKind_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("full");
        QTest::addColumn<QString>("copy");
        QTest::addColumn<bool>("assistant");
        // The spaces around the text must survive: blankness is judged on the text, but the copy
        // is not trimmed.
        QTest::newRow("user text as stored") << " hi "
                                             << ""
                                             << ""
                                             << " hi " << false;
        // With both a reply and a full text present, the reply wins, which keeps the think block
        // out of the copy.
        QTest::newRow("reply") << ""
                               << "Hello there."
                               << "<think>x</think>Hello there."
                               << "Hello there." << true;
        // A reply of two spaces counts as blank, so the full text is used and the message still
        // counts as the assistant's.
        QTest::newRow("full text when the reply is blank") << ""
                                                           << "  "
                                                           << "kept"
                                                           << "kept" << true;
        // A space, a newline and a tab are all blank. The empty copy column stands for no copy
        // text at all, not for an empty string to be copied.
        QTest::newRow("all blank: nothing to copy") << " "
                                                    << "\n"
                                                    << "\t"
                                                    << "" << false;
        QTest::newRow("a pending reply counts as the user's") << ""
                                                              << ""
                                                              << ""
                                                              << "" << false;
    }

    // The sheet offers copy only with a copy text, and report only for a companion reply.
    void copyTextAndKind()
    {
        QFETCH(QString, user);
        QFETCH(QString, reply);
        QFETCH(QString, full);
        QFETCH(QString, copy);
        QFETCH(bool, assistant);
        ChatDisplayMessagesResponse message;
        message.messageText = user;
        message.responseText = reply;
        message.fullText = full;
        // value_or turns a missing copy text into an empty string, so this line alone could not
        // tell the two apart. The has_value check after it does: blank messages must give no
        // value.
        QCOMPARE(ChatHomeState::messageCopyText(message).value_or(QString()), copy);
        QCOMPARE(ChatHomeState::messageCopyText(message).has_value(), !copy.isEmpty());
        QCOMPARE(ChatHomeState::isAssistantMessage(message), assistant);
    }

    void copyPutsTheTextOnTheClipboard()
    {
        // Created before the rig, so it may also hold notices from the rig's set-up. That is why
        // the last notice is compared here and not the whole list.
        QSignalSpy notices(&AppNotices::instance(), &AppNotices::notice);
        ChatHomeRig rig;
        rig.state->handleCopyAction(QStringLiteral(" as stored "));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral(" as stored "));
        QCOMPARE(noticesOf(notices).last(), QStringLiteral("Message copied to clipboard"));
    }

    // A reply is bookmarked by its id and unbookmarked again; the backend keeps the flag.
    void aReplyIsSavedAndUnsaved()
    {
        StoredChatRig rig;
        // replyTo gives the fake backend's answer to a user text, so the test can look up the
        // reply without repeating its wording.
        const int index = rig.indexOfText(ChatStreamArea::replyTo(QStringLiteral("Work was calmer today.")));
        QVERIFY(index >= 0);
        const QString replyId = rig.messages().at(index).assistantMessageId.value_or(QString());
        // An empty id would make the later comparison with message_id meaningless, since a missing
        // field is also read as an empty string.
        QVERIFY(!replyId.isEmpty());
        QSignalSpy notices(&AppNotices::instance(), &AppNotices::notice);

        TaskTest::waitForTask(rig.state->handleSaveAction(index, true));
        QVERIFY(rig.messages().at(index).saved);
        // The saving state must end with the request; the flag alone would not show that.
        QVERIFY(!rig.messages().at(index).saving);
        const nlohmann::ordered_json body = rig.backend.server().requestsTo("/setMessageSaved").last().json();
        QCOMPARE(QString::fromStdString(body.value("message_id", std::string())), replyId);
        // The default is the opposite of the expected value, so a request without the field fails.
        // The check on is_saved at the end of this test does the same with a default of true.
        QCOMPARE(body.value("saved", false), true);
        QCOMPARE(QString::fromStdString(body.value("session_id", std::string())),
            QString::fromLatin1(StoredChatRig::kSession));

        // The same index is still valid, because a bookmark change alters the message and not the
        // list.
        TaskTest::waitForTask(rig.state->handleSaveAction(index, false));
        QVERIFY(!rig.messages().at(index).saved);
        QCOMPARE(noticesOf(notices), QStringList({ "Message saved to bookmarks", "Bookmark removed" }));
        // Floating snack bars, not toasts.
        for (const QList<QVariant>& posted : notices) {
            QCOMPARE(posted.at(0).value<AppNotices::Kind>(), AppNotices::Kind::Plain);
            QCOMPARE(posted.at(2).value<AppNotices::SnackBar>(),
                (AppNotices::SnackBar { .durationMs = 2000, .hidesCurrent = true }));
        }
        const nlohmann::ordered_json stored = rig.backend.area<ChatStreamArea>().messagesOf(rig.userId);
        for (const auto& item : stored)
            QCOMPARE(item.value("is_saved", true), false);
    }

    void aRefusedBookmarkKeepsTheFlag_data()
    {
        // The columns are the wanted flag, whether the backend drops the connection instead of
        // answering, and the one notice expected at the end.
        QTest::addColumn<bool>("save");
        QTest::addColumn<bool>("outage");
        QTest::addColumn<QString>("toast");
        QTest::newRow("save of a message the backend lost") << true << false << "Failed to save message";
        QTest::newRow("unsave of a message the backend lost") << false << false << "Failed to remove bookmark";
        QTest::newRow("save while the backend is unreachable, after the retries")
            << true << true << "Failed to save message";
    }

    // A bookmark change the backend refuses leaves the flag as it was and clears the saving state.
    void aRefusedBookmarkKeepsTheFlag()
    {
        QFETCH(bool, save);
        QFETCH(bool, outage);
        QFETCH(QString, toast);
        StoredChatRig rig;
        const int index = rig.indexOfText(ChatStreamArea::replyTo(QStringLiteral("I slept badly again.")));
        QVERIFY(index >= 0);
        // To remove a bookmark there must be one, so the unsave row first saves the message. This
        // has to happen while the backend still has the message, as it would refuse the save
        // afterwards.
        if (!save)
            TaskTest::waitForTask(rig.state->handleSaveAction(index, true));
        const bool before = rig.messages().at(index).saved;
        // Checks the starting point: the flag is the opposite of the one asked for, so a wrongly
        // applied change would show.
        QCOMPARE(before, !save);
        const ChatDisplayMessagesResponse reply = rig.messages().at(index);
        if (outage) {
            // Drops the connection for this one route; the message itself stays stored.
            rig.backend.server().on("POST", "/setMessageSaved", FakeResponse::drop());
        } else {
            // Deletes through the service and not through the screen's state, so the backend loses
            // the message while the screen still lists it.
            QVERIFY(TaskTest::waitForTask(ChatService::deleteMessage(
                reply.assistantMessageId, QStringLiteral("assistant"), *reply.sessionId, rig.token, *reply.timestamp)));
        }
        // Created after the unsave row's preparing save, whose own notice would otherwise be
        // counted.
        QSignalSpy notices(&AppNotices::instance(), &AppNotices::notice);

        // The change is started but not awaited, so that the saving state can be seen while the
        // request is under way.
        const auto change = TaskTest::start(rig.state->handleSaveAction(index, save));
        QVERIFY(rig.messages().at(index).saving);
        // The retries wait on the clock.
        QVERIFY(QTest::qWaitFor(
            [&] {
                // Each poll moves the rig's clock by 250 ms. Waits of 1, 2 and 3 s make 6000 ms,
                // so 24 polls cover them in far less real time; the 10 s limit is real time.
                rig.f.clock.advance(250);
                return change.done();
            },
            10'000));
        QCOMPARE(rig.messages().at(index).saved, before);
        QVERIFY(!rig.messages().at(index).saving);
        QCOMPARE(noticesOf(notices), QStringList({ toast }));
        // Leaves out the preparing save of the unsave row. There the server has seen two requests,
        // and 2 - 1 = 1 is the refused change; the save rows subtract nothing.
        const qsizetype sent = rig.backend.server().requestsTo("/setMessageSaved").size() - (save ? 0 : 1);
        // Qt itself may send a request again once when its connection drops.
        if (outage)
            QVERIFY2(sent >= 4, "four attempts, 1, 2 and 3 s apart");
        else
            QCOMPARE(sent, 1);
    }

    // A message sent on this screen holds its time in milliseconds; the bookmark gives the backend
    // seconds, and the backend finds it by that time.
    void aMessageSentHereIsSavedByItsTimeInSeconds()
    {
        ChatHomeRig rig(QStringLiteral("session-here"));
        rig.type(QStringLiteral("Can we talk about sleep?"));
        TaskTest::waitForTask(rig.state->sendCurrentMessage(QStringLiteral("send_button")));
        // The reply is the last entry and the message it answers stands just before it. With two
        // entries, the reply is at 1 and the sent message at 0.
        const int reply = static_cast<int>(rig.messages().size()) - 1;
        QVERIFY(rig.replyEnded(reply));
        const int sent = reply - 1;
        const ChatDisplayMessagesResponse message = rig.messages().at(sent);
        // Without an id the backend has just the time to find the message by, which makes the unit
        // of that time matter.
        QVERIFY(message.messageId.value_or(QString()).isEmpty());
        // Tells the units apart: a present-day time is about 1.7e12 in milliseconds but about
        // 1.7e9 in seconds.
        QVERIFY(*message.timestamp > 1e12);
        QSignalSpy notices(&AppNotices::instance(), &AppNotices::notice);

        TaskTest::waitForTask(rig.state->handleSaveAction(sent, true));
        const nlohmann::ordered_json body = rig.backend.server().requestsTo("/setMessageSaved").last().json();
        // Dividing by 1000.0 keeps the fraction: 1700000000123 ms becomes 1700000000.123 s.
        // QCOMPARE on doubles allows a relative difference of 1e-12, which is under 2 ms here, so
        // a time cut to whole seconds would normally fail.
        QCOMPARE(body.at("timestamp").get<double>(), *message.timestamp / 1000.0);
        QCOMPARE(QString::fromStdString(body.value("message_type", std::string())), QStringLiteral("user"));
        QCOMPARE(noticesOf(notices), QStringList({ "Message saved to bookmarks" }));
        QVERIFY(rig.messages().at(sent).saved);
        const nlohmann::ordered_json stored = rig.backend.area<ChatStreamArea>().messagesOf(rig.userId);
        // Looks for the text and the flag on the same stored entry. The defaults make entries that
        // lack either field count as no match.
        QVERIFY(std::any_of(stored.begin(), stored.end(), [](const auto& item) {
            return item.value("message_text", std::string()) == "Can we talk about sleep?"
                && item.value("is_saved", false);
        }));
    }

    // The message fades for 300 ms, then leaves the list, then the backend deletes it by id, with
    // the time in seconds.
    void aDeletedMessageLeavesAfterItsFade()
    {
        StoredChatRig rig;
        const int index = rig.indexOfText(QStringLiteral("I slept badly again."));
        QVERIFY(index >= 0);
        // A copy, since the message is gone from the list by the time its id and time are compared
        // with the request.
        const ChatDisplayMessagesResponse message = rig.messages().at(index);
        const int before = static_cast<int>(rig.messages().size());
        QSignalSpy notices(&AppNotices::instance(), &AppNotices::notice);

        // The task is kept and not awaited, because the fade waits on the rig's clock and nothing
        // would advance it. The message is already marked as deleting when the call returns.
        QCoro::Task<bool> deletion = rig.state->deleteMessage(index);
        QVERIFY(rig.messages().at(index).deleting);
        // Stops 1 ms short of the fade's end to show the message is still listed; the next
        // millisecond removes it, before the backend's answer has been waited for.
        rig.f.clock.advance(ChatHomeState::kDeleteFadeMs - 1);
        QCOMPARE(rig.messages().size(), before);
        rig.f.clock.advance(1);
        QCOMPARE(rig.messages().size(), before - 1);
        QVERIFY(TaskTest::waitForTask(std::move(deletion)));

        const nlohmann::ordered_json body = rig.backend.server().requestsTo("/deleteMessage").last().json();
        QCOMPARE(QString::fromStdString(body.value("message_id", std::string())), *message.messageId);
        QCOMPARE(QString::fromStdString(body.value("sender", std::string())), QStringLiteral("user"));
        // A message read from history already holds its time in seconds, so it is compared as it
        // is, unlike the time of a message sent on this screen.
        QCOMPARE(timeOf(body), *message.timestamp);
        QCOMPARE(noticesOf(notices), QStringList({ "Message deleted" }));
        // The floating snack bar with its check mark, in place of the one on screen, for 2 s.
        QCOMPARE(notices.last().at(0).value<AppNotices::Kind>(), AppNotices::Kind::Plain);
        const auto look = notices.last().at(2).value<AppNotices::SnackBar>();
        QCOMPARE(look.icon, AppNotices::SnackBar::Icon::checkMark);
        QCOMPARE(look.durationMs, 2000);
        QVERIFY(look.hidesCurrent);
        // Two exchanges are four stored messages; one deleted leaves three, so the reply to the
        // deleted message stays.
        QCOMPARE(rig.backend.area<ChatStreamArea>().messagesOf(rig.userId).size(), 3u);
    }

    // A delete the backend refuses puts the message back in its old place, not at the end.
    void aRefusedDeleteRestoresTheMessageInPlace()
    {
        StoredChatRig rig;
        const int index = rig.indexOfText(QStringLiteral("I slept badly again."));
        // The message must not be the last one, or putting it back in its place and appending it
        // would look the same.
        QVERIFY(index >= 0 && index + 1 < rig.messages().size());
        // A copy of the whole list, taken before the delete, so that the final comparison covers
        // the order as well as the message's return.
        const ChatHomeState::Messages before = rig.messages();
        const ChatDisplayMessagesResponse message = before.at(index);
        // Gone already (another device deleted it): the backend answers that it is not found.
        QVERIFY(TaskTest::waitForTask(ChatService::deleteMessage(
            message.messageId, QStringLiteral("user"), *message.sessionId, rig.token, *message.timestamp)));
        QSignalSpy notices(&AppNotices::instance(), &AppNotices::notice);

        QCoro::Task<bool> deletion = rig.state->deleteMessage(index);
        rig.f.clock.advance(ChatHomeState::kDeleteFadeMs);
        // The task's result is false when the backend refuses, which is how a caller learns that
        // the message came back.
        QVERIFY(!TaskTest::waitForTask(std::move(deletion)));
        QCOMPARE(rig.messages(), before);
        QCOMPARE(noticesOf(notices), QStringList({ "Failed to delete message" }));
    }

    // Each step is a small command: "reason N" picks the reason at index N, "type TEXT" sets the
    // whole field to TEXT, and any other word starts dictation. An empty category means that no
    // report may be sent.
    void reportCategoryRules_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("feedback");
        QTest::newRow("nothing chosen or typed") << QStringList() << ""
                                                 << "";
        QTest::newRow("a reason alone is its own feedback") << QStringList { "reason 5" } << "Generic/Bland/Vague"
                                                            << "Generic/Bland/Vague";
        QTest::newRow("the last reason chosen")
            << QStringList { "reason 0", "reason 3" } << "Made Me Feel Misunderstood"
            << "Made Me Feel Misunderstood";
        // The two spaces after "type" are meant: the first ends the command and the second belongs
        // to the text. The field gets " Too long " and the report carries it trimmed.
        QTest::newRow("a reason, then typing: the typed text under Other")
            << QStringList { "reason 1", "type  Too long " } << "Other"
            << "Too long";
        // The last step sets the field to an empty text. Clearing it does not bring back reason 2,
        // so there is nothing to submit.
        QTest::newRow("typing and deleting again: refused") << QStringList { "reason 2", "type x", "type " } << ""
                                                            << "";
        QTest::newRow("dictation starting") << QStringList { "listen" } << "Other"
                                            << "Other";
        // The reverse order of typing after a reason: the later choice replaces both the category
        // and the typed feedback.
        QTest::newRow("a reason after typing")
            << QStringList { "type slow", "reason 4" } << "Needed More Practical Guidance"
            << "Needed More Practical Guidance";
    }

    // What Submit sends follows the reasons, the typing and the dictation; none means refused.
    void reportCategoryRules()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, category);
        QFETCH(QString, feedback);
        ReportPopUpState state;
        for (const QString& step : steps) {
            // "reason " is 7 characters long and "type " is 5, hence mid(7) and mid(5). "reason 3"
            // leaves "3", and "type " alone leaves an empty text.
            if (step.startsWith(QLatin1String("reason ")))
                state.selectReason(step.mid(7).toInt());
            else if (step.startsWith(QLatin1String("type ")))
                state.onFeedbackChanged(step.mid(5));
            else
                state.onListening();
        }
        const std::optional<ReportPopUpState::Report> report = state.report();
        // A refused report is an empty optional, not a report with empty fields, so the fields are
        // compared only when there is one.
        QCOMPARE(report.has_value(), !category.isEmpty());
        if (report)
            QCOMPARE(*report, (ReportPopUpState::Report { category, feedback }));
    }

    // Submit without a category keeps the form and sends nothing; with one the dialog closes
    // first, then the report goes out with the reply's id and the result comes back.
    void reportSubmitClosesThenSends()
    {
        ChatHomeRig rig;
        RootNavigator root;
        QStringList results;
        int cancels = 0;
        auto* form = new ReportPopUp(
            QStringLiteral("reply-7"), [&](const QString& result) { results.append(result); }, [&] { ++cancels; });
        // Becomes null when the form is destroyed, which lets the test ask about the form after it
        // has closed.
        QPointer<ReportPopUp> alive(form);
        root.navigator.pushPopup(form, PopupRouteOptions {}, { QStringLiteral("report_response"), {} });
        // The root page and the dialog make 2. A depth of 1 later means that the dialog has
        // closed.
        QCOMPARE(root.navigator.depth(), 2);

        form->submit();
        QCOMPARE(root.navigator.depth(), 2);
        // cancel() just calls the callback. The depth stays 2, so closing the dialog is up to
        // whoever supplied that callback.
        form->cancel();
        QCOMPARE(cancels, 1);
        QCOMPARE(root.navigator.depth(), 2);

        QTest::mouseClick(form->reasonChips().at(1), Qt::LeftButton);
        QVERIFY(form->reasonChips().at(1)->isChecked());
        // Typing after a reason moves the report to "Other", yet the chip's index stays selected.
        // The category sent therefore cannot be read from selectedIndex().
        form->feedbackController()->setText(QStringLiteral("It ignored my question"));
        QCOMPARE(form->state().selectedIndex(), std::optional<int>(1));
        form->submit();
        // Checked straight after submit(), before anything waits for the backend, so the dialog
        // closes without waiting for the answer.
        QCOMPARE(root.navigator.depth(), 1);
        QVERIFY(rig.waitFor([&] { return !results.isEmpty(); }));
        QCOMPARE(results, QStringList { "Success" });
        // Carries out deletions that are still queued, so the pointer check below does not depend
        // on when the event loop would get to them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(alive.isNull());
        const QList<nlohmann::ordered_json>& sent = rig.backend.area<InsightArea>().feedback();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().value("category", std::string()), std::string("Other"));
        QCOMPARE(sent.first().value("feedback", std::string()), std::string("It ignored my question"));
        QCOMPARE(sent.first().value("messageId", std::string()), std::string("reply-7"));
        QCOMPARE(QString::fromStdString(sent.first().value("user_id", std::string())), rig.userId);
    }

    // A reply made on this device has no id to report; a stored one opens the form, mutes the
    // reply audio, and a "Success" marks it reported.
    void reportNeedsTheReplyId()
    {
        StoredChatRig rig;
        QSignalSpy notices(&AppNotices::instance(), &AppNotices::notice);
        const int stored = rig.indexOfText(ChatStreamArea::replyTo(QStringLiteral("I slept badly again.")));
        QVERIFY(stored >= 0);
        // Makes the page active first; otherwise the change that beginReport causes could not be
        // seen.
        rig.state->updatePageReference(true);
        const std::optional<QString> id = rig.state->beginReport(stored);
        QCOMPARE(id, rig.messages().at(stored).assistantMessageId);
        QVERIFY(!rig.state->isPageActive());
        // Any end of the report makes the page active again, but "Error" leaves the reply
        // unreported, so a second attempt is allowed.
        rig.state->endReport(QStringLiteral("Error"));
        QVERIFY(rig.state->isPageActive());
        QVERIFY(!rig.messages().at(stored).reported);
        QVERIFY(rig.state->beginReport(stored));
        rig.state->endReport(QStringLiteral("Success"));
        QVERIFY(rig.messages().at(stored).reported);
        // This refusal is silent, as the next check shows: no notice has been posted so far. The
        // refusal for a missing id further down does post one.
        QVERIFY2(!rig.state->beginReport(stored), "a reported reply is not reported twice");
        QVERIFY(notices.isEmpty());

        // A reply streamed on this screen has no id yet.
        rig.type(QStringLiteral("Thanks, that helps."));
        TaskTest::waitForTask(rig.state->sendCurrentMessage(QStringLiteral("send_button")));
        const int local = static_cast<int>(rig.messages().size()) - 1;
        QVERIFY(rig.replyEnded(local));
        QVERIFY(!rig.state->beginReport(local));
        QCOMPARE(noticesOf(notices), QStringList({ "Unable to report this response right now" }));
        // A refused report must not mute the page, because no form opens and so no endReport would
        // follow to undo it.
        QVERIFY(rig.state->isPageActive());
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_MAIN(TestChatMessageActions)
#include "tst_chat_message_actions.moc"
