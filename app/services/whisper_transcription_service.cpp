/*
 * Turns a stream of microphone frames into text: frames are judged by their energy, collected into
 * stretches of speech, wrapped as WAV data and posted to the speech-to-text service, whose answers
 * become timed segments. One request runs at a time per capture; speech arriving meanwhile stays
 * in the buffer, and a pending flag asks for the next request. A stop first halts the frame
 * source, then waits for the open request, sends what is left in the buffer and joins the
 * segments. Since the object may be gone or a new capture begun after a wait, the coroutines hold
 * a QPointer to it and compare the capture number before touching shared state.
 */
#include "app/services/whisper_transcription_service.h"

#include "app/config/speech_to_text_config.h"
#include "app/platform/plugin_registry.h"
#include "app/platform/voice_activity_frame_source.h"
#include "app/services/continuous_microphone_service.h"
#include "app/utils/callback_slot.h"
#include "app/utils/exception_text.h"
#include "app/utils/wire_json.h"
#include "packages/core/clock/clock.h"
#include "packages/core/clock/clock_timer.h"

#include <QtEndian>

#include <QCoro/QCoroSignal>

#include <algorithm>

namespace {

const char* const kWhisperTranscriptionServiceTag = "[WhisperTranscriptionService]";

// Writes the least significant byte first whatever the byte order of the machine, as WAV headers
// require: 16036 (0x3EA4) becomes A4 3E 00 00.
void appendLe32(QByteArray& bytes, quint32 value)
{
    char raw[4];
    qToLittleEndian(value, raw);
    bytes.append(raw, 4);
}

void appendLe16(QByteArray& bytes, quint16 value)
{
    char raw[2];
    qToLittleEndian(value, raw);
    bytes.append(raw, 2);
}

// Letters, digits and the apostrophe of "don't" belong to a word; anything else ends one.
bool inWord(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('\'');
}

// text[0, length) is a run of whole words at the start of text.
bool endsOnWordBoundary(const QString& text, qsizetype length)
{
    // The size test must come first because at(length) is out of range at the end of text. For
    // "there" and length 3 the answer is false: "the" is followed by a word character, so it is
    // only part of a word. Needs a length of at least 1.
    return length >= text.size() || !inWord(text.at(length)) || !inWord(text.at(length - 1));
}

// The last length characters of result begin a word.
bool startsWordAt(const QString& result, qsizetype position)
{
    return position <= 0 || !inWord(result.at(position - 1)) || !inWord(result.at(position));
}

// result already ends with text, as whole words.
bool endsWithWords(const QString& result, const QString& text)
{
    // The position cannot be negative, because endsWith already fails when text is longer than
    // result. Callers must pass a non-empty text; otherwise the position would lie one past the
    // end of result.
    return result.endsWith(text) && startsWordAt(result, result.size() - text.size());
}

QString withoutLeadingSpace(const QString& text)
{
    qsizetype start = 0;
    while (start < text.size() && text.at(start).isSpace())
        ++start;
    return text.mid(start);
}

// The shortest run of whole words at the start of text that the end of result repeats, looked
// for within the last 50 characters of result; 0 when there is none.
qsizetype overlapLength(const QString& result, const QString& text)
{
    // The tail limits only the comparison. The word test below looks at result itself, since the
    // character before the match may lie just outside the tail.
    const QString tail = result.size() > 50 ? result.right(50) : result;
    const qsizetype longest = std::min(text.size(), tail.size());
    // Trying short runs first cuts as little as possible: when result ends with "no no" and text
    // begins with "no no", only one "no" is taken as overlap. The comparison is case-sensitive.
    for (qsizetype k = 1; k <= longest; ++k) {
        if (tail.endsWith(QStringView(text).left(k)) && endsOnWordBoundary(text, k)
            && startsWordAt(result, result.size() - k))
            return k;
    }
    return 0;
}

} // namespace

WhisperTranscriptionService& WhisperTranscriptionService::instance()
{
    // Only the pointer is static, so no destructor runs when the program exits.
    static auto* service = new WhisperTranscriptionService;
    return *service;
}

WhisperTranscriptionService::WhisperTranscriptionService()
    : m_statusTimer(new ClockTimer(this))
{
    ContinuousMicrophoneService::instance();
    m_statusTimer->setInterval(kStatusIntervalMs);
    connect(m_statusTimer, &ClockTimer::timeout, this, &WhisperTranscriptionService::logStatus);
}

