#include "app/main/my_app.h"

#include "app/activities/enhanced_splash_screen.h"
#include "app/core/design/app_theme.h"
#include "app/core/navigation/app_navigator.h"
#include "app/core/navigation/scaffold_messenger.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/app_localizations_delegate.h"
#include "app/main/app_routes.h"
#include "app/main/chat_provider_overrides.h"
#include "app/main/my_app_state.h"
#include "app/providers/language_provider.h"
#include "packages/design_system/molecules/feedback/focus_ring.h"

#include <QVBoxLayout>

MyApp::MyApp(QString languageCode, QWidget* parent)
    : QWidget(parent)
    , m_languageCode(std::move(languageCode))
    , m_languageProvider(new LanguageProvider(this))
{
    setObjectName(QStringLiteral("myApp"));
    // The chat module's objects, found by its screen among this view's children.
    m_chatProviders = new ChatProviderContainer(getChatProviderOverrides(), this);
    AppTheme::apply();
    // Whatever control a user reaches with the keyboard shows it.
    FocusRing::install();
    LanguageProvider::setScope(this, m_languageProvider);
    m_state = new MyAppState(this);

    m_messenger = new ScaffoldMessenger(this);
    m_navigator = new Navigator;
    m_navigator->setNavigatorKey(AppNavigator::navigatorKey());
    AppRoutes::install(*m_navigator);
    m_messenger->setChild(m_navigator);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_messenger);

    build();
    m_navigator->push(new EnhancedSplashScreen, RouteSettings { QStringLiteral("/"), {} });
    connect(m_languageProvider, &LanguageProvider::changed, this, &MyApp::build);
    m_languageProvider->initializeLanguage();
}

MyApp::~MyApp() = default;

void MyApp::build()
{
    const QString code = m_languageProvider->locale();
    qDebug().noquote() << "🌍 Consumer: Building with locale: " + code;
    m_resolvedLanguageCode = localeResolutionCallback(code, supportedLocales());
    AppLocalizations::setScope(this, &lookupAppLocalizations(m_resolvedLanguageCode));
    // Every widget below hears of the change (QEvent::LocaleChange) and shows its texts anew.
    setLocale(QLocale(m_resolvedLanguageCode));
    qDebug().noquote() << "🌍 App builder: Building with language: " + m_resolvedLanguageCode;
}

const QStringList& MyApp::supportedLocales()
{
    return AppLocalizationsDelegate::kSupportedLanguageCodes;
}

QString MyApp::localeResolutionCallback(const std::optional<QString>& locale, const QStringList& supportedLocales)
{
    if (locale) {
        const QString language = AppLocalizationsDelegate::canonicalLanguageCode(*locale);
        for (const QString& supported : supportedLocales) {
            if (AppLocalizationsDelegate::canonicalLanguageCode(supported) == language)
                return supported;
        }
    }
    return QStringLiteral("en");
}
