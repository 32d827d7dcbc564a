/*
 * Keeps the list of clips and, in a map keyed by list position, the players for clips near the
 * current one, and turns page changes, visibility and user actions into player calls and service
 * requests. Page changes and activation lead into player set-up, which suspends while a player
 * initialises and then looks it up again, since removals and refreshes alter the same map
 * meanwhile. Work that needs a token fetches it first and gives up quietly without one. Coroutines
 * that touch members after a suspension first check that the controller still exists. Views are
 * measured from a shared start time, so the old clip's view has to be recorded before the current
 * index or that time changes.
 */
#include "app/features/reels/reels_feed_controller.h"

#include "app/core/session/user_session.h"
#include "app/platform/network_video_player_plugin.h"
#include "app/platform/plugin_registry.h"
#include "app/services/api/clip_service.h"
#include "app/utils/media_url.h"
#include "packages/core/clock/clock.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <QCoro/QCoroNetworkReply>

#include <algorithm>
#include <exception>
#include <utility>

// Picks the unit by size and keeps one decimal: 1234 becomes 1.234 and prints as "1.2K", and
// 1'340'000 prints as "1.3M". Anything below 1000, negative values included, is printed as it is.
QString formatCount(qint64 count)
{
    if (count >= 1'000'000)
        return QString::number(count / 1'000'000.0, 'f', 1) + QLatin1Char('M');
    if (count >= 1000)
        return QString::number(count / 1000.0, 'f', 1) + QLatin1Char('K');
    return QString::number(count);
}

namespace {

// Folds an empty token into "no token", so callers have a single case to test before they send a
// request.
QCoro::Task<std::optional<QString>> reelsToken()
{
    std::optional<QString> token = co_await UserSession::instance().token();
    if (token && token->isEmpty())
        token.reset();
    co_return token;
}

} // namespace

ReelsFeedController::ReelsFeedController(bool isActive, QObject* parent)
    : QObject(parent)
    , m_isActive(isActive)
{
}

ReelsFeedController::~ReelsFeedController()
{
    // The timer's callback uses this controller, so it is cancelled first. The players then go
    // through the deferred path; left in the map, they would be deleted on the spot by their
    // unique_ptr.
    cancelHiddenRelease();
    disposeAllPlayers();
}

// The map keeps ownership, so the pointer is good only until the position is disposed. A non-null
// result may still be initialising; callers check isInitialized() before they seek or play.
NetworkVideoPlayer* ReelsFeedController::player(int index) const
{
    const auto found = m_controllers.find(index);
    return found == m_controllers.end() ? nullptr : found->second.get();
}

// A copy of the keys, in ascending order, so that callers can dispose players while looping
// without invalidating the iteration.
QList<int> ReelsFeedController::playerPositions() const
{
    QList<int> positions;
    for (const auto& [position, player] : m_controllers)
        positions << position;
    return positions;
}

QCoro::Task<> ReelsFeedController::loadFeed(bool refresh)
{
    // A refresh ignores the end-of-feed flag but not a load in progress. The loading flag is set
    // before the first suspension, so a second call made meanwhile returns here, and every exit
    // below that still has a controller clears it.
    if (m_isLoading || !(refresh || m_hasMore))
        co_return;
    QPointer<ReelsFeedController> self(this);
    m_isLoading = true;
    emit changed();
    const std::optional<QString> token = co_await reelsToken();
    if (!self)
        co_return;
    if (!token) {
        m_isLoading = false;
        emit changed();
        co_return;
    }
    // A named copy: a conditional temporary inside co_await is destroyed twice by GCC 12.
    std::optional<QString> pageToken;
    // A refresh sends no page token and so starts from the first page. For later pages the stored
    // token is read only after the session token has arrived.
    if (!refresh)
        pageToken = m_nextToken;
    const ApiResponse<ClipFeedResponse> answer = co_await ClipService::instance().getFeed(pageToken, *token);
    if (!self)
        co_return;
    // A failed page leaves the clips, the page token and the end-of-feed flag as they were, so a
    // later call asks for the same page again.
    if (!answer.success() || !answer.data()) {
        qDebug().noquote() << QStringLiteral("Failed to load clips feed: ")
                + answer.error().value_or(QStringLiteral("Unknown error"));
        m_isLoading = false;
        emit changed();
        co_return;
    }
    const ClipFeedResponse& page = *answer.data();
    if (refresh) {
        // Players and failure marks are keyed by position and would refer to the wrong clips once
        // the list is replaced, so they are cleared before the new clips go in.
        disposeAllPlayers();
        m_resumeAt.reset();
        m_failedIndices.clear();
        m_impressedClipIds.clear();
        m_currentIndex = 0;
        m_viewStartMs.reset();
        ++m_generation;
        m_clips = page.clips;
        emit jumpTo(0);
    } else {
        // Only clips not already held; the check is against those held before this page.
        QSet<QString> held;
        for (const ClipItem& clip : m_clips)
            held.insert(clip.clipId);
        for (const ClipItem& clip : page.clips) {
            if (!held.contains(clip.clipId))
                m_clips.append(clip);
        }
    }
    m_nextToken = page.nextToken;
    // A missing token and an empty one both mean the end of the feed; after that only a refresh
    // loads anything.
    m_hasMore = page.nextToken && !page.nextToken->isEmpty();
    m_isLoading = false;
    emit changed();
    if (!m_clips.isEmpty() && m_isActive) {
        initializeVideo(0);
        m_viewStartMs = Clock::instance().nowMs();
        trackImpression(0);
    }
}

