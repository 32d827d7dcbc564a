#pragma once

#include "app/features/results/clip_share_action.h"
#include "app/features/results/video_session_result.h"
#include "app/models/clip_item.h"

#include <QList>
#include <QObject>
#include <QVariant>

#include <optional>

class TranscriptWatch;

// The logic of the page after a call with a stranger: the friend request to the partner, the
// transcript and insights as they arrive, the room's clips to offer the partner, and the ways on.
// The view renders its state and carries out what it asks for (closing, the companion, snacks).
class VideoCallResultsController : public QObject {
    Q_OBJECT
public:
    static constexpr auto kFindNew = "find_new";
    static constexpr auto kFriendSource = "results_screen";

    explicit VideoCallResultsController(VideoSessionResult result, QObject* parent = nullptr);

    // Tracks the viewing and starts the three loads (transcript, clips, friend status), none
    // awaiting another.
    void start();

    const VideoSessionResult& result() const { return m_result; }
    const TranscriptWatch& transcript() const { return *m_transcript; }
    TranscriptWatch* transcriptWatch() const { return m_transcript; }
    const QList<ClipItem>& highlights() const { return m_highlights; }
    bool friendRequestSent() const { return m_friendRequestSent; }
    bool isSendingFriendRequest() const { return m_isSendingFriendRequest; }
    bool friendRequestFailed() const { return m_friendRequestFailed; }
    bool isFriend() const { return m_isFriend; }
    // "Talk to Talvio About This" is offered: insights arrived, or the transcript completed.
    bool offersTalvio() const;

    void sendFriendRequest();
    // Tracks the tap and asks to close with "find_new": the user lands where the search began.
    void findSomeoneNew();
    // Tracks the tap and asks for the companion with the call's context text.
    void talkToTalvio();
    // Offers clip to the partner. Without a partner or a token nothing happens (the picker stays);
    // otherwise the picker is closed first, then the request runs and its snack bar is asked for.
    QCoro::Task<> shareClip(ClipItem clip);

signals:
    void changed();
    void closeRequested(const QVariant& value);
    void talvioRequested(const QString& initialMessage);
    void pickerCloseRequested();
    void snackRequested(const ClipShareSnack& snack);

private:
    QCoro::Task<> loadHighlights();
    QCoro::Task<> checkExistingFriendStatus();
    QCoro::Task<> doSendFriendRequest();

    VideoSessionResult m_result;
    TranscriptWatch* m_transcript = nullptr;
    QList<ClipItem> m_highlights;
    bool m_friendRequestSent = false;
    bool m_isSendingFriendRequest = false;
    bool m_friendRequestFailed = false;
    bool m_isFriend = false;
};
