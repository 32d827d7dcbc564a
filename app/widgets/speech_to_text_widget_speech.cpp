#include "app/widgets/speech_to_text_widget_speech.h"

#include "app/platform/audio_session_plugin.h"
#include "app/platform/plugin_registry.h"
#include "app/platform/speech_recognizer_plugin.h"
#include "app/services/voice_recording_service.h"
#include "app/utils/exception_text.h"
#include "app/widgets/common_functions.h"
#include "app/widgets/dictation_style.h"
#include "app/widgets/voice_input_widget.h"
#include "packages/core/clock/clock.h"
#include "packages/core/clock/clock_timer.h"
#include "packages/design_system/foundation/material_icons.h"
#include "packages/design_system/foundation/plain_label.h"
#include "packages/design_system/foundation/text_editing_controller.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const char* const kSpeechToTextWidgetSpeechTag = "[SpeechToTextWidgetSpeech]";
constexpr int kMicrophoneIconSize = 36;
constexpr int kTimerIconSize = 16;

QPixmap glyphPixmap(int side, const std::function<void(QPainter&, const QRectF&)>& draw)
{
    const qreal ratio = 2.0;
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter, QRectF(0, 0, side, side));
    return pixmap;
}

QIcon microphoneIcon(bool listening)
{
    return QIcon(glyphPixmap(kMicrophoneIconSize, [listening](QPainter& painter, const QRectF& box) {
        painter.setPen(Qt::NoPen);
        const DictationStyle& style = DictationStyle::standard();
        painter.setBrush(listening ? style.listening : style.microphone);
        painter.drawEllipse(box.adjusted(1, 1, -1, -1));
        const QRectF glyph
            = box.adjusted(box.width() * 0.2, box.height() * 0.2, -box.width() * 0.2, -box.height() * 0.2);
        MaterialIcons::paint(painter, glyph, listening ? MaterialIcon::stop : MaterialIcon::mic, style.glyph);
    }));
}

// Whether the recogniser has stopped listening by itself.
bool endsListening(const QString& status)
{
    return status == QLatin1String("done") || status == QLatin1String("notListening");
}

QCoro::Task<> configureAudioSession(QVariantMap configuration, qint64 settleMs)
{
    AudioSessionPlugin* session = PluginRegistry::instance().find<AudioSessionPlugin>();
    if (!session) {
        qDebug() << kSpeechToTextWidgetSpeechTag << "No audio session on this platform";
        co_return;
    }
    QPointer<AudioSessionPlugin> guard = session;
    try {
        co_await session->setActive(true);
        co_await Clock::delay(settleMs);
        if (!guard)
            co_return;
        co_await guard->configure(configuration);
        if (guard)
            co_await guard->setActive(true);
    } catch (...) {
        qDebug().noquote() << kSpeechToTextWidgetSpeechTag
                           << "Audio session:" << exceptionText(std::current_exception());
    }
}

} // namespace

