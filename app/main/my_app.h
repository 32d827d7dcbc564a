#pragma once

#include "app/core/navigation/navigator.h"

#include <QStringList>
#include <QWidget>

#include <optional>

class LanguageProvider;
class ChatProviderContainer;
class MyAppState;
class ScaffoldMessenger;

// The root view: the language provider and its consumer, the user-activity watch, and the
// application view — the root navigator (AppNavigator::navigatorKey) inside the snack-bar
// messenger, opening on the splash screen, with the app's route table (AppRoutes), the resolved
// language and the app's theme.
class MyApp : public QWidget {
    Q_OBJECT
public:
    // languageCode is the saved code that the start-up read; the language shown is the one
    // LanguageProvider loads.
    explicit MyApp(QString languageCode, QWidget* parent = nullptr);
    ~MyApp() override;

    const QString& languageCode() const { return m_languageCode; }
    LanguageProvider& languageProvider() const { return *m_languageProvider; }
    Navigator& navigator() const { return *m_navigator; }
    MyAppState& state() const { return *m_state; }
    // The chat module's provider container, with the app's overrides installed.
    ChatProviderContainer& chatProviders() const { return *m_chatProviders; }
    // The language code the view is built with.
    const QString& resolvedLanguageCode() const { return m_resolvedLanguageCode; }

    // The first supported locale with the requested locale's language code, else "en".
    static QString localeResolutionCallback(const std::optional<QString>& locale, const QStringList& supportedLocales);
    static const QStringList& supportedLocales();

private:
    // The consumer of LanguageProvider: builds the view in the provider's language.
    void build();

    QString m_languageCode;
    QString m_resolvedLanguageCode;
    LanguageProvider* m_languageProvider;
    ChatProviderContainer* m_chatProviders;
    MyAppState* m_state;
    ScaffoldMessenger* m_messenger;
    Navigator* m_navigator;
};
