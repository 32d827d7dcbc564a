#include "app/services/tts_service.h"

#include "app/api/network_request.h"
#include "app/config/env_config.h"
#include "app/platform/audio_session_plugin.h"
#include "app/platform/plugin_registry.h"
#include "app/services/empty_audio_source.h"
#include "app/services/multilingual_tts_config.h"
#include "app/services/my_audio_source.h"
#include "app/services/storage_service.h"
#include "app/services/tts_playback_state.h"
#include "app/utils/exception_text.h"
#include "app/utils/log_redaction.h"
#include "app/utils/text_normalizer.h"
#include "app/utils/wire_json.h"
#include "packages/core/clock/clock.h"
#include "packages/core/clock/clock_timer.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QUrl>

#include <QCoro/QCoroNetworkReply>

#include <algorithm>
#include <cmath>

QPointer<TTSService> TTSService::s_activeInstance;
std::optional<qint64> TTSService::s_lastRequestMs;

namespace {

void ttsLog(const QString& line)
{
    qDebug().noquote() << QStringLiteral("🔊 [TTSService] ") + line;
}

constexpr qint64 kPrimeDelayMs = 200;

// Whole milliseconds of a time in seconds, cut toward zero.
qint64 truncatedMs(const Json& seconds)
{
    if (!seconds.is_number())
        throw JsonFormatError(QStringLiteral("a character time is %1, not a number").arg(WireJson::kindName(seconds)));
    const double ms = seconds.get<double>() * 1000.0;
    if (!std::isfinite(ms) || std::abs(ms) > 1e12)
        throw JsonFormatError(QStringLiteral("a character time is out of range"));
    return static_cast<qint64>(ms);
}

} // namespace

TTSService::TTSService(ChunkBoundaryCallback onChunkBoundary, PlayerStateCallback onPlayerStateChanged,
    TimeUpdateCallback onTimeUpdate, QObject* parent)
    : QObject(parent)
    , m_onChunkBoundary(std::move(onChunkBoundary))
    , m_onPlayerStateChanged(std::move(onPlayerStateChanged))
    , m_onTimeUpdate(std::move(onTimeUpdate))
    , m_player(new AudioPlayer(this))
    , m_network(new QNetworkAccessManager(this))
    , m_saveTimer(new ClockTimer(this))
{
    m_saveTimer->setInterval(kSaveIntervalMs);
    connect(m_saveTimer, &ClockTimer::timeout, this, &TTSService::savePlaybackState);

    if (s_activeInstance && s_activeInstance != this)
        forceStopLogged(s_activeInstance);
    s_activeInstance = this;

    initializeAudio();

    connect(m_player, &AudioPlayer::positionChanged, this, [this](qint64 positionMs) {
        if (m_onTimeUpdate)
            m_onTimeUpdate(positionMs);
    });
    connect(m_player, &AudioPlayer::playerStateChanged, this, &TTSService::handlePlayerState);

    startPlaybackStatePeriodicSave();

    ClockTimer::singleShot(kPrimeDelayMs, this, [this] {
        if (m_player->processingState() == ProcessingState::idle)
            primePlayer();
    });
}

TTSService::~TTSService() = default;

const QRegularExpression& TTSService::wordPattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"(\b[A-Za-z0-9']+(?:['-][A-Za-z0-9]*)*\b)"));
    return pattern;
}

QString TTSService::getVoiceId() const
{
    return MultilingualTTSConfig::getVoiceForLanguage(m_language, QStringLiteral("female"));
}

// --- Construction -------------------------------------------------------------------------------

QCoro::Task<> TTSService::initializeAudio()
{
    QPointer<TTSService> self(this);
    try {
        AudioSessionPlugin& session
            = PluginRegistry::instance().require<AudioSessionPlugin>(QStringLiteral("configure"));
        QVariantMap configuration;
        configuration.insert(AudioSessionPlugin::kCategory, QStringLiteral("playback"));
        configuration.insert(AudioSessionPlugin::kCategoryOptions,
            QStringList { QStringLiteral("mixWithOthers"), QStringLiteral("duckOthers"),
                QStringLiteral("allowBluetooth"), QStringLiteral("defaultToSpeaker") });
        configuration.insert(AudioSessionPlugin::kMode, QStringLiteral("spokenAudio"));
        configuration.insert(AudioSessionPlugin::kContentType, QStringLiteral("music"));
        configuration.insert(AudioSessionPlugin::kUsage, QStringLiteral("media"));
        configuration.insert(AudioSessionPlugin::kFocusGain, QStringLiteral("gain"));
        co_await session.configure(configuration);
        if (!self)
            co_return;
        co_await session.setActive(true);
        if (!self)
            co_return;
        co_await primePlayer();
    } catch (...) {
        ttsLog(QStringLiteral("Audio session not configured: ") + exceptionText(std::current_exception()));
    }
    if (!self)
        co_return;
    co_await m_player->setVolume(1.0);
    m_playlist = Playlist {};
}

