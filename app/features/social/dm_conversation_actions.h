#pragma once

#include "app/features/social/dm_conversation_controller.h"
#include "app/models/report_type.h"

#include <QColor>
#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <functional>

class QWidget;

// What the header and the menu of a conversation do about the other user: call them, open their
// profile, mute the conversation, remove them as a friend, report and block them. The outcome
// shows as snack bars on the conversation; a block closes it.
class DmConversationActions : public QObject {
    Q_OBJECT
public:
    // Removing, reporting and blocking give up after this long.
    static constexpr qint64 kRequestTimeoutMs = 30'000;
    static constexpr qint64 kReportedSnackBarMs = 4'000;

    // channelId: the conversation's channel as it is known at the time of a call.
    DmConversationActions(DmConversationArgs args, std::function<QString()> channelId, QWidget* screen);

    // The user the profile, report, block and removal are about: the recipient, else the channel.
    QString targetUserId() const;

    // "view_profile", "search", "mute", "remove_friend", "report" or "block"; anything else does
    // nothing.
    void handleMenuAction(const QString& value);
    // callType: "audio" or "video".
    void startCall(const QString& callType);
    QCoro::Task<> openViewProfile();
    void muteConversation();
    QCoro::Task<> removeFriend();
    QCoro::Task<> reportUser();
    QCoro::Task<> blockUser();

signals:
    void searchRequested();
    // A block went through: the conversation closes.
    void closeRequested();

private:
    enum class Tone { brand, success, failure };
    void showSnackBar(const QString& message, Tone tone, qint64 durationMs = 4'000);
    void track(const char* event, bool withUser = false);
    static QCoro::Task<> submitReport(
        QPointer<DmConversationActions> self, QString target, ReportType type, QString description);

    const DmConversationArgs m_args;
    std::function<QString()> m_channelId;
    QPointer<QWidget> m_screen;
};
