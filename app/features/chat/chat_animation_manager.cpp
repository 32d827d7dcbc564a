/*
 * Drives the chat screen's three animation controllers and owns its scroll, text and focus
 * objects. After initialize() one controller swings back and forth for the pulse and fade tweens,
 * while another is timed to the current idle asset: its completion switches to the other asset,
 * takes that file's length and plays again. That loop runs between onAnimationStatusChanged and
 * loadAndPlayAnimation. dispose() ends it for good and sets the controller pointers to null, which
 * is why the tween getters check them.
 */
#include "app/features/chat/chat_animation_manager.h"

#include "app/core/design/focus_node.h"
#include "app/core/design/scroll_controller.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/curves.h"
#include "packages/design_system/foundation/text_editing_controller.h"

#include <QDebug>
#include <QFile>
#include <QGuiApplication>

#include <rlottie.h>

#include <exception>
#include <stdexcept>
#include <utility>

ChatAnimationManager::ChatAnimationManager(
    QWidget* context, std::function<void()> scrollListener, std::function<void()> refresh, QObject* parent)
    : QObject(parent)
    , m_context(context)
    , m_scrollListener(std::move(scrollListener))
    , m_refresh(std::move(refresh))
    , m_scrollController(new ScrollController(this))
    , m_textController(new TextEditingController(QString(), this))
    , m_focusNode(new FocusNode(this))
{
}

ChatAnimationManager::~ChatAnimationManager()
{
    dispose();
}

QCoro::Task<> ChatAnimationManager::initialize()
{
    // dispose() sets m_initialized back to false, so it is m_disposed that keeps a disposed
    // manager from starting again.
    if (m_initialized || m_disposed) {
        qDebug() << "⚠️ ChatAnimationManager: Already initialized or disposed, skipping initialization";
        co_return;
    }
    initializeAnimationControllers();
    // qGuiApp casts blindly; a program without a GUI has only a QCoreApplication.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        m_lifecycleConnection = connect(app, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { didChangeAppLifecycleState(appLifecycleStateOf(state)); });
    } else {
        qDebug() << "ChatAnimationManager: no application to observe";
    }
    m_scrollConnection = connect(m_scrollController, &ScrollController::offsetChanged, this, [this] {
        if (m_scrollListener)
            m_scrollListener();
    });
    // Errors with the asset are caught inside, so an unreadable file still leaves the manager
    // initialized, only without the idle motion.
    loadAndPlayAnimation();
    m_initialized = true;
}

void ChatAnimationManager::initializeAnimationControllers()
{
    m_animationController = new AnimationController(1000, this);
    m_controllerAnimation = new AnimationController(1000, this);
    // Forward, then backward, for as long as the screen lives.
    connect(
        m_controllerAnimation, &AnimationController::statusChanged, this, [this](AnimationController::Status status) {
            if (status == AnimationController::Status::completed)
                m_controllerAnimation->reverse();
            else if (status == AnimationController::Status::dismissed)
                m_controllerAnimation->forward();
        });
    m_controllerAnimation->forward();
    // The length starts at zero; loadAndPlayAnimation sets the asset's own before each run.
    m_animationTalvioController = new AnimationController(0, this);
    connect(m_animationTalvioController, &AnimationController::statusChanged, this,
        [this](AnimationController::Status status) { onAnimationStatusChanged(static_cast<int>(status)); });
}

double ChatAnimationManager::scaleValue() const
{
    // Without a controller, so before initialize() and after dispose(), the tween rests at its
    // start of 1.0; halfway through it gives 1.05. The pulse and fade getters fall back the same
    // way, to 1.0 and 0.3.
    return lerp(1.0, 1.1, m_animationController ? m_animationController->value() : 0.0);
}

double ChatAnimationManager::pulseValue() const
{
    return lerp(1.0, 1.2, m_controllerAnimation ? m_controllerAnimation->value() : 0.0);
}

double ChatAnimationManager::fadeValue() const
{
    return lerp(0.3, 0.0, m_controllerAnimation ? m_controllerAnimation->value() : 0.0);
}

