/*
 * Records voice notes and uploads them, and plays notes through one player shared by the app. A
 * recording goes from startRecording() to stopRecording() and its result to uploadAndTranscribe(),
 * which returns the text of the message to send; cancelRecording() ends it and removes its file
 * instead. For playback, play() and seek() call load(), which takes the file from noteFile() and
 * so from the cache or the network. Much can change during a wait, so m_loadedUrl names the note
 * wanted last and a load that finds another address there gives way. Failures are logged and come
 * back as false or an empty result, or simply end the playback call.
 */
#include "app/features/social/media/dm_audio_service.h"

#include "app/api/http_client.h"
#include "app/api/http_errors.h"
#include "app/core/session/user_session.h"
#include "app/features/social/media/dm_media_rules.h"
#include "app/features/social/media/dm_media_upload.h"
#include "app/models/dm_message.h"
#include "app/platform/audio_recorder_plugin.h"
#include "app/platform/path_provider.h"
#include "app/platform/platform_exception.h"
#include "app/platform/plugin_registry.h"
#include "app/platform/stream_audio_source.h"
#include "app/platform/streaming_audio_player_plugin.h"
#include "app/services/api/dm_service.h"
#include "app/services/voice_recording_service.h"
#include "app/utils/exception_text.h"
#include "app/utils/media_url.h"
#include "app/utils/user_cache.h"
#include "app/utils/wire_json.h"
#include "packages/core/clock/clock.h"
#include "packages/core/clock/clock_timer.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSaveFile>

// The cap must hold the longest note anyone records in practice: an hour of the app's own
// recording, with a tenth more for the container.
static_assert(DmAudioService::kMaxNoteBytes >= 3600LL * VoiceRecordingService::recordConfig().bitRate / 8 * 11 / 10);

namespace {

const char* const kDmAudioTag = "[DmAudioService]";
// One type for both directions: the upload declares it and the player is told it.
const auto kNoteType = QStringLiteral("audio/mp4");

// A downloaded note, handed to the player from its cached file.
class VoiceNoteSource final : public StreamAudioSource {
public:
    VoiceNoteSource(QString id, QString path)
        : m_id(std::move(id))
        , m_path(std::move(path))
    {
    }
    const QString& id() const override { return m_id; }
    QCoro::Task<StreamAudioResponse> request(std::optional<qint64> start, std::optional<qint64> end) override
    {
        // Opened anew for each request, so no handle is held between them; a file removed from the
        // cache meanwhile shows up here as an exception.
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("the cached voice note is gone");
        const qint64 length = file.size();
        // The end is exclusive and missing bounds mean the whole file. With 1000 bytes, 200 to 500
        // yields 300 bytes from 200, an end of 2000 becomes 1000, and a start beyond the end
        // yields an empty part.
        const qint64 to = std::clamp<qint64>(end.value_or(length), 0, length);
        const qint64 from = std::clamp<qint64>(start.value_or(0), 0, to);
        file.seek(from);
        co_return StreamAudioResponse { length, to - from, from, kNoteType, true, file.read(to - from) };
    }

private:
    QString m_id;
    QString m_path;
};

// Where the note at audioUrl is kept: named after the address's hash, so nothing of the address
// reaches the file system.
QString cachedNotePath(const QString& folder, const QString& audioUrl)
{
    return folder + QLatin1Char('/')
        + QString::fromLatin1(QCryptographicHash::hash(audioUrl.toUtf8(), QCryptographicHash::Sha256).toHex())
        + QStringLiteral(".m4a");
}

void removeNoteFile(const QString& path)
{
    // A file that is already gone is no failure, and one that cannot be removed is only logged, so
    // callers go on either way.
    if (!path.isEmpty() && QFile::exists(path) && !QFile::remove(path))
        qDebug() << kDmAudioTag << "Could not delete a recording";
}

} // namespace

DmAudioService& DmAudioService::instance()
{
    // Created at first use and never deleted, which keeps it out of the order in which static
    // objects are destroyed at exit.
    static auto* service = new DmAudioService;
    return *service;
}