WhisperTranscriptionService::~WhisperTranscriptionService() = default;

void WhisperTranscriptionService::initializeVAD()
{
    try {
        VoiceActivityFrameSource* source = PluginRegistry::instance().find<VoiceActivityFrameSource>();
        if (!source) {
            // The initialized flag stays false here, so the next start of a capture looks for a
            // source again.
            qDebug() << kWhisperTranscriptionServiceTag << "No voice-activity frame source on this platform";
            return;
        }
        m_frameSource = source;
        // This can run again when an earlier source has been destroyed. The unique connection
        // keeps a source that is already connected from delivering each frame twice.
        connect(source, &VoiceActivityFrameSource::frameReceived, this, &WhisperTranscriptionService::processAudioFrame,
            Qt::UniqueConnection);
        m_vadInitialized = true;
    } catch (...) {
        qDebug().noquote() << kWhisperTranscriptionServiceTag
                           << "Voice-activity detection could not start:" << exceptionText(std::current_exception());
    }
}

QCoro::Task<> WhisperTranscriptionService::startDirectCapture()
{
    // The number must change before the signal is emitted: a waiting stop compares it on waking
    // and returns an empty text instead of finishing against the new capture's state.
    ++m_capture;
    emit stretchSettled(); // a stop still waiting for the previous capture gives up
    m_directCapture = true;
    if (!m_vadInitialized || !m_frameSource)
        initializeVAD();

    // A normal stop leaves the segments, the energy history and the speaking flag as they were, so
    // they are reset here. Without that, old text would be joined into the new transcription.
    m_capturing = true;
    m_stopping = false;
    m_speaking = false;
    m_energyHistory.clear();
    m_segments.clear();
    m_speechBuffer.clear();
    m_transcribing = false;
    m_triggerPending = false;
    m_segmentCounter = 0;
    m_quietFrames = 0;
    m_captureStartMs = Clock::instance().monotonicMs();

    QPointer<VoiceActivityFrameSource> source = m_frameSource;
    if (!source) {
        m_directCapture = false;
        m_capturing = false;
        co_return;
    }
    QPointer<WhisperTranscriptionService> self = this;
    try {
        co_await source->start(kFrameLength, kSampleRate);
    } catch (...) {
        qDebug().noquote() << kWhisperTranscriptionServiceTag
                           << "The frame source could not start:" << exceptionText(std::current_exception());
        // The object may have been destroyed while the start was awaited, so its members are
        // touched only if the guard still holds.
        if (self) {
            m_directCapture = false;
            m_capturing = false;
        }
        co_return;
    }
    if (!self)
        co_return;
    // stopFrameSource calls the source's stop only when this flag is set.
    m_sourceRunning = true;
    m_statusTimer->start();
}

void WhisperTranscriptionService::processAudioFrame(const QList<qint16>& frame)
{
    // Computes the mean of the squared samples. Doubles are needed because a single square can
    // reach about 1.07 billion, so a sum over 480 samples would overflow an int.
    double energy = 0.0;
    for (const qint16 sample : frame)
        energy += double(sample) * double(sample);
    if (!frame.isEmpty())
        energy /= double(frame.size());

    // Dropping the oldest value before adding the new one keeps at most 30, about 0.9 s of 30 ms
    // frames. Averaging over them stops a single quiet frame from looking like the end of speech.
    if (int(m_energyHistory.size()) >= kEnergyHistoryLength)
        m_energyHistory.pop_front();
    m_energyHistory.push_back(energy);
    double sum = 0.0;
    for (const double value : m_energyHistory)
        sum += value;
    const bool speech = sum / double(m_energyHistory.size()) > kSpeechThreshold;
    const bool collecting = m_directCapture && !m_stopping;

    if (speech && !m_speaking) {
        m_speaking = true;
        m_quietFrames = 0;
    } else if (!speech && m_speaking) {
        // Counts quiet frames since the last one judged as speech. With 30 loud frames of energy
        // 1000000 followed by pure silence, the average stays above 500 for 29 silent frames; the
        // 30th is the first quiet one, and the 109th, about 3.3 s into the silence, ends the
        // stretch.
        if (++m_quietFrames >= kQuietFramesToEndSpeech) {
            m_speaking = false;
            m_quietFrames = 0;
            if (collecting)
                triggerDirectTranscription();
        }
    } else if (speech) {
        m_quietFrames = 0;
    }

    // Speech that goes on while a stretch is being transcribed is kept for the next request.
    if (collecting && m_speaking) {
        // Pauses are buffered too, because the speaking flag stays set until enough quiet frames
        // have passed. The frame that ends the stretch is not added, as the flag is already
        // cleared.
        m_speechBuffer.insert(m_speechBuffer.end(), frame.cbegin(), frame.cend());
        // With 480-sample frames the limit is reached after 1000 frames. The speaking flag stays
        // set, so the next frame simply begins a new buffer. While a request is open this only
        // marks a pending trigger, and the buffer goes on growing.
        if (qsizetype(m_speechBuffer.size()) >= kMaxBufferSamples)
            triggerDirectTranscription();
    }
}