QCoro::Task<> ReelsFeedController::initializeVideo(int index)
{
    // Does nothing for a position outside the list, one that already has a player, or one that has
    // failed. Callers can therefore pass the neighbours of the current index, such as -1 or one
    // past the end, without checking.
    if (index < 0 || index >= m_clips.size() || m_controllers.count(index) || m_failedIndices.contains(index))
        co_return;
    const QString address = m_clips.at(index).videoUrl.value_or(QString());
    // Feed addresses come from the backend: only https (or the local fake backend in a
    // development build) is loaded.
    const std::optional<QUrl> url = address.isEmpty() ? std::nullopt : MediaUrl::usable(address);
    if (!url) {
        // The mark stops later calls from trying this position again; it lasts until a refresh or
        // until the clip is removed.
        m_failedIndices.insert(index);
        emit changed();
        co_return;
    }
    QPointer<ReelsFeedController> self(this);
    std::unique_ptr<NetworkVideoPlayer> created;
    try {
        created = PluginRegistry::instance().require<NetworkVideoPlayerPlugin>(QStringLiteral("create")).create(*url);
    } catch (const std::exception& error) {
        qDebug().noquote() << QStringLiteral("Failed to initialize video %1: %2").arg(index).arg(error.what());
        m_failedIndices.insert(index);
        emit changed();
        co_return;
    }
    // Held before it initialises, so a second call for the position makes no second player.
    NetworkVideoPlayer* player = created.get();
    m_controllers[index] = std::move(created);
    connect(player, &NetworkVideoPlayer::changed, this, &ReelsFeedController::changed);
    QString failure;
    try {
        co_await player->initialize();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;
    // The position may have moved (a removal) or the player been let go meanwhile.
    const auto held = std::find_if(
        m_controllers.begin(), m_controllers.end(), [&](const auto& entry) { return entry.second.get() == player; });
    if (held == m_controllers.end())
        co_return;
    const int position = held->first;
    if (!failure.isEmpty()) {
        qDebug().noquote() << QStringLiteral("Failed to initialize video %1: %2").arg(position).arg(failure);
        disposePlayer(position);
        m_failedIndices.insert(position);
        emit changed();
        co_return;
    }
    player->setLooping(true);
    // The saved position is used once and only for the clip it was taken from; the id check keeps
    // it from another clip that now sits at the current index.
    if (position == m_currentIndex && m_resumeAt && m_resumeAt->clipId == m_clips.at(position).clipId)
        player->seekTo(std::exchange(m_resumeAt, std::nullopt)->positionMs);
    // Neighbours are prepared but stay paused. A page hidden during initialisation starts nothing
    // here either; setActive() starts the player when the page is shown again.
    if (position == m_currentIndex && m_isActive)
        player->play();
    emit changed();
}

QCoro::Task<> ReelsFeedController::trackImpression(int index)
{
    // The id is marked before the first suspension, so two calls for the same clip in quick
    // succession report it once. The clip is copied because the list may change while the token is
    // fetched, and nothing after that point touches the controller.
    if (index < 0 || index >= m_clips.size() || m_impressedClipIds.contains(m_clips.at(index).clipId))
        co_return;
    const ClipItem clip = m_clips.at(index);
    m_impressedClipIds.insert(clip.clipId);
    const std::optional<QString> token = co_await reelsToken();
    if (token)
        co_await ClipService::instance().trackImpression(clip.clipId, clip.creatorUserId, clip.impressionId, *token);
}

void ReelsFeedController::trackViewWithDuration(int index)
{
    // Measures from the shared start time to now, so it has to run while that time still belongs
    // to the clip at this index.
    if (index < 0 || index >= m_clips.size() || !m_viewStartMs)
        return;
    const qint64 watchMs = Clock::instance().nowMs() - *m_viewStartMs;
    if (watchMs < kMinViewMs)
        return;
    const ClipItem clip = m_clips.at(index);
    const qint64 lengthMs = clip.lengthMs();
    // Share of the clip watched, capped because a looping clip can be watched for longer than it
    // lasts: 4'000 ms of a 10'000 ms clip gives 0.4, and 25'000 ms gives 1.0. A length below 1 ms
    // gives 0 and avoids dividing by zero.
    const double completion = lengthMs >= 1 ? std::clamp(double(watchMs) / double(lengthMs), 0.0, 1.0) : 0.0;
    // The values are passed as parameters, not captured: a coroutine keeps its parameters in its
    // own frame, while captures would vanish with the temporary lambda at the end of this
    // statement. Without the controller in it, the report can also finish after the controller is
    // gone.
    [](ClipItem clip, qint64 watchMs, double completion) -> QCoro::Task<> {
        const std::optional<QString> token = co_await reelsToken();
        if (token)
            co_await ClipService::instance().trackView(clip.clipId, clip.impressionId, *token, watchMs, completion);
    }(clip, watchMs, completion);
}

void ReelsFeedController::onPageChanged(int index)
{
    // A saved position counts only for the clip that was on screen when its player was released,
    // so moving to another page drops it.
    m_resumeAt.reset();
    // Has to come before the index and the start time change, since it reads both for the clip
    // being left.
    trackViewWithDuration(m_currentIndex);
    if (NetworkVideoPlayer* leaving = player(m_currentIndex))
        leaving->pause();
    m_currentIndex = index;
    emit changed();
    m_viewStartMs = Clock::instance().nowMs();
    trackImpression(index);
    initializeVideo(index);
    // Covers a player prepared earlier as a neighbour, for which initializeVideo() returns at
    // once. It is rewound so that the clip starts from its beginning.
    if (NetworkVideoPlayer* current = player(index); current && current->isInitialized()) {
        current->seekToStart();
        if (m_isActive)
            current->play();
    }
    if (index + 1 < m_clips.size())
        initializeVideo(index + 1);
    if (index >= 1)
        initializeVideo(index - 1);
    // At index 10, players at 8 to 12 stay and the others go. Only direct neighbours are prepared
    // above, so the wider window spares the player just passed when the user swipes back and
    // forth.
    for (const int position : playerPositions()) {
        if (std::abs(position - index) > kPlayerWindow)
            disposePlayer(position);
    }
    // With 20 clips this first holds at index 17. It may hold on several page changes in a row;
    // loadFeed() itself turns away calls while a page is loading or after the last one.
    if (index >= m_clips.size() - kPrefetchFromEnd)
        loadFeed();
}

void ReelsFeedController::setActive(bool active)
{
    // Repeating the current state does nothing, so a second "hidden" neither reports the view
    // again nor restarts the release timer.
    if (active == m_isActive)
        return;
    m_isActive = active;
    if (active) {
        cancelHiddenRelease();
        playCurrentVideo();
        // After a release: the neighbours again, so that the next clip starts at once.
        if (std::exchange(m_releasedWhileHidden, false)) {
            initializeVideo(m_currentIndex + 1);
            initializeVideo(m_currentIndex - 1);
        }
        if (!m_clips.isEmpty()) {
            if (!m_viewStartMs)
                m_viewStartMs = Clock::instance().nowMs();
            trackImpression(m_currentIndex);
        }
    } else {
        trackViewWithDuration(m_currentIndex);
        pauseAllVideos();
        cancelHiddenRelease();
        m_hiddenRelease = Clock::instance().schedule(kReleaseHiddenMs, this, [this] {
            m_hiddenRelease = 0;
            m_releasedWhileHidden = !m_controllers.empty();
            NetworkVideoPlayer* current = player(m_currentIndex);
            // The position has to be read before the players go. When no initialised player is
            // held, an earlier saved position is kept, so hiding the page again before the new
            // player is ready does not lose the place.
            if (current && current->isInitialized())
                m_resumeAt = ResumePoint { m_clips.at(m_currentIndex).clipId, current->position() };
            disposeAllPlayers();
            emit changed();
        });
    }
    emit changed();
}

void ReelsFeedController::cancelHiddenRelease()
{
    // Zero stands for "no timer pending". The callback also sets it when it fires, so a timer that
    // has already run is not cancelled.
    if (m_hiddenRelease)
        Clock::instance().cancel(std::exchange(m_hiddenRelease, 0));
}

void ReelsFeedController::playCurrentVideo()
{
    // A ready player plays, and a missing one is created unless the position has failed. One still
    // initialising is left alone, because initializeVideo() starts it on completion if it is then
    // current and the page is active.
    NetworkVideoPlayer* current = player(m_currentIndex);
    if (current && current->isInitialized())
        current->play();
    else if (!current && !m_failedIndices.contains(m_currentIndex))
        initializeVideo(m_currentIndex);
}

void ReelsFeedController::pauseAllVideos()
{
    for (const auto& [position, held] : m_controllers) {
        if (held->isPlaying())
            held->pause();
    }
}

void ReelsFeedController::togglePlayPause()
{
    NetworkVideoPlayer* current = player(m_currentIndex);
    if (!current || !current->isInitialized())
        return;
    if (current->isPlaying())
        current->pause();
    else
        current->play();
    emit changed();
}

QCoro::Task<> ReelsFeedController::toggleLike(int index)
{
    QPointer<ReelsFeedController> self(this);
    const std::optional<QString> token = co_await reelsToken();
    // The index is checked after the token arrives, because the list may have become shorter in
    // the meantime.
    if (!self || !token || index < 0 || index >= m_clips.size())
        co_return;
    const ClipItem before = m_clips.at(index);
    const bool liked = before.userLiked;
    // The new state is shown before the server answers: an unliked clip with 41 likes shows 42 at
    // once, and a liked one with 42 shows 41. The copy taken above holds the values to restore if
    // the request fails.
    m_clips[index] = before.copyWith(std::nullopt, before.likeCount + (liked ? -1 : 1), !liked);
    emit changed();
    // Awaited in statements of their own: GCC 12 miscompiles an await inside an expression.
    std::optional<ApiResponse<Json>> answer;
    if (liked)
        answer = co_await ClipService::instance().unlikeClip(before.clipId, *token);
    else
        answer = co_await ClipService::instance().likeClip(before.clipId, before.impressionId, *token);
    if (!self || answer->success())
        co_return;
    // The list may have changed meanwhile: the clip is found by its id, never by its old place.
    for (ClipItem& clip : m_clips) {
        if (clip.clipId == before.clipId)
            clip = clip.copyWith(std::nullopt, before.likeCount, before.userLiked);
    }
    emit changed();
}

void ReelsFeedController::likeIfNotLiked(int index)
{
    if (index >= 0 && index < m_clips.size() && !m_clips.at(index).userLiked)
        toggleLike(index);
}

QCoro::Task<> ReelsFeedController::markNotInterested(int index)
{
    QPointer<ReelsFeedController> self(this);
    const std::optional<QString> token = co_await reelsToken();
    if (!self || !token || index < 0 || index >= m_clips.size())
        co_return;
    // The id is taken before the request, as the index may point to another clip by the time the
    // answer arrives.
    const QString clipId = m_clips.at(index).clipId;
    co_await ClipService::instance().markNotInterested(clipId, *token);
    if (!self)
        co_return;
    // Removed by its id: the clip may have moved while the answer was on its way.
    for (int i = 0; i < m_clips.size(); ++i) {
        if (m_clips.at(i).clipId == clipId) {
            removeClipsAndFixState({ i });
            break;
        }
    }
}

QCoro::Task<> ReelsFeedController::hideCreator(int index)
{
    QPointer<ReelsFeedController> self(this);
    const std::optional<QString> token = co_await reelsToken();
    if (!self || !token || index < 0 || index >= m_clips.size())
        co_return;
    const ClipItem clip = m_clips.at(index);
    co_await ClipService::instance().hideCreator(clip.clipId, *token);
    if (!self)
        co_return;
    // Positions are collected after the answer, so clips by the same creator that were loaded
    // while waiting are removed too.
    QList<int> positions;
    for (int i = 0; i < m_clips.size(); ++i) {
        if (m_clips.at(i).creatorUserId == clip.creatorUserId)
            positions << i;
    }
    removeClipsAndFixState(positions);
}

void ReelsFeedController::removeClipsAndFixState(QList<int> positions)
{
    // Positions out of range are dropped, then the rest are sorted and made unique. The steps
    // below depend on this: a duplicate would remove a second, unrelated clip and be counted twice
    // in the shift.
    positions.erase(
        std::remove_if(positions.begin(), positions.end(), [&](int p) { return p < 0 || p >= m_clips.size(); }),
        positions.end());
    if (positions.isEmpty())
        return;
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    // Done while the keys still match the old list, so exactly the removed clips lose their
    // players and failure marks.
    for (const int position : positions) {
        disposePlayer(position);
        m_failedIndices.remove(position);
    }
    // Removed from the back, so that the positions still to be removed keep their meaning.
    for (auto it = positions.rbegin(); it != positions.rend(); ++it)
        m_clips.removeAt(*it);
    // A position moves down by the number of removed positions before it: with 1 and 3 removed,
    // old 2 becomes 1 and old 4 becomes 2. Survivors keep their order and never collide, so each
    // player gets a key of its own in the new map.
    const auto shifted = [&](int old) {
        return old - int(std::count_if(positions.begin(), positions.end(), [&](int p) { return p < old; }));
    };
    std::map<int, std::unique_ptr<NetworkVideoPlayer>> rekeyed;
    for (auto& [old, held] : m_controllers) {
        const int moved = shifted(old);
        if (moved >= 0 && moved < m_clips.size())
            rekeyed[moved] = std::move(held);
        else
            letGo(std::move(held));
    }
    m_controllers = std::move(rekeyed);
    QSet<int> failed;
    for (const int old : std::as_const(m_failedIndices)) {
        const int moved = shifted(old);
        if (moved >= 0 && moved < m_clips.size())
            failed.insert(moved);
    }
    m_failedIndices = failed;
    // Keeps the index inside the shortened list: removing the last of five clips while it is
    // current moves the index from 4 to 3. An empty list gives 0, and the test comes first because
    // clamp needs an upper bound that is not below the lower one.
    m_currentIndex = m_clips.isEmpty() ? 0 : std::clamp(m_currentIndex, 0, int(m_clips.size()) - 1);
    emit changed();
    emit jumpTo(m_currentIndex);
    // The clamped position may hold another clip than the one playing: only it plays on.
    pauseAllVideos();
    if (!m_clips.isEmpty() && m_isActive) {
        playCurrentVideo();
        m_viewStartMs = Clock::instance().nowMs();
    }
}

void ReelsFeedController::disposePlayer(int index)
{
    const auto found = m_controllers.find(index);
    if (found == m_controllers.end())
        return;
    // Taken out of the map before it is let go, so by the time the player is paused no lookup
    // finds it any more.
    std::unique_ptr<NetworkVideoPlayer> held = std::move(found->second);
    m_controllers.erase(found);
    letGo(std::move(held));
}

void ReelsFeedController::letGo(std::unique_ptr<NetworkVideoPlayer> held)
{
    if (!held)
        return;
    // Deleted after the current event: its view may be the one handling it.
    NetworkVideoPlayer* player = held.release();
    // Disconnected before the pause, so that a change signal from the outgoing player no longer
    // reaches listeners through this controller.
    player->disconnect(this);
    if (player->isPlaying())
        player->pause();
    player->deleteLater();
}

void ReelsFeedController::disposeAllPlayers()
{
    for (const int position : playerPositions())
        disposePlayer(position);
}

void ReelsFeedController::dispose()
{
    // The view is reported while the start time and the current clip are still in place, and
    // without the timer no later release runs on the closed page.
    cancelHiddenRelease();
    trackViewWithDuration(m_currentIndex);
    disposeAllPlayers();
}

QCoro::Task<std::optional<QByteArray>> ReelsFeedController::downloadClip(int index)
{
    QPointer<ReelsFeedController> self(this);
    const std::optional<QString> token = co_await reelsToken();
    if (!self || !token || index < 0 || index >= m_clips.size())
        co_return std::nullopt;
    // From here on only local values are used, so the download can run to its end even if the
    // controller is destroyed meanwhile.
    const QString clipId = m_clips.at(index).clipId;
    const ApiResponse<Json> answer = co_await ClipService::instance().getExportUrl(clipId, *token);
    if (!answer.success() || !answer.data()) {
        qDebug().noquote() << QStringLiteral("Failed to get export URL: ")
                + answer.error().value_or(QStringLiteral("Unknown error"));
        co_return std::nullopt;
    }
    const Json& data = *answer.data();
    // An answer that is not an object is given the end iterator, so it fails the same check as a
    // missing key and find() runs only on objects.
    const auto exportUrl = data.is_object() ? data.find("export_url") : data.end();
    if (exportUrl == data.end() || !exportUrl->is_string())
        co_return std::nullopt;
    // Only https, or the local fake backend in a development build.
    const std::optional<QUrl> url = MediaUrl::usable(exportUrl->get<QString>());
    if (!url) {
        qDebug().noquote() << QStringLiteral("Failed to share clip: the export address is not one the app loads");
        co_return std::nullopt;
    }
    // Let go after the current event: this task may end inside the reply's own signals.
    const auto later = [](QObject* object) { object->deleteLater(); };
    const std::unique_ptr<QNetworkAccessManager, decltype(later)> network(new QNetworkAccessManager, later);
    QNetworkRequest request(*url);
    request.setTransferTimeout(int(kExportTimeoutMs));
    QNetworkReply* reply = network->get(request);
    // Shared rather than a plain local, because the slots that hold it live as long as the reply,
    // which outlasts this coroutine until its deferred deletion.
    auto tooLarge = std::make_shared<bool>(false);
    // Checked on every arrival: the progress signal is held back while data comes fast, so the
    // last bytes of a burst would only be counted once more arrive.
    const auto checkSize = [reply, tooLarge] {
        // The announced length stops a large file before its body arrives. Without that header the
        // value is 0 and the buffered bytes decide; nothing is read before the end, so they amount
        // to all that has been received. A file of exactly 104'857'600 bytes passes. The flag is
        // set before the abort so that signals raised by the abort do not trigger a second one.
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (!*tooLarge && (announced > kExportMaxBytes || reply->bytesAvailable() > kExportMaxBytes)) {
            *tooLarge = true;
            reply->abort();
        }
    };
    connect(reply, &QNetworkReply::metaDataChanged, reply, checkSize);
    connect(reply, &QNetworkReply::readyRead, reply, checkSize);
    // The time-out runs on the app's clock as well, so tests can pass it without waiting.
    auto timedOut = std::make_shared<bool>(false);
    const Clock::TimerId deadline = Clock::instance().schedule(kExportTimeoutMs, reply, [reply, timedOut] {
        *timedOut = true;
        reply->abort();
    });
    co_await reply;
    // The reply has finished, so the deadline must not abort it any more.
    Clock::instance().cancel(deadline);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The body and error text are copied out before the reply is handed over for deletion. A
    // failed reply gives an empty body, which the check below rejects along with any status other
    // than 200.
    const QByteArray body = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
    const QString error = reply->errorString();
    reply->deleteLater();
    if (*tooLarge || *timedOut || status != 200 || body.isEmpty()) {
        QString why = error;
        // Both limits end in abort(), whose own error text would only say that the operation was
        // cancelled, so the flags supply the real reason for the log.
        if (*tooLarge)
            why = QStringLiteral("the file is too large");
        else if (*timedOut)
            why = QStringLiteral("no answer within %1 ms").arg(kExportTimeoutMs);
        qDebug().noquote() << QStringLiteral("Failed to share clip: ") + why;
        co_return std::nullopt;
    }
    co_return body;
}