DmAudioService::DmAudioService()
    : m_ticks(new ClockTimer(this))
{
    m_ticks->setInterval(kTickMs);
    connect(m_ticks, &ClockTimer::timeout, this, [this] {
        // Each tick counts as one second, so the reported length of a recording rests on kTickMs
        // being one.
        ++m_elapsedSeconds;
        stateChanged();
    });
}

void DmAudioService::setCallbacks(QObject* owner, std::function<void()> onState, std::function<void(double)> onLevel)
{
    // There is one owner at a time; a later caller takes the place of the earlier one.
    m_owner = owner;
    m_onState = std::move(onState);
    m_onLevel = std::move(onLevel);
}

void DmAudioService::release(QObject* owner)
{
    // A former owner that lets go late must not silence its successor or cancel the successor's
    // recording.
    if (m_owner != owner)
        return;
    m_onState = nullptr;
    m_onLevel = nullptr;
    m_owner = nullptr;
    // The callbacks are gone by now, so the state changes of the cancelling do not reach the owner
    // that is leaving.
    if (m_recording)
        cancelRecording();
}

AudioRecorderPlugin& DmAudioService::recorder(const char* method) const
{
    return PluginRegistry::instance().require<AudioRecorderPlugin>(QString::fromLatin1(method));
}

AudioPlayer& DmAudioService::player()
{
    auto* plugin = PluginRegistry::instance().find<StreamingAudioPlayerPlugin>();
    // The player is tied to the plugin it was made with and is made again when the registry holds
    // another. Callers therefore ask for player() again after a wait instead of keeping the
    // reference.
    if (!m_player || plugin != m_playerPlugin) {
        // Cut off before it is replaced, so nothing the old player emits while it is destroyed
        // reaches the bubbles.
        if (m_player)
            QObject::disconnect(m_player.get(), nullptr, this, nullptr);
        m_player = std::make_unique<AudioPlayer>();
        m_playerPlugin = plugin;
        // A fresh player holds no audio; a remembered address would make play() skip the loading.
        m_loadedUrl.reset();
        // Passed on from signal to signal, so listeners connect to the service once and need not
        // notice a change of player.
        connect(m_player.get(), &AudioPlayer::positionChanged, this, &DmAudioService::positionChanged);
        connect(m_player.get(), &AudioPlayer::playerStateChanged, this, &DmAudioService::playerStateChanged);
    }
    return *m_player;
}

void DmAudioService::stateChanged()
{
    if (m_onState && m_owner)
        m_onState();
}

void DmAudioService::onAmplitude(double dbfs)
{
    // A level that arrives after the end would otherwise slip into the waveform of the next
    // recording.
    if (!m_recording)
        return;
    const double level = DmMediaRules::levelFromDbfs(dbfs);
    m_levels.append(level);
    if (m_onLevel && m_owner)
        m_onLevel(level);
}

QCoro::Task<bool> DmAudioService::startRecording()
{
    // m_starting covers the time spent waiting for permission and start, when m_recording is still
    // false and a second tap would start twice.
    if (m_recording || m_starting)
        co_return false;
    m_starting = true;
    try {
        AudioRecorderPlugin& audioRecorder = recorder("start");
        // The plugin can disappear during the waits below, so it is tested after each before it is
        // used again.
        QPointer<AudioRecorderPlugin> guard(&audioRecorder);
        const bool permitted = co_await audioRecorder.hasPermission();
        if (!permitted || !guard) {
            m_starting = false;
            co_return false;
        }
        const QString directory = PluginRegistry::instance()
                                      .require<PathProvider>(QStringLiteral("getTemporaryDirectory"))
                                      .temporaryDirectory();
        const QString path = QDir(directory).filePath(QStringLiteral("dm_voice_%1.m4a").arg(Clock::instance().nowMs()));
        co_await audioRecorder.start(VoiceRecordingService::recordConfig(), path);
        if (!guard) {
            m_starting = false;
            co_return false;
        }
        // The state changes only once the recorder has really started. The plugin is remembered so
        // that stopping reaches the same one, whatever the registry holds by then.
        m_activeRecorder = guard;
        m_recordingPath = path;
        m_recording = true;
        m_starting = false;
        m_elapsedSeconds = 0;
        m_levels.clear();
        m_ticks->start();
        // A connection left from before would record each level twice.
        QObject::disconnect(m_levelSubscription);
        m_levelSubscription
            = connect(&audioRecorder, &AudioRecorderPlugin::amplitudeChanged, this, &DmAudioService::onAmplitude);
        audioRecorder.setAmplitudeInterval(kAmplitudeIntervalMs);
        stateChanged();
        co_return true;
    } catch (const std::exception& error) {
        qDebug() << kDmAudioTag << "The recorder did not start:" << error.what();
    }
    m_recording = false;
    m_starting = false;
    co_return false;
}

