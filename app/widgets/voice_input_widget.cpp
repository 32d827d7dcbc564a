/*
 * Drives a shared recording service from clicks and writes the transcription into a text
 * controller. The constructor starts initializeService(), which installs the callbacks and only
 * then sets m_isReady; until then toggleRecording() answers a click with a toast. A click asks the
 * service to start or stop, and m_isRecording changes only when the service's callback reports it.
 * Painting works out the look from the time since m_lookChangedMs, so the timer just asks for
 * repaints.
 */
#include "app/widgets/voice_input_widget.h"

#include "app/services/voice_recording_service.h"
#include "app/utils/exception_text.h"
#include "app/widgets/common_functions.h"
#include "app/widgets/dictation_style.h"
#include "packages/core/clock/clock.h"
#include "packages/core/clock/clock_timer.h"
#include "packages/design_system/foundation/material_icons.h"
#include "packages/design_system/foundation/text_editing_controller.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

namespace {

const char* const kVoiceInputWidgetTag = "[VoiceInputWidget]";

QColor mix(const QColor& from, const QColor& to, qreal t)
{
    // Adding 0.5 before the cut to int rounds to nearest: halfway from 0 to 255 is 127.5, which
    // gives 128.
    const auto channel = [t](int a, int b) { return int(a + (b - a) * t + 0.5); };
    return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()), channel(from.blue(), to.blue()),
        channel(from.alpha(), to.alpha()));
}

} // namespace

VoiceInputWidget::VoiceInputWidget(TextEditingController* controller, bool isActive,
    std::function<void(const QString&)> onRecordingStateChanged, int size, QWidget* parent)
    : QAbstractButton(parent)
    , m_controller(controller)
    , m_onRecordingStateChanged(std::move(onRecordingStateChanged))
    , m_service(VoiceRecordingService::instance())
    , m_isActive(isActive)
    , m_animation(new ClockTimer(this))
    , m_diameter(size)
{
    setObjectName(QStringLiteral("voiceInputButton"));
    setFixedSize(size + 2 * kGlowMargin, size + 2 * kGlowMargin);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(tr("Voice input"));
    m_fromLook = targetLook();
    // Dating the last change 220 ms back makes currentLook() return the target in full, so
    // changeLook() starts from a finished look.
    m_lookChangedMs = Clock::instance().monotonicMs() - kLookChangeMs;
    changeLook();
    m_animation->setInterval(16);
    connect(m_animation, &ClockTimer::timeout, this, [this] {
        // Stopping does not skip the update() below, so the last frame is painted with the change
        // complete.
        if (Clock::instance().monotonicMs() - m_lookChangedMs >= kLookChangeMs)
            m_animation->stop();
        update();
    });
    connect(this, &QAbstractButton::clicked, this, [this] { toggleRecording(); });
    initializeService();
}

VoiceInputWidget::~VoiceInputWidget()
{
    // The coroutine takes the service as a parameter and captures nothing, because it can go on
    // after the lambda and the button are destroyed. Its catch is the last place a failure can be
    // noticed, as nobody awaits the task.
    if (m_service.isRecording()) {
        // The clip is still transcribed; its text has nowhere to go once this view is gone.
        [](VoiceRecordingService& service) -> QCoro::Task<> {
            try {
                co_await service.stopRecording();
            } catch (...) {
                qDebug().noquote() << kVoiceInputWidgetTag
                                   << "Stopping on removal failed:" << exceptionText(std::current_exception());
            }
        }(m_service);
    }
}

QString VoiceInputWidget::appendTranscription(const QString& existing, const QString& addition)
{
    if (existing.isEmpty())
        return addition;
    return existing + QLatin1Char(' ') + addition;
}

void VoiceInputWidget::setActive(bool isActive)
{
    if (m_isActive == isActive)
        return;
    m_isActive = isActive;
    changeLook();
}

QCoro::Task<> VoiceInputWidget::initializeService()
{
    if (m_isReady)
        co_return;
    QPointer<VoiceInputWidget> self = this;
    try {
        co_await m_service.initialize();
    } catch (...) {
        qDebug().noquote() << kVoiceInputWidgetTag
                           << "Voice input is not available:" << exceptionText(std::current_exception());
        // m_isReady stays false, and as only the constructor calls this, the button then answers
        // each click with the not-ready toast.
        co_return;
    }
    // The button may have been deleted during the wait, so its members are touched only after this
    // check.
    if (!self)
        co_return;
    attachCallbacks();
    m_isReady = true;
    emit readyChanged();
}

// The service's slots belong to whoever used it last; a clip started here reports back here.
void VoiceInputWidget::attachCallbacks()
{
    QPointer<VoiceInputWidget> self = this;
    m_service.onTranscriptionComplete = [self](const QString& text) {
        // An empty transcription is dropped here, as appending it would leave a trailing space in
        // the field.
        if (!self || !self->m_controller || text.isEmpty())
            return;
        // The field is read when the text arrives, so what was typed during transcription is kept:
        // "Hello" and "there" give "Hello there".
        self->m_controller->setText(appendTranscription(self->m_controller->text(), text));
    };
    m_service.onError = [self](const QString& message) {
        if (self)
            CommonFunction::showToast(message);
    };
    m_service.onRecordingStateChanged = [self] {
        if (self)
            self->setRecording(self->m_service.isRecording());
    };
}

