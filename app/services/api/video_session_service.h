#pragma once

#include "app/api/api_base_service.h"
#include "app/models/video_transcript_data.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

// The transcript and insights of a finished call, and the poll that waits for them. It keeps no
// state: every member is static.
class VideoSessionService : public ApiBaseService {
public:
    // The poll gives up once this much time has passed since it started.
    static constexpr qint64 kPollLimitSeconds = 180;
    static constexpr qint64 kFirstWaitSeconds = 5;
    static constexpr qint64 kLongestWaitSeconds = 30;

    using OnUpdate = std::function<void(const VideoTranscriptData&)>;

    // The transcript of the call in room roomId, with the stored session token. None without a
    // token (nothing is sent), for any status but 200 (403: not the user's call), offline (after
    // the "No Internet Connection" toast) and for an answer that cannot be read. Never raises.
    static QCoro::Task<std::optional<VideoTranscriptData>> getTranscript(QString roomId);

    // Asks for the transcript until it is completed or failed, for at most 180 s, handing every
    // answer to onUpdate (the final one too) and returning the final one; none when time ran out.
    // Waits start at 5 s and grow by half after each unfinished answer (5, 7, 10, 15, 22, 30, 30
    // ... s); a failed fetch waits again as long. It cannot be cancelled: a caller whose screen
    // may close checks that it is still there before using an update or the result. It asks for
    // the user signed in when it started only: once another account is signed in, it ends with
    // none before asking with that account's token.
    static QCoro::Task<std::optional<VideoTranscriptData>> pollForTranscript(QString roomId, OnUpdate onUpdate);

private:
    // getTranscript with the given token.
    static QCoro::Task<std::optional<VideoTranscriptData>> transcriptWith(QString roomId, std::optional<QString> token);
};
