#pragma once

#include "app/core/lifecycle/app_lifecycle_state.h"

#include <QByteArray>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

class AnimationController;
class FocusNode;
class ScrollController;
class TextEditingController;
class QWidget;

// The chat screen's motion and controllers: the companion's idle animation (blinking, then looking
// aside and smiling, in turn), the pulse of the screen's controls, the list's scroll, the input's
// text and focus, and what the idle animation does when the app goes to the background.
class ChatAnimationManager : public QObject {
    Q_OBJECT
public:
    static constexpr auto kBlinkingAsset = "assets/animations/just_blinking_animation.json";
    static constexpr auto kLookAsideAsset = "assets/animations/look_side_and_smile.json";

    // context: the chat screen; scrollListener is called on every scroll of the list.
    ChatAnimationManager(QWidget* context, std::function<void()> scrollListener, std::function<void()> refresh,
        QObject* parent = nullptr);
    ~ChatAnimationManager() override;

    // Once only, and never after dispose(): creates the controllers, follows the app's lifecycle,
    // listens to the list and starts the idle animation.
    QCoro::Task<> initialize();
    void dispose();

    void didChangeAppLifecycleState(AppLifecycleState state);
    void didHaveMemoryPressure();
    void didChangePlatformBrightness();

    AnimationController* animationController() const { return m_animationController; }
    AnimationController* animationTalvioController() const { return m_animationTalvioController; }
    AnimationController* controllerAnimation() const { return m_controllerAnimation; }
    // The three tweens: scale 1.0 to 1.1, pulse 1.0 to 1.2, fade 0.3 to 0.0.
    double scaleValue() const;
    double pulseValue() const;
    double fadeValue() const;

    ScrollController* scrollController() const { return m_scrollController; }
    TextEditingController* textController() const { return m_textController; }
    FocusNode* focusNode() const { return m_focusNode; }
    const QString& currentAnimationAsset() const { return m_currentAnimationAsset; }
    bool isInitialized() const { return m_initialized; }
    bool isDisposed() const { return m_disposed; }

protected:
    // The bytes of an asset of the app's bundle; empty when it cannot be read.
    virtual QByteArray readAsset(const QString& asset) const;

private:
    void initializeAnimationControllers();
    void loadAndPlayAnimation();
    void onAnimationStatusChanged(int status);

    QPointer<QWidget> m_context;
    std::function<void()> m_scrollListener;
    std::function<void()> m_refresh;
    AnimationController* m_animationController = nullptr;
    AnimationController* m_animationTalvioController = nullptr;
    AnimationController* m_controllerAnimation = nullptr;
    QString m_currentAnimationAsset = QString::fromLatin1(kBlinkingAsset);
    bool m_nextIsBlinking = true;
    ScrollController* m_scrollController;
    TextEditingController* m_textController;
    FocusNode* m_focusNode;
    QMetaObject::Connection m_lifecycleConnection;
    QMetaObject::Connection m_scrollConnection;
    bool m_initialized = false;
    bool m_disposed = false;
};
