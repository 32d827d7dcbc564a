#pragma once

#include "app/config/env_config.h"
#include "app/core/navigation/app_navigator.h"
#include "app/core/navigation/navigator.h"
#include "app/core/navigation/navigator_key.h"
#include "app/features/auth/unified_auth_flow.h"
#include "app/platform/plugin_registry.h"
#include "app/services/storage_service.h"
#include "host/plugins/cognito_auth_client.h"
#include "packages/design_system/foundation/overlay_layer.h"
#include "packages/design_system/molecules/feedback/toast_widget.h"
#include "tests/auth/sign_in_test_support.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/in_memory_key_value_store.h"
#include "tests/support/in_memory_secure_store.h"
#include "tools/fake-backend/cognito_area.h"

#include <QTest>
#include <QVBoxLayout>

#include <memory>

// One e-mail sign-in test's world: the fake backend on 127.0.0.1 with the app and the real
// user-pool client pointed at it, on the virtual clock, and a window whose navigator starts on a
// page that stands in for the sign-in screen. The page hosts the e-mail flow as the screen does:
// every mode change is recorded and answered (after the current event, as after the screen's fade)
// with setAuthMode, and a change to initial ends the flow.
struct EmailAuthFixture {
    ApiTestFixture f;
    FakeBackend backend;
    CognitoAuthClient* client = nullptr;
    AuthMode mode = AuthMode::email;
    std::optional<QString> rememberedEmail;
    QList<QPair<AuthMode, std::optional<QString>>> modeChanges;
    int successes = 0;
    std::unique_ptr<Navigator> navigator;
    QPointer<QWidget> signInPage;
    QPointer<UnifiedAuthFlow> flow;

    EmailAuthFixture()
    {
        backend.listen();
        EnvConfig::setApiBaseUrlOverride(backend.baseUrl().toString());
        client = new CognitoAuthClient;
        // The hosted sign-in pages are not used here: any loopback port will do.
        client->configure(pool().clientConfiguration(53682));
        PluginRegistry::instance().registerPlugin(std::unique_ptr<PlatformPlugin>(client));
        StorageService::instance().init();
    }

    ~EmailAuthFixture() { navigator.reset(); }

    CognitoArea& pool() { return backend.area<CognitoArea>(); }

    // Opens the sign-in page with a flow in mode, remembering email.
    void open(AuthMode authMode, std::optional<QString> email = std::nullopt, QSize size = QSize(420, 860))
    {
        navigator = std::make_unique<Navigator>();
        navigator->resize(size);
        navigator->setNavigatorKey(AppNavigator::navigatorKey());
        signInPage = new QWidget;
        signInPage->setObjectName(QStringLiteral("signInPage"));
        new QVBoxLayout(signInPage);
        navigator->push(signInPage);
        mode = authMode;
        rememberedEmail = email;
        addFlow();
        navigator->show();
        navigator->activateWindow();
    }

    void addFlow()
    {
        flow = new UnifiedAuthFlow(
            mode, rememberedEmail,
            [this](AuthMode next, std::optional<QString> email) {
                modeChanges.append({ next, email });
                QMetaObject::invokeMethod(
                    navigator.get(), [this, next, email] { applyMode(next, email); }, Qt::QueuedConnection);
            },
            [this] { ++successes; });
        signInPage->layout()->addWidget(flow);
    }

    void applyMode(AuthMode next, const std::optional<QString>& email)
    {
        mode = next;
        if (email)
            rememberedEmail = email;
        if (next == AuthMode::initial) {
            delete flow;
            return;
        }
        if (!flow)
            addFlow();
        else
            flow->setAuthMode(mode, rememberedEmail);
    }

    template <class T = QWidget> T* find(const QString& objectName) const
    {
        return navigator ? navigator->findChild<T*>(objectName) : nullptr;
    }

    // The toasts on the window, oldest first, as "kind: message".
    QStringList toasts() const
    {
        QStringList texts;
        for (const ToastWidget* toast : OverlayLayer::of(navigator.get())->entries<ToastWidget>())
            texts << toast->type().name() + QStringLiteral(": ") + toast->message();
        return texts;
    }

    std::optional<QString> stored(const QString& key)
    {
        const std::optional<PrefValue> value = f.env.preferences().value(key);
        if (!value)
            return std::nullopt;
        if (const auto* text = std::get_if<QString>(&*value))
            return *text;
        return std::nullopt;
    }
    std::optional<QString> storedToken() { return SignInTest::storedToken(f.env); }

    // The user-pool operations asked for so far, by name, in order.
    QStringList poolOperations() { return SignInTest::poolOperations(backend.server()); }
};