SpeechToTextWidgetSpeech::SpeechToTextWidgetSpeech(TextEditingController* controller, const QString& hintText,
    const QColor& hintColor, Qt::InputMethodHints keyboardType, std::function<void(const QString&)> onChanged,
    std::function<void()> onTap, std::function<void(const QString&)> onListening, std::optional<bool> disableMicrophone,
    QWidget* parent)
    : QWidget(parent)
    , m_style(DictationStyle::standard())
    , m_controller(controller)
    , m_onChanged(std::move(onChanged))
    , m_onTap(std::move(onTap))
    , m_onListening(std::move(onListening))
    , m_disableMicrophone(disableMicrophone)
    , m_timer(new ClockTimer(this))
    , m_field(new QTextEdit(this))
    , m_timerIcon(plainLabel(this))
    , m_timerText(plainLabel(this))
    , m_microphone(new QToolButton(this))
{
    setObjectName(QStringLiteral("speechToTextWidget"));
    setFixedHeight(kHeight);
    setMinimumWidth(200);

    m_field->setObjectName(QStringLiteral("speechField"));
    m_field->setAcceptRichText(false);
    // A field of a form: Tab moves on to the next control.
    m_field->setTabChangesFocus(true);
    m_field->setFrameShape(QFrame::NoFrame);
    m_field->setPlaceholderText(hintText);
    m_field->setInputMethodHints(keyboardType);
    m_field->setContextMenuPolicy(Qt::CustomContextMenu);
    m_field->viewport()->setAutoFillBackground(false);
    m_field->setStyleSheet(
        QStringLiteral("QTextEdit { background: transparent; font-size: %1px; }").arg(m_style.fieldFontSize));
    QPalette palette = m_field->palette();
    palette.setColor(QPalette::PlaceholderText, hintColor);
    m_field->setPalette(palette);
    const int lineHeight = m_field->fontMetrics().lineSpacing();
    m_field->setMaximumHeight(lineHeight * kMaxLines + 12);
    m_field->installEventFilter(this);
    m_field->viewport()->installEventFilter(this);
    if (m_controller)
        m_field->setPlainText(m_controller->text());

    m_timerIcon->setObjectName(QStringLiteral("speechTimerIcon"));
    m_timerIcon->setPixmap(glyphPixmap(kTimerIconSize, [this](QPainter& painter, const QRectF& box) {
        MaterialIcons::paint(painter, box, MaterialIcon::timer, m_style.listening);
    }));
    m_timerText->setObjectName(QStringLiteral("speechTimer"));
    QPalette timerPalette = m_timerText->palette();
    timerPalette.setColor(QPalette::WindowText, m_style.listening);
    m_timerText->setPalette(timerPalette);
    QFont timerFont = m_timerText->font();
    timerFont.setPixelSize(m_style.timerFontSize);
    timerFont.setWeight(QFont::Weight(m_style.timerFontWeight));
    m_timerText->setFont(timerFont);

    m_microphone->setObjectName(QStringLiteral("speechMicrophone"));
    m_microphone->setCursor(Qt::PointingHandCursor);
    m_microphone->setIconSize(QSize(kMicrophoneIconSize, kMicrophoneIconSize));
    m_microphone->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    m_microphone->setAccessibleName(tr("Dictate"));

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(6);
    bottom->addWidget(m_timerIcon);
    bottom->addWidget(m_timerText);
    bottom->addStretch(1);
    bottom->addWidget(m_microphone);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 10, 10, 10);
    layout->setSpacing(4);
    layout->addWidget(m_field, 1);
    layout->addLayout(bottom);

    connect(m_field, &QTextEdit::textChanged, this, [this] {
        const bool byUser = !m_settingText;
        const QString text = m_field->toPlainText();
        if (m_controller && m_controller->text() != text) {
            m_settingText = true;
            m_controller->setText(text);
            m_settingText = !byUser;
        }
        if (byUser && m_onChanged)
            m_onChanged(text);
    });
    if (m_controller) {
        connect(m_controller, &TextEditingController::textChanged, this, [this](const QString& text) {
            if (!m_settingText && m_field->toPlainText() != text)
                setFieldText(text);
        });
    }
    connect(m_field, &QWidget::customContextMenuRequested, this, &SpeechToTextWidgetSpeech::showCutOnlyMenu);
    connect(m_microphone, &QAbstractButton::clicked, this, [this] { toggleListening(); });
    m_timer->setInterval(1000);
    connect(m_timer, &ClockTimer::timeout, this, [this] {
        ++m_elapsedSeconds;
        refreshListeningLook();
        // A clip stands in for the recogniser, which would stop listening by itself here.
        if (m_isListening && !m_recognizerAvailable && m_elapsedSeconds >= kListenForSeconds) {
            endListening(true);
            [](VoiceRecordingService& service) -> QCoro::Task<> {
                try {
                    co_await service.stopRecording();
                } catch (...) {
                }
            }(VoiceRecordingService::instance());
        }
    });
    refreshListeningLook();

    initSpeech();
    initAudioSession();
}

SpeechToTextWidgetSpeech::~SpeechToTextWidgetSpeech()
{
    m_timer->stop();
    if (m_isListening) {
        if (m_recognizerAvailable && m_recognizer) {
            [](QPointer<SpeechRecognizerPlugin> recognizer) -> QCoro::Task<> {
                try {
                    if (recognizer)
                        co_await recognizer->stop();
                } catch (...) {
                }
            }(m_recognizer);
        } else if (VoiceRecordingService::instance().isRecording()) {
            [](VoiceRecordingService& service) -> QCoro::Task<> {
                try {
                    co_await service.stopRecording();
                } catch (...) {
                }
            }(VoiceRecordingService::instance());
        }
    }
    // Back to playback for whatever plays next.
    QVariantMap playback;
    playback.insert(AudioSessionPlugin::kCategory, QStringLiteral("playback"));
    playback.insert(AudioSessionPlugin::kCategoryOptions, QStringList { QStringLiteral("duckOthers") });
    playback.insert(AudioSessionPlugin::kMode, QStringLiteral("defaultMode"));
    playback.insert(AudioSessionPlugin::kFocusGain, QStringLiteral("gain"));
    configureAudioSession(playback, 50);
}

