#pragma once

#include "app/utils/iso_date_time.h"
#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/fake_backend.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <variant>

// Direct messages: the messaging registration, channels (direct ones are unique per pair),
// messages in pages of kPageSize, newest first, with edits and reactions, upload addresses for images and voice
// notes (PUT to /uploads/<id>, read back with GET), and voice-note transcripts. Every user starts
// with a conversation with Maya: her greeting, an invitation to her party's lobby and her request
// to share a clip of a past call with the user. Made-up people answer a text message
// kPartnerReplyMs later and approve a clip request kClipApprovalMs later. New and edited messages
// go out on the messaging sockets. A send that carries "client_message_id" is stored once per
// sender and id: a repeat is answered with the message stored the first time. POST /dev/party/invite makes Maya invite
// every user she knows
// (?user_id= only one) to a new party of hers, so the invitation is the conversation's last
// message again.
class DmArea : public FakeBackendArea {
public:
    using Json = nlohmann::ordered_json;

    static constexpr int kPageSize = 50;
    static constexpr qint64 kPartnerReplyMs = 3000;
    static constexpr qint64 kClipApprovalMs = 4000;
    static constexpr auto kSeedPartner = "partner-maya";
    // The past call with the seed partner: two hours ago, 12 minutes 40 seconds long; its second clip
    // is rendered after this many reads of the call's clips.
    static constexpr qint64 kPastCallSecondsAgo = 2 * 3600;
    static constexpr qint64 kPastCallSeconds = 12 * 60 + 40;
    static constexpr int kPastCallRenderPolls = 3;

    void install(FakeBackend& backend) override;
    // Starts the user's conversation with Maya, and their past call with her, the first time they
    // come.
    void welcome(const CognitoArea::Identity& who);

    // Posts content from one user into their direct channel with another (opened when new), as
    // the backend does for party invitations and notices.
    void postDirect(const QString& fromUserId, const QString& toUserId, const QString& content);
    // Maya opens a new party lobby and invites the user to it in their conversation.
    void inviteFromMaya(const QString& userId);

private:
    using Identity = CognitoArea::Identity;

    struct Reaction {
        QString emoji;
        QStringList userIds;
    };
    struct Message {
        QString id;
        QString senderId;
        QString content;
        IsoDateTime createdAt;
        std::optional<IsoDateTime> editedAt;
        QList<Reaction> reactions;
        QString clientId; // the sender's, when given
    };
    struct Channel {
        QString id;
        std::optional<QString> name;
        bool isGroup = false;
        QStringList members;
        IsoDateTime createdAt;
        QList<Message> messages;
        QHash<QString, int> unread; // by user id
        // The message stored for each sender's client message id: a send repeated after a lost
        // answer is stored once.
        QHash<QString, QString> sentByClientId; // sender id + "/" + client id → message id
    };
    struct Upload {
        QString contentType;
        QByteArray bytes;
        bool received = false;
    };

    FakeResponse registerUser(const RecordedRequest& request, const Identity& who);
    FakeResponse channels(const Identity& who);
    using ChannelHandler = std::function<FakeResponse(const RecordedRequest&, const Identity&, Channel&)>;
    using MessageHandler = std::function<FakeResponse(const RecordedRequest&, const Identity&, Channel&, Message&)>;

    FakeResponse messages(const RecordedRequest& request, const Identity& who, Channel& channel);
    FakeResponse send(const RecordedRequest& request, const Identity& who, Channel& channel);
    FakeResponse edit(const RecordedRequest& request, const Identity& who, Channel& channel, Message& message);
    FakeResponse react(const RecordedRequest& request, const Identity& who, Message& message, bool add);
    FakeResponse create(const RecordedRequest& request, const Identity& who);
    FakeResponse uploadUrl(const RecordedRequest& request, const Identity& who, const char* kind);
    FakeResponse transcribe(const RecordedRequest& request);
    FakeResponse putUpload(const RecordedRequest& request);
    FakeResponse getUpload(const RecordedRequest& request) const;

    // The channel of the request's "{channelId}" when who is a member; otherwise the refusal.
    std::variant<Channel*, FakeResponse> memberChannel(const QString& channelId, const Identity& who);
    Message& post(Channel& channel, const QString& senderId, const QString& content);
    void publish(const Channel& channel, const char* eventType, const Message& message);
    void scheduleReply(const QString& channelId, const QString& partnerId);
    void scheduleClipApproval(const QString& channelId, const QString& partnerId, const QString& clipId);
    Channel& openChannel(QStringList members, std::optional<QString> name, bool isGroup);
    Json channelJson(const Channel& channel, const QString& viewerId) const;
    static Json messageJson(const Channel& channel, const Message& message);

    FakeBackend* m_backend = nullptr;
    QObject m_context; // of the scheduled replies: they end with the area
    std::map<QString, Channel> m_channels; // by id
    QSet<QString> m_registered;
    QSet<QString> m_welcomed;
    std::map<QString, Upload> m_uploads; // by id
};