void DmAudioService::endRecording()
{
    // All of this happens before the caller waits for the plugin: the seconds stand still, and a
    // second stop finds no recording and returns at once.
    m_recording = false;
    m_ticks->stop();
    QObject::disconnect(m_levelSubscription);
    if (m_activeRecorder)
        m_activeRecorder->setAmplitudeInterval(0);
}

QCoro::Task<std::optional<RecordingResult>> DmAudioService::stopRecording()
{
    if (!m_recording)
        co_return std::nullopt;
    std::optional<QString> path;
    try {
        // The pointer is copied and tested, as the recorder may have gone since the start.
        QPointer<AudioRecorderPlugin> active = m_activeRecorder;
        endRecording();
        if (active)
            path = co_await active->stop();
    } catch (const std::exception& error) {
        qDebug() << kDmAudioTag << "Stopping the recorder failed:" << error.what();
        path.reset();
    }
    // Takes the values and leaves 0 and an empty list for the next recording, also when stopping
    // failed.
    const int seconds = std::exchange(m_elapsedSeconds, 0);
    const QList<double> levels = std::exchange(m_levels, {});
    stateChanged();
    // Without a file there is nothing to send, though the owner has already been told that the
    // recording is over.
    if (!path || path->isEmpty())
        co_return std::nullopt;
    co_return RecordingResult { *path, seconds, DmMediaRules::downsampleWaveform(levels) };
}

QCoro::Task<> DmAudioService::cancelRecording()
{
    if (m_recording) {
        QPointer<AudioRecorderPlugin> active = m_activeRecorder;
        // Copied before the wait, because a new recording could put its own path into the member
        // meanwhile.
        const QString recordingPath = m_recordingPath;
        endRecording();
        try {
            std::optional<QString> path;
            if (active)
                path = co_await active->stop();
            // The plugin's word on where the file lies comes first; the path it was started with
            // serves when it gives none or throws.
            removeNoteFile(path.value_or(recordingPath));
        } catch (const std::exception& error) {
            qDebug() << kDmAudioTag << "Cancelling the recorder failed:" << error.what();
            removeNoteFile(recordingPath);
        }
    }
    // Runs without a recording too, so cancelling twice does no harm and still tells the owner.
    m_elapsedSeconds = 0;
    m_levels.clear();
    stateChanged();
}