QByteArray ChatAnimationManager::readAsset(const QString& asset) const
{
    QFile file(QStringLiteral(":/") + asset);
    // Empty bytes stand for failure, so the caller treats an empty file like one that cannot be
    // opened.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void ChatAnimationManager::loadAndPlayAnimation()
{
    try {
        const QByteArray bytes = readAsset(m_currentAnimationAsset);
        if (bytes.isEmpty())
            throw std::runtime_error("asset " + m_currentAnimationAsset.toStdString() + " cannot be read");
        // The key only names the parsed animation in rlottie's cache; the asset path is unique.
        const auto animation = rlottie::Animation::loadFromData(
            bytes.toStdString(), m_currentAnimationAsset.toStdString(), std::string(), false);
        if (!animation)
            throw std::runtime_error("asset " + m_currentAnimationAsset.toStdString() + " is no animation file");
        if (!m_animationTalvioController || m_disposed)
            return;
        // duration() is in seconds and the controller counts milliseconds: 2.5 becomes 2500. The
        // parsed animation serves only for this length and is dropped when the function returns.
        m_animationTalvioController->setDuration(static_cast<qint64>(animation->duration() * 1000.0));
        m_animationTalvioController->forward();
    } catch (const std::exception& error) {
        // Neither initialize() nor the status handler sees the exception. As the run was not
        // started, no completion follows and the alternation stops at this asset.
        qDebug().noquote() << "❌ ChatAnimationManager: Failed to load animation: "
                + QString::fromStdString(error.what());
    }
}

// The status comes as an int because the header only forward-declares AnimationController and
// cannot name its nested enum. Anything but a completed run is ignored, such as the start of one.
void ChatAnimationManager::onAnimationStatusChanged(int status)
{
    if (static_cast<AnimationController::Status>(status) != AnimationController::Status::completed || m_disposed)
        return;
    if (m_refresh)
        m_refresh();
    // The flag starts true beside the blinking asset, so the first completion gives false and the
    // look-aside asset, the second gives true and blinking again.
    m_nextIsBlinking = !m_nextIsBlinking;
    m_currentAnimationAsset = QString::fromLatin1(m_nextIsBlinking ? kBlinkingAsset : kLookAsideAsset);
    // The next run has to begin from the start, not from the finished value of the last one.
    m_animationTalvioController->reset();
    loadAndPlayAnimation();
}

void ChatAnimationManager::didChangeAppLifecycleState(AppLifecycleState state)
{
    if (!m_animationTalvioController)
        return;
    switch (state) {
    case AppLifecycleState::resumed:
        if (m_animationTalvioController->isAnimating())
            m_animationTalvioController->forward();
        break;
    case AppLifecycleState::paused:
        if (m_animationTalvioController->isAnimating())
            m_animationTalvioController->stop();
        break;
    case AppLifecycleState::inactive:
    case AppLifecycleState::hidden:
    case AppLifecycleState::detached:
        // These states are only logged; the idle animation and the pulse stay as they are.
        qDebug() << "ChatAnimationManager: app lifecycle" << static_cast<int>(state);
        break;
    }
}

void ChatAnimationManager::didHaveMemoryPressure()
{
    // Only the pulse is halted; the idle animation has its own controller and is not touched.
    if (m_controllerAnimation && m_controllerAnimation->isAnimating())
        m_controllerAnimation->stop();
}

void ChatAnimationManager::didChangePlatformBrightness()
{
    if (m_refresh)
        m_refresh();
}

void ChatAnimationManager::dispose()
{
    // The destructor calls dispose() again after an explicit call, so a second pass must do
    // nothing.
    if (m_disposed)
        return;
    disconnect(m_lifecycleConnection);
    disconnect(m_scrollConnection);
    for (AnimationController* controller :
        { m_animationController, m_animationTalvioController, m_controllerAnimation }) {
        if (controller) {
            controller->stop();
            // Cuts the handlers bound to this object, so a controller waiting for its deletion
            // cannot call back. deleteLater also allows dispose() to be called from inside one of
            // the controllers' own signals.
            controller->disconnect(this);
            controller->deleteLater();
        }
    }
    // From here on the getters return their resting values. The scroll, text and focus objects are
    // left alone; as children they live until the manager is destroyed.
    m_animationController = m_animationTalvioController = m_controllerAnimation = nullptr;
    m_disposed = true;
    m_initialized = false;
}
