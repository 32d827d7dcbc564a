#include "app/core/notices/app_notices.h"
#include "app/features/chat/chat_home_state.h"
#include "app/services/api/chat_service.h"
#include "tests/chat/chat_home_rig.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

namespace {

// A rig whose conversation holds two stored exchanges of one session, read back as history.
struct StoredChatRig : ChatHomeRig {
    static constexpr auto kSession = "session-actions";

    StoredChatRig()
    {
        ChatStreamArea& chat = backend.area<ChatStreamArea>();
        chat.addExchange(userId, QString::fromLatin1(kSession), QStringLiteral("I slept badly again."));
        chat.addExchange(userId, QString::fromLatin1(kSession), QStringLiteral("Work was calmer today."));
        TaskTest::waitForTask(state->getChatHistory());
    }

    int indexOfText(const QString& text) const
    {
        for (int i = 0; i < messages().size(); ++i) {
            if (ChatHomeState::messageCopyText(messages().at(i)) == text)
                return i;
        }
        return -1;
    }
};

// The deleted message's time as sent, in seconds whatever its JSON kind.
double timeOf(const nlohmann::ordered_json& body)
{
    const auto& time = body.at("timestamp");
    return time.is_number() ? time.get<double>() : QString::fromStdString(time.get<std::string>()).toDouble();
}

QStringList noticesOf(const QSignalSpy& spy)
{
    QStringList texts;
    for (const QList<QVariant>& call : spy)
        texts.append(call.at(1).toString());
    return texts;
}

} // namespace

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
        QTest::newRow("user text as stored") << " hi "
                                             << ""
                                             << ""
                                             << " hi " << false;
        QTest::newRow("reply") << ""
                               << "Hello there."
                               << "<think>x</think>Hello there."
                               << "Hello there." << true;
        QTest::newRow("full text when the reply is blank") << ""
                                                           << "  "
                                                           << "kept"
                                                           << "kept" << true;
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
        QCOMPARE(ChatHomeState::messageCopyText(message).value_or(QString()), copy);
        QCOMPARE(ChatHomeState::messageCopyText(message).has_value(), !copy.isEmpty());
        QCOMPARE(ChatHomeState::isAssistantMessage(message), assistant);
    }

    void copyPutsTheTextOnTheClipboard()
    {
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
        const int index = rig.indexOfText(ChatStreamArea::replyTo(QStringLiteral("Work was calmer today.")));
        QVERIFY(index >= 0);
        const QString replyId = rig.messages().at(index).assistantMessageId.value_or(QString());
        QVERIFY(!replyId.isEmpty());
        QSignalSpy notices(&AppNotices::instance(), &AppNotices::notice);

        TaskTest::waitForTask(rig.state->handleSaveAction(index, true));
        QVERIFY(rig.messages().at(index).saved);
        QVERIFY(!rig.messages().at(index).saving);
        const nlohmann::ordered_json body = rig.backend.server().requestsTo("/setMessageSaved").last().json();
        QCOMPARE(QString::fromStdString(body.value("message_id", std::string())), replyId);
        QCOMPARE(body.value("saved", false), true);
        QCOMPARE(QString::fromStdString(body.value("session_id", std::string())),
            QString::fromLatin1(StoredChatRig::kSession));

        TaskTest::waitForTask(rig.state->handleSaveAction(index, false));
        QVERIFY(!rig.messages().at(index).saved);
        QCOMPARE(noticesOf(notices), QStringList({ "Message saved to bookmarks", "Bookmark removed" }));
        const nlohmann::ordered_json stored = rig.backend.area<ChatStreamArea>().messagesOf(rig.userId);
        for (const auto& item : stored)
            QCOMPARE(item.value("is_saved", true), false);
    }

    // The message fades for 300 ms, then leaves the list, then the backend deletes it by id, with
    // the time in seconds.
    void aDeletedMessageLeavesAfterItsFade()
    {
        StoredChatRig rig;
        const int index = rig.indexOfText(QStringLiteral("I slept badly again."));
        QVERIFY(index >= 0);
        const ChatDisplayMessagesResponse message = rig.messages().at(index);
        const int before = static_cast<int>(rig.messages().size());
        QSignalSpy notices(&AppNotices::instance(), &AppNotices::notice);

        QCoro::Task<bool> deletion = rig.state->deleteMessage(index);
        QVERIFY(rig.messages().at(index).deleting);
        rig.f.clock.advance(ChatHomeState::kDeleteFadeMs - 1);
        QCOMPARE(rig.messages().size(), before);
        rig.f.clock.advance(1);
        QCOMPARE(rig.messages().size(), before - 1);
        QVERIFY(TaskTest::waitForTask(std::move(deletion)));

        const nlohmann::ordered_json body = rig.backend.server().requestsTo("/deleteMessage").last().json();
        QCOMPARE(QString::fromStdString(body.value("message_id", std::string())), *message.messageId);
        QCOMPARE(QString::fromStdString(body.value("sender", std::string())), QStringLiteral("user"));
        QCOMPARE(timeOf(body), *message.timestamp);
        QCOMPARE(noticesOf(notices), QStringList({ "Message deleted" }));
        QCOMPARE(rig.backend.area<ChatStreamArea>().messagesOf(rig.userId).size(), 3u);
    }

    // A delete the backend refuses puts the message back in its old place, not at the end.
    void aRefusedDeleteRestoresTheMessageInPlace()
    {
        StoredChatRig rig;
        const int index = rig.indexOfText(QStringLiteral("I slept badly again."));
        QVERIFY(index >= 0 && index + 1 < rig.messages().size());
        const ChatHomeState::Messages before = rig.messages();
        const ChatDisplayMessagesResponse message = before.at(index);
        // Gone already (another device deleted it): the backend answers that it is not found.
        QVERIFY(TaskTest::waitForTask(ChatService::deleteMessage(
            message.messageId, QStringLiteral("user"), *message.sessionId, rig.token, *message.timestamp)));
        QSignalSpy notices(&AppNotices::instance(), &AppNotices::notice);

        QCoro::Task<bool> deletion = rig.state->deleteMessage(index);
        rig.f.clock.advance(ChatHomeState::kDeleteFadeMs);
        QVERIFY(!TaskTest::waitForTask(std::move(deletion)));
        QCOMPARE(rig.messages(), before);
        QCOMPARE(noticesOf(notices), QStringList({ "Failed to delete message" }));
    }

    // A reply made on this device has no id to report; a stored one opens the form, mutes the
    // reply audio, and a "Success" marks it reported.
    void reportNeedsTheReplyId()
    {
        StoredChatRig rig;
        QSignalSpy notices(&AppNotices::instance(), &AppNotices::notice);
        const int stored = rig.indexOfText(ChatStreamArea::replyTo(QStringLiteral("I slept badly again.")));
        QVERIFY(stored >= 0);
        rig.state->updatePageReference(true);
        const std::optional<QString> id = rig.state->beginReport(stored);
        QCOMPARE(id, rig.messages().at(stored).assistantMessageId);
        QVERIFY(!rig.state->isPageActive());
        rig.state->endReport(QStringLiteral("Error"));
        QVERIFY(rig.state->isPageActive());
        QVERIFY(!rig.messages().at(stored).reported);
        QVERIFY(rig.state->beginReport(stored));
        rig.state->endReport(QStringLiteral("Success"));
        QVERIFY(rig.messages().at(stored).reported);
        QVERIFY2(!rig.state->beginReport(stored), "a reported reply is not reported twice");
        QVERIFY(notices.isEmpty());

        // A reply streamed on this screen has no id yet.
        rig.type(QStringLiteral("Thanks, that helps."));
        TaskTest::waitForTask(rig.state->sendCurrentMessage(QStringLiteral("send_button")));
        const int local = static_cast<int>(rig.messages().size()) - 1;
        QVERIFY(rig.replyEnded(local));
        QVERIFY(!rig.state->beginReport(local));
        QCOMPARE(noticesOf(notices), QStringList({ "Unable to report this response right now" }));
        QVERIFY(rig.state->isPageActive());
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_MAIN(TestChatMessageActions)
#include "tst_chat_message_actions.moc"