QCoro::Task<> VoiceInputWidget::toggleRecording()
{
    if (!m_isReady) {
        CommonFunction::showToast(tr("Voice input not ready"));
        co_return;
    }
    QPointer<VoiceInputWidget> self = this;
    VoiceRecordingService& service = m_service;
    try {
        if (service.isRecording()) {
            if (m_onRecordingStateChanged)
                m_onRecordingStateChanged(QStringLiteral("stop"));
            co_await service.stopRecording();
        } else {
            if (m_onRecordingStateChanged)
                m_onRecordingStateChanged(QStringLiteral("start"));
            const QString text = m_controller ? m_controller->text() : QString();
            if (!text.isEmpty())
                service.updateCustomPrompt(
                    QStringLiteral("Previous text: ") + text + QStringLiteral(". Continue transcribing:"));
            attachCallbacks();
            co_await service.startRecording();
        }
    } catch (...) {
        qDebug().noquote() << kVoiceInputWidgetTag
                           << "Toggling the recording failed:" << exceptionText(std::current_exception());
        // The message is chosen by the service's state after the failure, not by the branch that
        // threw: still recording gives the stop message.
        if (self)
            CommonFunction::showToast(
                service.isRecording() ? tr("Failed to stop recording") : tr("Failed to start recording"));
    }
}

void VoiceInputWidget::setRecording(bool recording)
{
    if (m_isRecording == recording)
        return;
    m_isRecording = recording;
    changeLook();
}

VoiceInputWidget::Look VoiceInputWidget::targetLook() const
{
    const DictationStyle& style = DictationStyle::standard();
    // Recording takes precedence over m_isActive, so a button that is both shows the recording
    // colours, and it is the one state with a glow.
    if (m_isRecording)
        return { style.recordingStart, style.recordingEnd, 1.0 };
    if (m_isActive)
        return { style.activeStart, style.activeEnd, 0.0 };
    return { style.idleStart, style.idleEnd, 0.0 };
}

// The look on its way from the previous one to the target, over 220 ms of the app's clock.
VoiceInputWidget::Look VoiceInputWidget::currentLook() const
{
    // The cast keeps the division from truncating: 55 ms gives 0.25, where integers would give 0.
    // The clamp holds the value at 1 however long ago the change was.
    const qreal t = std::clamp(qreal(Clock::instance().monotonicMs() - m_lookChangedMs) / kLookChangeMs, 0.0, 1.0);
    const Look target = targetLook();
    return { mix(m_fromLook.start, target.start, t), mix(m_fromLook.end, target.end, t),
        m_fromLook.glow + (target.glow - m_fromLook.glow) * t };
}

void VoiceInputWidget::changeLook()
{
    m_fromLook = currentLook();
    m_lookChangedMs = Clock::instance().monotonicMs();
    m_animation->start();
    update();
}

// Only the circle takes clicks, not the corners or the glow margin. At size 56 the widget is 72
// wide with its centre at (36, 36): (36, 10) gives 676, within 784, while (10, 10) gives 1352 and
// misses.
bool VoiceInputWidget::hitButton(const QPoint& pos) const
{
    const QPointF centre = QRectF(rect()).center();
    const QPointF d = QPointF(pos) - centre;
    const qreal radius = m_diameter / 2.0;
    return d.x() * d.x() + d.y() * d.y() <= radius * radius;
}

void VoiceInputWidget::paintEvent(QPaintEvent*)
{
    const DictationStyle& style = DictationStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Look look = currentLook();
    const QPointF centre = QRectF(rect()).center();
    const qreal radius = m_diameter / 2.0;
    if (look.glow > 0.0) {
        QRadialGradient glow(centre, radius + kGlowMargin);
        // The gradient spans the glow's whole radius, so the strongest colour is placed at the
        // circle's edge: at size 56 that is 28 / 36, about 0.78, and it fades to nothing at the
        // widget's border.
        const qreal inner = radius / (radius + kGlowMargin);
        QColor strongest = style.recordingGlow;
        strongest.setAlpha(int(style.recordingGlow.alpha() * look.glow));
        QColor faded = style.recordingGlow;
        faded.setAlpha(0);
        glow.setColorAt(inner, strongest);
        glow.setColorAt(1.0, faded);
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        painter.drawEllipse(centre, radius + kGlowMargin, radius + kGlowMargin);
    }
    const QRectF circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    QLinearGradient gradient(circle.topLeft(), circle.bottomRight());
    gradient.setColorAt(0, look.start);
    gradient.setColorAt(1, look.end);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(circle);
    if (hasFocus()) {
        // The 2-pixel pen is centred on a path 3 pixels in, so the ring covers 2 to 4 pixels
        // inside the edge and stays on the circle.
        painter.setPen(QPen(style.focusRing, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(circle.adjusted(3, 3, -3, -3));
    }
    const qreal iconSide = m_diameter * 0.46;
    const QRectF icon(centre.x() - iconSide / 2, centre.y() - iconSide / 2, iconSide, iconSide);
    // The glyph follows m_isRecording directly and switches at once, without the look's blend.
    MaterialIcons::paint(painter, icon, m_isRecording ? MaterialIcon::stop : MaterialIcon::mic, style.glyph);
}