QCoro::Task<> SpeechToTextWidgetSpeech::initSpeech()
{
    QPointer<SpeechToTextWidgetSpeech> self = this;
    SpeechRecognizerPlugin* recognizer = PluginRegistry::instance().find<SpeechRecognizerPlugin>();
    if (recognizer) {
        m_recognizer = recognizer;
        // The recogniser is shared: only the field that is listening takes what it hears.
        connect(recognizer, &SpeechRecognizerPlugin::resultReceived, this, [this](const QString& words, bool) {
            if (m_isListening && m_recognizerAvailable)
                onSpeechResult(words);
        });
        connect(
            recognizer, &SpeechRecognizerPlugin::statusChanged, this, &SpeechToTextWidgetSpeech::onRecognizerStatus);
        bool available = recognizer->isAvailable();
        if (!available) {
            try {
                available = co_await recognizer->initialize();
            } catch (...) {
                qDebug().noquote() << kSpeechToTextWidgetSpeechTag
                                   << "The recogniser failed:" << exceptionText(std::current_exception());
            }
        }
        if (!self)
            co_return;
        m_recognizerAvailable = available;
    }
    if (!m_recognizerAvailable) {
        qDebug() << kSpeechToTextWidgetSpeechTag << "No device speech recogniser; dictating through recorded clips";
        try {
            co_await VoiceRecordingService::instance().initialize();
            if (!self)
                co_return;
            m_clipsReady = true;
        } catch (...) {
            qDebug().noquote() << kSpeechToTextWidgetSpeechTag
                               << "Voice input is not available:" << exceptionText(std::current_exception());
        }
    }
    if (self)
        emit readyChanged();
}

QCoro::Task<> SpeechToTextWidgetSpeech::initAudioSession()
{
    QVariantMap recording;
    recording.insert(AudioSessionPlugin::kCategory, QStringLiteral("playAndRecord"));
    recording.insert(AudioSessionPlugin::kContentType, QStringLiteral("speech"));
    recording.insert(AudioSessionPlugin::kUsage, QStringLiteral("voiceCommunication"));
    recording.insert(AudioSessionPlugin::kFocusGain, QStringLiteral("gainTransientExclusive"));
    co_await configureAudioSession(recording, 200);
}

QCoro::Task<> SpeechToTextWidgetSpeech::toggleListening()
{
    if (m_disableMicrophone)
        co_return;
    if (m_isListening) {
        if (m_onListening)
            m_onListening(QStringLiteral("end"));
        co_await stopListening();
    } else {
        co_await startListening();
    }
}

// On macOS the system asks for the microphone and speech recognition when they are first used;
// the desktop has no separate permission step either.
QCoro::Task<> SpeechToTextWidgetSpeech::startListening()
{
    if (!isReady()) {
        CommonFunction::showToast(tr("Voice input not ready"));
        co_return;
    }
    QPointer<SpeechToTextWidgetSpeech> self = this;
    m_isListening = true;
    m_elapsedSeconds = 0;
    m_textBeforeDictation = m_controller ? m_controller->text() : m_field->toPlainText();
    refreshListeningLook();
    if (m_onListening)
        m_onListening(QStringLiteral("start"));
    m_timer->start();

    try {
        if (m_recognizerAvailable) {
            QPointer<SpeechRecognizerPlugin> recognizer = m_recognizer;
            if (!recognizer)
                throw std::runtime_error("The speech recogniser has gone");
            SpeechListenOptions options;
            options.localeId = QStringLiteral("en");
            options.partialResults = true;
            options.listenMode = SpeechListenOptions::ListenMode::confirmation;
            options.listenForSeconds = kListenForSeconds;
            options.onDevice = false;
            options.enableHapticFeedback = false;
            options.autoPunctuation = false;
            co_await recognizer->listen(options);
        } else {
            attachToClipService();
            VoiceRecordingService& service = VoiceRecordingService::instance();
            co_await service.startRecording();
            // Tapped again while the recorder was still starting: end the clip too.
            if (self && !m_isListening && service.isRecording())
                co_await service.stopRecording();
        }
    } catch (...) {
        qDebug().noquote() << kSpeechToTextWidgetSpeechTag
                           << "Listening failed:" << exceptionText(std::current_exception());
        if (self && m_isListening)
            endListening(true);
    }
}