std::vector<qint16> WhisperTranscriptionService::takeBuffer()
{
    // Swapping hands over the samples without copying and leaves the member empty for the frames
    // that follow.
    std::vector<qint16> samples;
    samples.swap(m_speechBuffer);
    return samples;
}

void WhisperTranscriptionService::triggerDirectTranscription()
{
    if (m_transcribing) {
        // The buffer is left untouched; transcribeFromBuffer calls this method again when the open
        // request has finished.
        m_triggerPending = true;
        return;
    }
    if (m_speechBuffer.empty())
        return;
    // A stretch closed by quiet frames normally holds at least 80 frames of 480, or 38400 samples.
    // One under 8000 can arise when the buffer was emptied shortly before, by the 30 s limit or by
    // a pending trigger.
    if (qsizetype(m_speechBuffer.size()) < kMinStretchSamples) {
        qDebug() << kWhisperTranscriptionServiceTag << "Dropped a stretch shorter than 0.5 s";
        m_speechBuffer.clear();
        return;
    }
    // Must be set before the call: a QCoro task starts running at once and, without an API key,
    // finishes before returning. Setting the flag afterwards would leave it on and block further
    // requests.
    m_transcribing = true;
    transcribeFromBuffer(takeBuffer()); // runs on by itself
}

QCoro::Task<> WhisperTranscriptionService::transcribeFromBuffer(std::vector<qint16> samples)
{
    QPointer<WhisperTranscriptionService> self = this;
    // Remembers which capture the samples belong to, so that an answer arriving after a restart or
    // a forced stop can be recognised.
    const quint64 capture = m_capture;
    const qsizetype count = qsizetype(samples.size());
    const QByteArray wav = createWavFromPcm(samples);
    const std::optional<QString> text = co_await transcribeWavBytes(wav);
    if (!self)
        co_return;
    // Leaves the transcribing flag alone, because it now describes the newer capture or has
    // already been reset by the forced stop.
    if (capture != m_capture) {
        qDebug() << kWhisperTranscriptionServiceTag << "Dropped the answer for a capture that has ended";
        co_return;
    }
    if (text && !text->trimmed().isEmpty())
        addSegment(text->trimmed(), count);
    // Cleared before the signal, since a waiting stop tests this flag again when it wakes.
    m_transcribing = false;
    emit stretchSettled();
    // During a stop nothing is triggered from here; stopDirectCapture sends the rest of the buffer
    // itself.
    if (m_triggerPending && !m_stopping) {
        m_triggerPending = false;
        triggerDirectTranscription();
    }
}

// Gives no value when the key is missing, the status is not 200 or an exception is raised, and an
// empty string when the answer has no text. Both callers treat these alike and add no segment, so
// a failed stretch does not end the capture.
QCoro::Task<std::optional<QString>> WhisperTranscriptionService::transcribeWavBytes(QByteArray wav)
{
    const QString apiKey = SpeechToTextConfig::configuredApiKey();
    if (apiKey.isEmpty()) {
        qDebug() << kWhisperTranscriptionServiceTag << "No speech-to-text API key is configured";
        co_return std::nullopt;
    }
    const QList<SpeechToTextClient::FormField> fields = {
        { QStringLiteral("model"), QString::fromLatin1(SpeechToTextConfig::kModel) },
        { QStringLiteral("response_format"), QStringLiteral("json") },
        { QStringLiteral("language"), QStringLiteral("en") },
        { QStringLiteral("temperature"), QStringLiteral("0.0") },
        { QStringLiteral("prompt"), QString::fromLatin1(kPrompt) },
    };
    SpeechToTextClient::FilePart file;
    file.fileName = QStringLiteral("audio_%1.wav").arg(Clock::instance().nowMs());
    file.contentType = "audio/wav";
    file.bytes = std::move(wav);
    const QList<QPair<QByteArray, QByteArray>> headers;
    const QString timeoutMessage = QStringLiteral("API request timed out");
    try {
        const SpeechToTextClient::Response response
            = co_await m_client.postForm(apiKey, headers, fields, file, kRequestTimeoutMs, timeoutMessage);
        if (response.status != 200) {
            qDebug().noquote() << kWhisperTranscriptionServiceTag << "Transcription failed with status"
                               << response.status;
            co_return std::nullopt;
        }
        const Json json = WireJson::parse(response.body);
        const JsonReader reader(json, QStringLiteral("transcription"));
        co_return reader.optString("text").value_or(QString());
    } catch (...) {
        qDebug().noquote() << kWhisperTranscriptionServiceTag
                           << "Transcription failed:" << exceptionText(std::current_exception());
        co_return std::nullopt;
    }
}