QCoro::Task<> TTSService::primePlayer()
{
    QPointer<TTSService> self(this);
    try {
        auto silence = std::make_shared<EmptyAudioSource>();
        co_await m_player->setAudioSource(silence);
        if (!self)
            co_return;
        co_await m_player->pause();
    } catch (...) {
        ttsLog(QStringLiteral("Priming the player failed (non-critical): ") + exceptionText(std::current_exception()));
    }
}

// --- Speaking -----------------------------------------------------------------------------------

QCoro::Task<> TTSService::speak(QString text)
{
    try {
        co_await runSpeak(std::move(text));
    } catch (...) {
        ttsLog(QStringLiteral("speak failed: ") + exceptionText(std::current_exception()));
    }
}

bool TTSService::isStale(const QPointer<TTSService>& self, quint64 generation)
{
    return !self || self->m_generation != generation;
}

qint64 TTSService::spacingWait()
{
    if (!s_lastRequestMs)
        return 0;
    const qint64 elapsed = Clock::instance().monotonicMs() - *s_lastRequestMs;
    return std::clamp<qint64>(kRequestSpacingMs - elapsed, 0, kRequestSpacingMs);
}

QCoro::Task<> TTSService::runSpeak(QString text)
{
    QPointer<TTSService> self(this);
    m_saveTimer->stop();
    m_alignments.clear();
    m_currentText = text;
    if (m_isRequesting) {
        ttsLog(QStringLiteral("Request in flight, ignoring: ") + LogRedaction::personal(text));
        co_return;
    }
    const quint64 generation = ++m_generation;

    // Requests of every instance start at least 2 s apart; another request may take the slot
    // while this one waits, so look again after each wait.
    for (qint64 wait = spacingWait(); wait > 0; wait = spacingWait()) {
        co_await Clock::delay(wait);
        if (isStale(self, generation))
            co_return;
    }

    if (s_activeInstance && s_activeInstance != this) {
        QPointer<TTSService> other = s_activeInstance;
        co_await other->forceStop();
        if (isStale(self, generation))
            co_return;
    }
    s_activeInstance = this;

    if (m_player->playing() || m_player->processingState() == ProcessingState::buffering) {
        co_await stopAndClear();
        if (isStale(self, generation))
            co_return;
        // The stop cleared the old reply's state; this reply is still the one being spoken, and
        // this instance still the speaker.
        m_currentText = text;
        s_activeInstance = this;
    }

    const QString voiceId = getVoiceId();
    const TTSLanguageParams params = MultilingualTTSConfig::getLanguageParams(m_language);

    abortRequest();
    m_isRequesting = true;
    s_lastRequestMs = Clock::instance().monotonicMs();

    bool succeeded = false;
    for (int attemptIndex = 0; attemptIndex < kMaxAttempts && !succeeded; ++attemptIndex) {
        if (attemptIndex > 0) {
            co_await Clock::delay(attemptIndex * 2'000);
            if (isStale(self, generation))
                co_return;
        }
        const AttemptResult result = co_await attempt(text, voiceId, params, generation);
        if (result == AttemptResult::abandoned || isStale(self, generation))
            co_return;
        succeeded = result == AttemptResult::succeeded;
        // A refused attempt ends after its own wait, the last one too.
        if (result == AttemptResult::rateLimited) {
            co_await Clock::delay((attemptIndex + 1) * 5'000);
            if (isStale(self, generation))
                co_return;
        }
    }

    m_isRequesting = false;
    if (!succeeded) {
        ttsLog(QStringLiteral("Failed to get TTS after 3 attempts"));
        m_currentText.reset();
        m_currentAudioBytes.reset();
    }
}

void TTSService::abortRequest()
{
    if (QNetworkReply* reply = m_reply.data()) {
        m_reply.clear();
        reply->abort();
    }
}

QCoro::Task<TTSService::AttemptResult> TTSService::attempt(
    QString text, QString voiceId, TTSLanguageParams params, quint64 generation)
{
    QPointer<TTSService> self(this);

    const QString path = QStringLiteral("/v1/text-to-speech/") + QString::fromLatin1(QUrl::toPercentEncoding(voiceId))
        + QStringLiteral("/with-timestamps");
    QNetworkRequest request(QUrl(EnvConfig::elevenLabsBaseUrl() + path));
    request.setRawHeader("accept", "audio/mpeg");
    request.setRawHeader("xi-api-key", EnvConfig::elevenLabsKey().toUtf8());
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("Connection", "Keep-Alive");
    // The clock seam enforces the 15 s limit on the whole exchange; Qt's own inactivity limit only
    // backs it up.
    request.setTransferTimeout(static_cast<int>(kRequestTimeoutMs));
    keepCredentialsInOrigin(request);

    Json body = Json::object();
    body["text"] = text;
    body["model_id"] = params.modelId;
    Json voiceSettings = Json::object();
    voiceSettings["stability"] = params.stability;
    voiceSettings["similarity_boost"] = params.similarityBoost;
    body["voice_settings"] = voiceSettings;
    const QByteArray payload = WireJson::dumpUtf8(body);

    QNetworkReply* reply = m_network->post(request, payload);
    m_reply = reply;
    auto timedOut = std::make_shared<bool>(false);
    const Clock::TimerId deadline = Clock::instance().schedule(kRequestTimeoutMs, reply, [reply, timedOut] {
        *timedOut = true;
        reply->abort();
    });
    co_await reply;
    if (!self)
        co_return AttemptResult::abandoned;
    Clock::instance().cancel(deadline);
    reply->deleteLater();
    if (m_reply == reply)
        m_reply.clear();
    if (m_generation != generation)
        co_return AttemptResult::abandoned;

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (*timedOut) {
        ttsLog(QStringLiteral("TTS request timed out after 15 s"));
        co_return AttemptResult::failed;
    }
    if (status == 0) {
        ttsLog(QStringLiteral("TTS request failed: ") + reply->errorString());
        co_return AttemptResult::failed;
    }
    if (status != 200) {
        ttsLog(QStringLiteral("TTS request answered with status %1").arg(status));
        co_return status == 429 ? AttemptResult::rateLimited : AttemptResult::failed;
    }
    if (reply->error() != QNetworkReply::NoError) {
        ttsLog(QStringLiteral("TTS answer broke off: ") + reply->errorString());
        co_return AttemptResult::failed;
    }

    const QByteArray answer = reply->readAll();
    try {
        const AttemptResult result = co_await handleResponse(text, answer, generation);
        co_return result;
    } catch (...) {
        ttsLog(QStringLiteral("TTS audio could not be played: ") + exceptionText(std::current_exception()));
    }
    co_return isStale(self, generation) ? AttemptResult::abandoned : AttemptResult::failed;
}

QCoro::Task<TTSService::AttemptResult> TTSService::handleResponse(QString text, QByteArray body, quint64 generation)
{
    QPointer<TTSService> self(this);

    std::optional<Json> json;
    try {
        json = WireJson::parse(body);
    } catch (const JsonFormatError&) {
        // Not JSON: the body is the audio itself.
    }

    QByteArray audio = body;
    bool timed = false;
    if (json) {
        // A JSON answer carries its audio in "audio_base64"; without it there is nothing to play.
        const Json* encoded = json->is_object() && json->contains("audio_base64") ? &(*json)["audio_base64"] : nullptr;
        if (!encoded || !encoded->is_string()) {
            ttsLog(QStringLiteral("TTS answer holds no audio"));
            co_return AttemptResult::failed;
        }
        const auto decoded = QByteArray::fromBase64Encoding(
            encoded->get<std::string>().c_str(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) {
            ttsLog(QStringLiteral("TTS answer's audio is not Base64"));
            co_return AttemptResult::failed;
        }
        audio = *decoded;
        if (json->contains("normalized_alignment") && !(*json)["normalized_alignment"].is_null()) {
            try {
                processAlignmentData(*json);
                timed = true;
            } catch (const JsonFormatError& error) {
                ttsLog(QStringLiteral("TTS timings unreadable, using made-up ones: ") + error.message());
            }
        }
    }

    // Without timings of the service, made-up ones go out before the audio loads; the owner may
    // stop speech from its callback, so look again after each announcement.
    if (!timed) {
        createDummyAlignments(text);
        emitBoundaryForSingleChunk(text);
        if (isStale(self, generation))
            co_return AttemptResult::abandoned;
    }
    m_currentAudioBytes = audio;
    auto source = std::make_shared<MyAudioSource>(audio);
    const std::optional<qint64> duration = co_await m_player->setAudioSource(source);
    if (isStale(self, generation))
        co_return AttemptResult::abandoned;
    if (timed) {
        calibrateAlignments(duration);
        emitBoundaryForSingleChunk(text);
        if (isStale(self, generation))
            co_return AttemptResult::abandoned;
    }
    if (!json)
        co_await m_player->setVolume(1.0);
    if (!m_player->playing()) {
        co_await playReply();
        if (isStale(self, generation))
            co_return AttemptResult::abandoned;
    }
    if (timed && m_alignments.isEmpty()) {
        createDummyAlignments(text);
        emitBoundaryForSingleChunk(text);
    }
    // The reply has played (or was paused for the background): it is not played a second time.
    co_await m_player->setVolume(1.0);
    co_return AttemptResult::succeeded;
}

QCoro::Task<> TTSService::playReply()
{
    if (onPlaybackStarted)
        onPlaybackStarted();
    co_await m_player->play();
}

// --- Stopping -----------------------------------------------------------------------------------

QCoro::Task<> TTSService::forceStop()
{
    ++m_generation;
    abortRequest();
    co_await stopAndClear();
}

QCoro::Task<> TTSService::stopAndClear()
{
    QPointer<TTSService> self(this);
    if (m_player->playing()) {
        co_await m_player->stop();
        if (!self)
            co_return;
        co_await m_player->pause();
        if (!self)
            co_return;
    }
    co_await clearQueue();
    if (!self)
        co_return;
    m_isPausedByLifecycle = false;
    m_isRequesting = false;
    clearPersistedState();
    m_saveTimer->stop();
    startPlaybackStatePeriodicSave();
    if (s_activeInstance == this)
        s_activeInstance = nullptr;
}

QCoro::Task<> TTSService::forceStopLogged(QPointer<TTSService> service)
{
    try {
        if (service)
            co_await service->forceStop();
        ttsLog(QStringLiteral("Stopped the previous speaker"));
    } catch (...) {
        ttsLog(QStringLiteral("Stopping the previous speaker failed: ") + exceptionText(std::current_exception()));
    }
}

QCoro::Task<> TTSService::stopAnyActiveTTS()
{
    QPointer<TTSService> active = s_activeInstance;
    if (!active) {
        ttsLog(QStringLiteral("No active TTS instance to stop"));
        co_return;
    }
    try {
        co_await active->forceStop();
    } catch (...) {
        ttsLog(QStringLiteral("Stopping the active TTS instance failed: ") + exceptionText(std::current_exception()));
        if (!s_activeInstance || s_activeInstance == active)
            s_activeInstance = nullptr;
    }
}

QCoro::Task<> TTSService::clearQueue()
{
    if (!m_playlist)
        co_return;
    QPointer<TTSService> self(this);
    co_await m_player->stop();
    if (!self)
        co_return;
    m_playlist.reset();
}

void TTSService::clearPersistedState()
{
    try {
        StorageService::instance().remove(QString::fromLatin1(kPlaybackStateKey));
    } catch (...) {
        ttsLog(QStringLiteral("Could not remove the playback state: ") + exceptionText(std::current_exception()));
    }
    m_currentText.reset();
    m_currentAudioBytes.reset();
    m_alignments.clear();
}

void TTSService::resetRequestingState()
{
    ttsLog(QStringLiteral("Resetting the request flag (was %1)").arg(m_isRequesting ? "true" : "false"));
    m_isRequesting = false;
}

QCoro::Task<> TTSService::dispose()
{
    QPointer<TTSService> self(this);
    m_saveTimer->stop();
    co_await m_player->dispose();
    if (self && s_activeInstance == this)
        s_activeInstance = nullptr;
}

// --- Player state, lifecycle and the periodic save ----------------------------------------------

void TTSService::handlePlayerState(const PlayerState& state)
{
    if (m_onPlayerStateChanged)
        m_onPlayerStateChanged(state);
    if (state.playing && state.processingState == ProcessingState::ready && m_playlist)
        m_playlist->started = true;
    if (state.processingState == ProcessingState::completed) {
        if (m_playlist) {
            m_playlist->started = false;
            m_playlist->lastAnnouncedPartIndex = -1;
        } else {
            m_currentText.reset();
            m_currentAudioBytes.reset();
            clearPersistedState();
        }
    }
}

void TTSService::handleAppLifecycleChange(bool isInForeground)
{
    if (!isInForeground) {
        if (m_player->playing()) {
            savePlaybackState();
            m_player->pause();
            m_isPausedByLifecycle = true;
        }
        return;
    }
    if (m_isPausedByLifecycle && m_currentText) {
        resumeAfterLifecycle();
        m_isPausedByLifecycle = false;
    }
}

QCoro::Task<> TTSService::resumeAfterLifecycle()
{
    try {
        co_await m_player->setVolume(1.0);
        co_await m_player->play();
    } catch (...) {
        ttsLog(QStringLiteral("Resuming playback failed: ") + exceptionText(std::current_exception()));
    }
}

void TTSService::startPlaybackStatePeriodicSave()
{
    m_saveTimer->stop();
    m_saveTimer->start();
}

void TTSService::savePlaybackState()
{
    if (!m_currentText || !m_currentAudioBytes || !m_player->playing())
        return;
    const TTSPlaybackState state { m_player->position(), Clock::instance().now() };
    try {
        StorageService::instance().setString(QString::fromLatin1(kPlaybackStateKey), WireJson::dump(state.toJson()));
    } catch (...) {
        ttsLog(QStringLiteral("Could not save the playback state: ") + exceptionText(std::current_exception()));
    }
}

// --- Timings ------------------------------------------------------------------------------------

void TTSService::processAlignmentData(const Json& response)
{
    const Json& alignment = response.at("normalized_alignment");
    const JsonReader reader(alignment, QStringLiteral("normalized_alignment"));
    const Json& characters = reader.array("characters");
    const Json& starts = reader.array("character_start_times_seconds");
    const Json& ends = reader.array("character_end_times_seconds");
    if (starts.size() < characters.size() || ends.size() < characters.size())
        reader.fail("characters", QStringLiteral("has more entries than the character times"));

    QList<CharAlignment> decoded;
    decoded.reserve(static_cast<qsizetype>(characters.size()));
    for (std::size_t i = 0; i < characters.size(); ++i) {
        if (!characters[i].is_string())
            reader.fail("characters", QStringLiteral("holds a %1").arg(WireJson::kindName(characters[i])));
        const qint64 startMs = truncatedMs(starts[i]);
        const qint64 endMs = truncatedMs(ends[i]);
        decoded.append(CharAlignment { characters[i].get<QString>(), startMs, endMs - startMs });
    }
    m_alignments = decoded;
}

void TTSService::calibrateAlignments(std::optional<qint64> audioDurationMs)
{
    if (!audioDurationMs || *audioDurationMs <= 0 || m_alignments.isEmpty())
        return;
    const CharAlignment& last = m_alignments.constLast();
    const qint64 expectedMs = last.startTimeMs + last.durationMs;
    // Nothing to scale from: a ratio against zero would be meaningless.
    if (expectedMs <= 0)
        return;
    const double scale = static_cast<double>(*audioDurationMs) / static_cast<double>(expectedMs);
    if (std::abs(scale - 1.0) <= 0.05)
        return;
    QList<CharAlignment> scaled;
    scaled.reserve(m_alignments.size());
    for (const CharAlignment& a : std::as_const(m_alignments)) {
        scaled.append(CharAlignment { a.character, std::llround(static_cast<double>(a.startTimeMs) * scale),
            std::llround(static_cast<double>(a.durationMs) * scale) });
    }
    m_alignments = scaled;
}

void TTSService::createDummyAlignments(const QString& text)
{
    if (!m_alignments.isEmpty()) {
        ttsLog(QStringLiteral("Timings already present; no made-up ones"));
        return;
    }
    QList<CharAlignment> made;
    made.reserve(text.size());
    qint64 startMs = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qint64 durationMs = 100 + 20 * (i % 3);
        made.append(CharAlignment { QString(text.at(i)), startMs, durationMs });
        startMs += durationMs;
    }
    m_alignments = made;
}

void TTSService::emitBoundaryForSingleChunk(const QString& text)
{
    if (m_alignments.isEmpty())
        return;
    QList<int> map = TextNormalizer::normalizeWithMap(text).indexMap;
    const qsizetype count = m_alignments.size();
    if (map.size() > count) {
        map.resize(count);
    } else if (!map.isEmpty()) {
        const int lastIndex = map.constLast();
        while (map.size() < count)
            map.append(lastIndex);
    }

    QString spoken;
    for (const CharAlignment& a : std::as_const(m_alignments))
        spoken += a.character;
    QList<WordAlignment> words;
    for (auto it = wordPattern().globalMatch(spoken); it.hasNext(); it.next())
        words.append(WordAlignment {});
    std::optional<QList<WordAlignment>> wordAlignments;
    if (!words.isEmpty())
        wordAlignments = words;

    if (m_onChunkBoundary)
        m_onChunkBoundary(0, m_alignments, map, wordAlignments);
}