// The arguments are copies because they are needed after several waits. Failures up to and
// including the upload return nothing and leave the recording on disk.
QCoro::Task<std::optional<QString>> DmAudioService::uploadAndTranscribe(QString channelId, RecordingResult result)
{
    try {
        const std::optional<QString> token = co_await UserSession::instance().token();
        if (!token || token->isEmpty())
            co_return std::nullopt;
        DMService& dm = DMService::instance();
        const auto answer = co_await dm.getAudioUploadUrl(channelId, *token, double(result.durationSeconds));
        // The recording goes nowhere but a secure address, and only such an address is sent.
        const std::optional<DmMediaUpload::Target> target = DmMediaUpload::target(answer);
        if (!target) {
            qDebug() << kDmAudioTag << "No usable upload address:" << answer.error().value_or(QString());
            co_return std::nullopt;
        }
        const QString publicUrl = target->publicUrl;
        QFile file(result.path);
        if (!file.open(QIODevice::ReadOnly))
            co_return std::nullopt;
        // Read whole and closed before the upload, so no file handle stays open across the wait.
        const QByteArray bytes = file.readAll();
        file.close();
        const int status = co_await DmMediaUpload::put(target->uploadUrl, kNoteType, bytes);
        if (status != 200) {
            qDebug() << kDmAudioTag << "The storage refused the note: status" << status;
            co_return std::nullopt;
        }
        QString transcript;
        // Has its own try because the note is already stored: a failed transcription costs only
        // the text, and the message goes out with an empty one.
        try {
            const auto answer = co_await dm.transcribeAudio(publicUrl, *token);
            if (answer.success() && answer.data() && answer.data()->is_object()) {
                const auto found = answer.data()->find("transcript");
                if (found != answer.data()->end() && found->is_string())
                    transcript = QString::fromStdString(found->get<std::string>());
            }
        } catch (const std::exception& error) {
            qDebug() << kDmAudioTag << "Transcription failed:" << error.what();
        }
        // Deleted only now that the storage has accepted the note, since until then this is the
        // only copy.
        removeNoteFile(result.path);
        // Made an array from the start; a recording without levels then sends [] and not null.
        Json waveform = Json::array();
        for (double bar : result.waveform)
            waveform.push_back(bar);
        const Json payload = { { "audio_url", publicUrl }, { "duration_seconds", result.durationSeconds },
            { "transcript", transcript }, { "waveform", waveform } };
        co_return QString::fromLatin1(DMMessage::kAudioPrefix) + WireJson::dump(payload);
    } catch (const std::exception& error) {
        qDebug() << kDmAudioTag << "Uploading the note failed:" << error.what();
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> DmAudioService::noteFile(QString audioUrl)
{
    const std::optional<QUrl> url = MediaUrl::usable(audioUrl);
    const QString folder = UserCache::folder(QString::fromLatin1(kCacheFolder));
    if (!url || folder.isEmpty())
        co_return std::nullopt;
    const QString path = cachedNotePath(folder, audioUrl);
    // A note that was downloaded before needs no network.
    if (QFile::exists(path)) {
        UserCache::markUsed(path);
        co_return path;
    }
    HttpRequest request;
    request.method = QByteArrayLiteral("GET");
    request.url = *url;
    request.timeoutMs = kTransferTimeoutMs;
    // The reply is held in memory as a whole, so its size is bounded.
    request.maxBodyBytes = kMaxNoteBytes;
    HttpResponse response;
    try {
        response = co_await HttpClient::send(std::move(request));
    } catch (const HttpClientError&) {
        // A note past its limit, a network failure or a time-out: the address is not logged.
        qDebug().noquote() << kDmAudioTag
                           << "The note did not download: " + exceptionTypeName(std::current_exception());
        co_return std::nullopt;
    }
    // Only a full, successful answer is stored; an error page kept under this name would be found
    // as the note on later taps.
    if (response.statusCode != 200 || response.body.isEmpty())
        co_return std::nullopt;
    QSaveFile file(path);
    // QSaveFile writes beside the target and puts the file in place at commit(), so a short write
    // or a crash leaves no partial note in the cache. The permissions are narrowed before the
    // first byte is written.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(response.body) != response.body.size() || !file.commit()) {
        qDebug() << kDmAudioTag << "The note could not be cached";
        co_return std::nullopt;
    }
    UserCache::markUsed(path);
    UserCache::trim(QString::fromLatin1(kCacheFolder), kMaxCacheBytes, path);
    co_return path;
}

QCoro::Task<bool> DmAudioService::load(QString audioUrl)
{
    AudioPlayer& p = player();
    co_await p.stop();
    // Set before the download, as a claim. If note A is loading and B is tapped, this becomes B,
    // and A's download then finds a different address and does not reach the player.
    m_loadedUrl = audioUrl;
    m_loadingUrl = audioUrl;
    bool loaded = false;
    try {
        const std::optional<QString> file = co_await noteFile(audioUrl);
        if (file && m_loadedUrl == audioUrl) {
            co_await player().setAudioSource(std::make_shared<VoiceNoteSource>(audioUrl, *file));
            // Compared again, since another note may have been chosen while the source was being
            // set.
            loaded = m_loadedUrl == audioUrl;
        }
    } catch (...) {
        // Cleared only if it is still this note's, so that a newer load keeps its mark. The
        // exception goes on to play() or seek(), which log it.
        if (m_loadingUrl == audioUrl)
            m_loadingUrl.reset();
        throw;
    }
    if (m_loadingUrl == audioUrl)
        m_loadingUrl.reset();
    co_return loaded;
}

QCoro::Task<> DmAudioService::play(QString audioUrl)
{
    try {
        AudioPlayer& p = player();
        const ProcessingState state = p.processingState();
        // A tap on the playing note pauses it. A finished note is in neither of these states and
        // goes on to be replayed.
        if (m_loadedUrl == audioUrl && p.playing()
            && (state == ProcessingState::ready || state == ProcessingState::buffering)) {
            co_await p.pause();
            co_return;
        }
        // A second tap during the download is dropped, so the note is not loaded twice.
        if (m_loadingUrl == audioUrl)
            co_return;
        // The address alone does not prove that audio is there, because load() sets it before the
        // download; a player that is idle needs loading again.
        if (m_loadedUrl != audioUrl || state == ProcessingState::idle) {
            if (!co_await load(audioUrl))
                co_return;
        }
        AudioPlayer& loaded = player();
        // A note that played to its end is still meant to play: let go of that before replaying.
        if (loaded.playing())
            co_await loaded.pause();
        const std::optional<qint64> total = loaded.duration();
        // A position within kRestartWindowMs of the end counts as finished and starts over, as
        // there would be next to nothing left to hear.
        if (total && *total > 0 && loaded.position() >= *total - kRestartWindowMs)
            co_await loaded.seek(0);
        co_await loaded.play();
    } catch (const std::exception& error) {
        qDebug() << kDmAudioTag << "Playback failed:" << error.what();
    }
}

QCoro::Task<> DmAudioService::seek(QString audioUrl, qint64 positionMs)
{
    try {
        // A drag over a note that is still loading moves where it lands once loaded.
        if (m_loadingUrl == audioUrl) {
            m_pendingSeekMs = positionMs;
            co_return;
        }
        // A note that is not loaded is fetched first. Nothing here starts playback, so it then
        // waits at the chosen place.
        if (m_loadedUrl != audioUrl || player().processingState() == ProcessingState::idle) {
            m_pendingSeekMs = positionMs;
            if (!co_await load(audioUrl))
                co_return;
            // The latest wish wins: a seek to 10000 starts the load, the drag goes on to 25000
            // meanwhile, and the note lands at 25000.
            positionMs = m_pendingSeekMs.value_or(positionMs);
        }
        m_pendingSeekMs.reset();
        co_await player().seek(positionMs);
    } catch (const std::exception& error) {
        qDebug() << kDmAudioTag << "Seeking failed:" << error.what();
    }
}

bool DmAudioService::isPlaying(const QString& audioUrl) const
{
    // playing() can stay true after the end of a note, so a completed one is ruled out separately.
    return m_player && m_loadedUrl == audioUrl && m_player->playing()
        && m_player->processingState() != ProcessingState::completed;
}

std::optional<qint64> DmAudioService::totalDuration() const
{
    // Asks only a player that exists; creating one just to answer a question is left to play() and
    // seek().
    return m_player ? m_player->duration() : std::nullopt;
}

PlayerState DmAudioService::playerState() const
{
    return m_player ? m_player->playerState() : PlayerState {};
}