void WhisperTranscriptionService::addSegment(const QString& text, qsizetype sampleCount)
{
    // Times are seconds since the capture began, taken when the answer is handled. For 32000
    // samples and an answer at 10.0 s, the segment runs from 8.0 to 10.0. The monotonic clock
    // keeps them unaffected by changes to the system time.
    const double now = double(Clock::instance().monotonicMs() - m_captureStartMs) / 1000.0;
    TranscriptionSegment segment;
    segment.index = m_segmentCounter++;
    segment.refinedText = text;
    segment.start = now - double(sampleCount) / kSampleRate;
    segment.end = now;
    segment.processed = true;
    m_segments.append(segment);
    // The user's speech stays out of the log: only how much of it there was.
    qDebug().noquote() << kWhisperTranscriptionServiceTag
                       << QStringLiteral("Segment %1: [%2-%3] - %4 characters")
                              .arg(segment.index)
                              .arg(segment.start, 0, 'f', 1)
                              .arg(segment.end, 0, 'f', 1)
                              .arg(text.size());
    // Called after the append, so a slot that reads segments() finds the new one. It receives the
    // local copy, which stays valid even if the slot leads to the list being cleared.
    invokeSlot(onTranscriptionSegment, segment);
}

QCoro::Task<QString> WhisperTranscriptionService::stopRecording()
{
    if (m_directCapture)
        co_return co_await stopDirectCapture();
    m_statusTimer->stop();
    co_await stopFrameSource();
    co_return QString();
}

QCoro::Task<QString> WhisperTranscriptionService::stopDirectCapture()
{
    QPointer<WhisperTranscriptionService> self = this;
    const quint64 capture = m_capture;
    // Tests the guard first, because reading the capture number needs a living object.
    const auto dropped = [&] { return !self || capture != m_capture; };
    m_statusTimer->stop();
    // Set before the source is stopped, so that frames still arriving during the wait are neither
    // buffered nor sent.
    m_stopping = true;
    co_await stopFrameSource();
    if (dropped())
        co_return QString();

    // Every stretch already sent belongs in the complete text: wait for the one under way.
    m_triggerPending = false;
    // A loop rather than a single wait: the signal only says that something has settled, while the
    // flag tells whether a request is still open.
    while (m_transcribing) {
        co_await qCoro(this, &WhisperTranscriptionService::stretchSettled);
        if (dropped())
            co_return QString();
    }
    // Sends speech that was cut off by the stop before quiet frames could end it. A rest under 0.5
    // s is discarded, as in the frame path.
    if (qsizetype(m_speechBuffer.size()) >= kMinStretchSamples) {
        const std::vector<qint16> samples = takeBuffer();
        m_transcribing = true;
        const QByteArray wav = createWavFromPcm(samples);
        const std::optional<QString> text = co_await transcribeWavBytes(wav);
        if (dropped())
            co_return QString();
        if (text && !text->trimmed().isEmpty())
            addSegment(text->trimmed(), qsizetype(samples.size()));
        m_transcribing = false;
    } else {
        m_speechBuffer.clear();
    }

    // The state is idle before the final slot runs, and nothing is written after it, so a new
    // capture started from the slot is not overwritten. The segments stay readable until the next
    // start or forced stop.
    m_capturing = false;
    m_directCapture = false;
    m_stopping = false;
    m_quietFrames = 0;
    const QString complete = assembleCompleteTranscription(m_segments);
    invokeSlot(onFinalTranscription, complete);
    co_return complete;
}

