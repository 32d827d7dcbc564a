/*
 * Drives a chat animation manager through its life: initialize(), the alternating idle animation,
 * the pulse, app lifecycle and memory events, and dispose(). The manager reports back through two
 * callbacks, one run when its scroll controller moves and one when the screen should refresh, and
 * the tests count those calls. Time-dependent tests move a virtual clock by hand and then read the
 * controllers, so the clock has to exist before the manager starts animating.
 */
#include "app/core/design/scroll_controller.h"
#include "app/features/chat/chat_animation_manager.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "tests/support/log_capture.h"
#include "tests/support/task_helpers.h"
#include "tests/support/virtual_clock.h"

#include <QTest>

namespace {

// An animation manager whose bundle lacks some assets.
class ManagerWithMissingAssets : public ChatAnimationManager {
public:
    using ChatAnimationManager::ChatAnimationManager;
    // Filled before initialize(), which is when the starting asset is read.
    QStringList missing;

protected:
    // An empty array stands for an asset that could not be read. Every other name goes to the real
    // reader, so one asset can fail alone.
    QByteArray readAsset(const QString& asset) const override
    {
        return missing.contains(asset) ? QByteArray() : ChatAnimationManager::readAsset(asset);
    }
};

// Both bundled animations have 90 frames at 30 per second; rlottie times the 89 steps between them.
constexpr qint64 kIdleAnimationMs = 2966;

} // namespace

class TestChatAnimationManager : public QObject {
    Q_OBJECT

private slots:
    void initializesOnceAndNeverAfterDisposal()
    {
        // Declared before the manager, so it is destroyed after it and outlives the controllers
        // that run on it.
        VirtualClock clock;
        LogCapture log;
        int scrolls = 0;
        ChatAnimationManager manager(
            nullptr, [&] { ++scrolls; }, [] {});
        TaskTest::waitForTask(manager.initialize());
        QVERIFY(manager.isInitialized());
        AnimationController* idle = manager.animationTalvioController();
        // The same controller pointer afterwards shows that the second call built nothing new; its
        // only trace is the one skip line in the log.
        TaskTest::waitForTask(manager.initialize());
        QCOMPARE(manager.animationTalvioController(), idle);
        const QString skipped
            = QStringLiteral("⚠️ ChatAnimationManager: Already initialized or disposed, skipping initialization");
        QCOMPARE(log.linesStartingWith(skipped).size(), 1);

        manager.scrollController()->jumpTo(120);
        QCOMPARE(scrolls, 1);

        manager.dispose();
        QVERIFY(!manager.isInitialized());
        QVERIFY(manager.isDisposed());
        // The scroll controller can still be moved after dispose(), but the manager no longer
        // listens: the count stays at 1.
        manager.scrollController()->jumpTo(10);
        QCOMPARE(scrolls, 1);
        TaskTest::waitForTask(manager.initialize());
        QVERIFY(!manager.isInitialized());
        // Two skip lines: one from the repeated call, one from the call after disposal.
        QCOMPARE(log.linesStartingWith(skipped).size(), 2);
    }

    void idleAnimationAlternatesBlinkingAndLookingAside()
    {
        VirtualClock clock;
        int refreshes = 0;
        ChatAnimationManager manager(
            nullptr, [] {}, [&] { ++refreshes; });
        TaskTest::waitForTask(manager.initialize());
        QCOMPARE(manager.currentAnimationAsset(), QString::fromLatin1(ChatAnimationManager::kBlinkingAsset));
        // 89 steps at 30 per second last 2966.67 ms, cut to 2966, not rounded to 2967.
        QCOMPARE(manager.animationTalvioController()->duration(), kIdleAnimationMs);
        QVERIFY(manager.animationTalvioController()->isAnimating());

        // The extra 20 ms carry the clock over the end of the run. Two such steps reach 5972 ms,
        // past two runs (5932) but well short of a third (8898), so exactly one switch and one
        // refresh fall in each step.
        clock.advance(kIdleAnimationMs + 20);
        QCOMPARE(refreshes, 1);
        QCOMPARE(manager.currentAnimationAsset(), QString::fromLatin1(ChatAnimationManager::kLookAsideAsset));
        QVERIFY(manager.animationTalvioController()->isAnimating());

        clock.advance(kIdleAnimationMs + 20);
        QCOMPARE(refreshes, 2);
        QCOMPARE(manager.currentAnimationAsset(), QString::fromLatin1(ChatAnimationManager::kBlinkingAsset));
    }

    void pulseRunsForwardAndBackward()
    {
        VirtualClock clock;
        ChatAnimationManager manager(
            nullptr, [] {}, [] {});
        TaskTest::waitForTask(manager.initialize());
        QCOMPARE(manager.pulseValue(), 1.0);
        QCOMPARE(manager.fadeValue(), 0.3);
        // The forward run lasts 1000 ms, so at 1020 the pulse is on its way back, and at 2040 it
        // is going forward again.
        clock.advance(1000 + 20);
        QVERIFY(manager.controllerAnimation()->status() == AnimationController::Status::reverse);
        clock.advance(1000 + 20);
        QVERIFY(manager.controllerAnimation()->status() == AnimationController::Status::forward);
        QCOMPARE(manager.scaleValue(), 1.0);

        manager.didHaveMemoryPressure();
        QVERIFY(!manager.controllerAnimation()->isAnimating());
    }

    void aMissingAssetIsLoggedAndTheScreenGoesOn()
    {
        VirtualClock clock;
        LogCapture log;
        ManagerWithMissingAssets manager(
            nullptr, [] {}, [] {});
        // This is the asset the manager starts with, so the failure occurs inside initialize()
        // itself.
        manager.missing = QStringList { QString::fromLatin1(ChatAnimationManager::kBlinkingAsset) };
        TaskTest::waitForTask(manager.initialize());
        QVERIFY(manager.isInitialized());
        QVERIFY(!manager.animationTalvioController()->isAnimating());
        QCOMPARE(log.linesStartingWith(QStringLiteral("❌ ChatAnimationManager: Failed to load animation: ")).size(), 1);
    }

    void resumingAfterAPauseDoesNotRestartAStoppedAnimation()
    {
        VirtualClock clock;
        ChatAnimationManager manager(
            nullptr, [] {}, [] {});
        TaskTest::waitForTask(manager.initialize());
        // 500 ms is about a sixth of the idle run, so the pause catches the controller midway,
        // where both a restart and further progress would change its value.
        clock.advance(500);
        manager.didChangeAppLifecycleState(AppLifecycleState::paused);
        QVERIFY(!manager.animationTalvioController()->isAnimating());
        const double value = manager.animationTalvioController()->value();
        manager.didChangeAppLifecycleState(AppLifecycleState::resumed);
        clock.advance(500);
        QVERIFY(!manager.animationTalvioController()->isAnimating());
        QCOMPARE(manager.animationTalvioController()->value(), value);
    }

    void brightnessChangeRefreshes()
    {
        int refreshes = 0;
        ChatAnimationManager manager(
            nullptr, [] {}, [&] { ++refreshes; });
        // Never initialized: the refresh on a brightness change does not depend on the animations
        // being loaded.
        manager.didChangePlatformBrightness();
        QCOMPARE(refreshes, 1);
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_GUILESS_MAIN(TestChatAnimationManager)
#include "tst_chat_animation_manager.moc"