QCoro::Task<> SpeechToTextWidgetSpeech::stopListening()
{
    QPointer<SpeechToTextWidgetSpeech> self = this;
    const bool recognizer = m_recognizerAvailable;
    endListening(false);
    try {
        if (recognizer) {
            QPointer<SpeechRecognizerPlugin> plugin = m_recognizer;
            if (plugin)
                co_await plugin->stop();
        } else {
            // The transcription arrives through the service's callbacks.
            co_await VoiceRecordingService::instance().stopRecording();
        }
    } catch (...) {
        qDebug().noquote() << kSpeechToTextWidgetSpeechTag
                           << "Stopping failed:" << exceptionText(std::current_exception());
    }
}

// The words heard so far, first letter upper case, go after what the field held when dictation
// started; later results of the same dictation replace earlier ones.
void SpeechToTextWidgetSpeech::onSpeechResult(const QString& words)
{
    m_lastWords = CommonFunction::capitalizeFirstLetter(words);
    setFieldText(VoiceInputWidget::appendTranscription(m_textBeforeDictation, m_lastWords));
}

void SpeechToTextWidgetSpeech::onRecognizerStatus(const QString& status)
{
    if (!m_isListening || !m_recognizerAvailable)
        return;
    qDebug().noquote() << kSpeechToTextWidgetSpeechTag << "Recogniser status:" << status;
    if (endsListening(status)) {
        qDebug().noquote() << kSpeechToTextWidgetSpeechTag << "Heard:" << m_lastWords.size() << "characters";
        endListening(true);
    }
}

// The clip service's slots belong to whoever used it last: take them for this dictation.
void SpeechToTextWidgetSpeech::attachToClipService()
{
    VoiceRecordingService& service = VoiceRecordingService::instance();
    QPointer<SpeechToTextWidgetSpeech> self = this;
    service.onTranscriptionComplete = [self](const QString& text) {
        if (!self || text.isEmpty())
            return;
        // Whatever was typed meanwhile stays: the clip's text goes after it. The service writes
        // whole sentences with their names and capitals, so the text goes in as it came; only the
        // recogniser's raw words are recased.
        const QString typed = self->m_controller ? self->m_controller->text() : self->m_field->toPlainText();
        self->m_lastWords = text;
        self->setFieldText(VoiceInputWidget::appendTranscription(typed, text));
    };
    service.onError = [self](const QString& message) {
        if (self)
            CommonFunction::showToast(message);
    };
    service.onRecordingStateChanged = [self, &service] {
        if (self && !service.isRecording() && self->m_isListening && !self->m_recognizerAvailable)
            self->endListening(true);
    };
}

void SpeechToTextWidgetSpeech::endListening(bool reportEnd)
{
    const bool wasListening = m_isListening;
    m_timer->stop();
    m_elapsedSeconds = 0;
    m_isListening = false;
    refreshListeningLook();
    if (wasListening && reportEnd && m_onListening)
        m_onListening(QStringLiteral("end"));
}

// Sets the field's text without reporting it as the user's edit.
void SpeechToTextWidgetSpeech::setFieldText(const QString& text)
{
    m_settingText = true;
    if (m_controller)
        m_controller->setText(text);
    if (m_field->toPlainText() != text)
        m_field->setPlainText(text);
    QTextCursor cursor = m_field->textCursor();
    cursor.movePosition(QTextCursor::End);
    m_field->setTextCursor(cursor);
    m_settingText = false;
}

void SpeechToTextWidgetSpeech::refreshListeningLook()
{
    m_timerIcon->setVisible(m_isListening);
    m_timerText->setVisible(m_isListening);
    m_timerText->setText(VoiceRecordingService::formatDuration(m_elapsedSeconds));
    m_microphone->setIcon(microphoneIcon(m_isListening));
    m_microphone->setToolTip(m_isListening ? tr("Stop dictation") : tr("Dictate"));
}

void SpeechToTextWidgetSpeech::showCutOnlyMenu(const QPoint& position)
{
    QMenu menu(this);
    QAction* cut = menu.addAction(tr("Cut"), m_field, &QTextEdit::cut);
    cut->setEnabled(m_field->textCursor().hasSelection());
    menu.exec(m_field->mapToGlobal(position));
}

bool SpeechToTextWidgetSpeech::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field->viewport() && event->type() == QEvent::MouseButtonPress && m_onTap)
        m_onTap();
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keyboard's action is "done": Return ends the editing instead of starting a line.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ShiftModifier)) {
            m_field->clearFocus();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SpeechToTextWidgetSpeech::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient fill(box.topLeft(), box.bottomRight());
    fill.setColorAt(0, m_style.fieldTop);
    fill.setColorAt(1, m_style.fieldBottom);
    painter.setBrush(fill);
    painter.setPen(QPen(m_style.fieldBorder, 1));
    painter.drawRoundedRect(box, m_style.fieldRadius, m_style.fieldRadius);
}