QCoro::Task<> WhisperTranscriptionService::forceStop()
{
    m_statusTimer->stop();
    // Makes answers still on their way count as belonging to an ended capture. All state is reset
    // before the signal wakes a waiting stop and before the source is awaited.
    ++m_capture;
    m_directCapture = false;
    m_transcribing = false;
    m_triggerPending = false;
    m_stopping = false;
    m_speechBuffer.clear();
    m_quietFrames = 0;
    m_capturing = false;
    m_speaking = false;
    m_energyHistory.clear();
    m_segments.clear();
    emit stretchSettled(); // a stop that waits gives up
    co_await stopFrameSource();
}

QCoro::Task<> WhisperTranscriptionService::stopFrameSource()
{
    QPointer<VoiceActivityFrameSource> source = m_frameSource;
    const bool running = m_sourceRunning;
    // Cleared before the wait, so a second stop arriving meanwhile returns at once instead of
    // stopping the source twice.
    m_sourceRunning = false;
    if (!running || !source)
        co_return;
    try {
        co_await source->stop();
    } catch (...) {
        // A failure is only logged, so a stop can still go on to deliver the text collected so
        // far.
        qDebug().noquote() << kWhisperTranscriptionServiceTag
                           << "Stopping the frame source failed:" << exceptionText(std::current_exception());
    }
}

void WhisperTranscriptionService::logStatus() const
{
    qDebug().nospace() << kWhisperTranscriptionServiceTag << " Speech in progress: " << (m_speaking ? "yes" : "no")
                       << ", buffered " << double(m_speechBuffer.size()) / kSampleRate << " s";
}

QByteArray WhisperTranscriptionService::createWavFromPcm(const std::vector<qint16>& samples)
{
    // Two bytes per sample. For 8000 samples the data size is 16000, the RIFF size 16036 (the 8
    // bytes up to and including that field are not counted) and the whole file 16044 bytes.
    const quint32 dataSize = quint32(samples.size() * 2);
    QByteArray wav;
    wav.reserve(44 + qsizetype(dataSize));
    wav.append("RIFF", 4);
    appendLe32(wav, 36 + dataSize);
    wav.append("WAVE", 4);
    wav.append("fmt ", 4);
    appendLe32(wav, 16);
    appendLe16(wav, 1); // PCM
    appendLe16(wav, 1); // mono
    appendLe32(wav, kSampleRate);
    // Bytes per second, 32000 here; the next two fields are the bytes per sample frame and the
    // bits per sample. All three must agree with the rate and channel count above.
    appendLe32(wav, kSampleRate * 2);
    appendLe16(wav, 2);
    appendLe16(wav, 16);
    wav.append("data", 4);
    appendLe32(wav, dataSize);
    // The cast keeps the bit pattern of negative samples: -2 becomes 0xFFFE and is stored as FE
    // FF.
    for (const qint16 sample : samples)
        appendLe16(wav, quint16(sample));
    return wav;
}

QString WhisperTranscriptionService::assembleCompleteTranscription(QList<TranscriptionSegment> segments)
{
    // Sorts the method's own copy, so the caller's list keeps its order. Segments with equal
    // starts stay in the order they were added.
    std::stable_sort(segments.begin(), segments.end(),
        [](const TranscriptionSegment& a, const TranscriptionSegment& b) { return a.start < b.start; });
    QString result;
    QString lastAdded;
    for (const TranscriptionSegment& segment : segments) {
        const QString text = segment.refinedText.value_or(QString());
        // The empty test must come first, as endsWithWords needs a non-empty text. Comparing with
        // the last text as well catches a repeat whose spacing changed at the cut, which the end
        // of result no longer matches.
        if (text.isEmpty() || text == lastAdded || endsWithWords(result, text))
            continue;
        QString addition = text;
        if (!result.isEmpty() && text.size() > 20)
            addition = withoutLeadingSpace(text.mid(overlapLength(result, text)));
        // Also protects the front() call below, which needs at least one character.
        if (addition.isEmpty())
            continue;
        // One space between stretches, also after the end of a sentence; none before a comma.
        static const QString kNoSpaceBefore = QStringLiteral(",.;:!?");
        if (!result.isEmpty() && !result.back().isSpace() && !kNoSpaceBefore.contains(addition.front()))
            result += QLatin1Char(' ');
        result += addition;
        // Stores the uncut text, because the next segment is compared in its uncut form.
        lastAdded = text;
    }
    return result;
}
