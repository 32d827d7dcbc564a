#include "app/providers/language_provider.h"

#include "app/l10n/app_localizations_delegate.h"
#include "app/utils/exception_text.h"
#include "app/utils/language_store.h"
#include "app/utils/preferences.h"

#include <QLocale>
#include <QWidget>

#include <exception>

namespace {

const char* const kLanguageScopeProperty = "talvioLanguageProvider";

void languageProviderLog(const QString& line)
{
    qDebug().noquote() << QStringLiteral("🌍 LanguageProvider: ") + line;
}

} // namespace

LanguageProvider::LanguageProvider(QObject* parent)
    : QObject(parent)
{
}

LanguageProvider* LanguageProvider::of(const QWidget* context)
{
    for (const QWidget* w = context; w; w = w->parentWidget()) {
        const QVariant provider = w->property(kLanguageScopeProperty);
        if (provider.isValid())
            return qobject_cast<LanguageProvider*>(provider.value<QObject*>());
    }
    return nullptr;
}

void LanguageProvider::setScope(QWidget* scope, LanguageProvider* provider)
{
    scope->setProperty(kLanguageScopeProperty, provider ? QVariant::fromValue<QObject*>(provider) : QVariant());
}

void LanguageProvider::applyFormattingLocale(const QString& code)
{
    QLocale::setDefault(QLocale(code));
    languageProviderLog(QStringLiteral("Default formatting locale set to: ") + code);
}

void LanguageProvider::initializeLanguage()
{
    try {
        const QString code = Preferences::instance().getLanguageCode();
        languageProviderLog(QStringLiteral("Initializing with saved language: ") + code);
        if (!code.isEmpty()) {
            m_locale = code;
            languageProviderLog(QStringLiteral("Initialized with saved locale: ") + code);
        } else {
            languageProviderLog(QStringLiteral("No saved language, defaulting to English"));
            m_locale = QStringLiteral("en");
            Preferences::instance().saveLanguageCode(m_locale);
            languageProviderLog(QStringLiteral("Saved English as default language"));
        }
        applyFormattingLocale(m_locale);
        LanguageStore::setLanguageCode(AppLocalizationsDelegate::canonicalLanguageCode(m_locale));
        languageProviderLog(
            QStringLiteral("LanguageStore set to: ") + LanguageStore::languageCode().value_or(QString()));
        languageProviderLog(QStringLiteral("Final locale set to: ") + m_locale);
        emit changed();
        languageProviderLog(QStringLiteral("Initialization complete - listeners notified"));
    } catch (...) {
        languageProviderLog(QStringLiteral("ERROR during initialization: ") + exceptionText(std::current_exception()));
        m_locale = QStringLiteral("en");
        QLocale::setDefault(QLocale(m_locale));
        LanguageStore::setLanguageCode(m_locale);
        emit changed();
    }
}

void LanguageProvider::changeLanguage(const QString& code)
{
    try {
        languageProviderLog(QStringLiteral("Changing language from %1 to %2").arg(m_locale, code));
        Preferences::instance().saveLanguageCode(code);
        languageProviderLog(QStringLiteral("Language code saved to preferences"));
        m_locale = code;
        languageProviderLog(QStringLiteral("Locale updated to: ") + code);
        applyFormattingLocale(code);
        LanguageStore::setLanguageCode(code);
        languageProviderLog(QStringLiteral("LanguageStore updated: ") + code);
        emit changed();
        languageProviderLog(QStringLiteral("Listeners notified - UI should rebuild"));
    } catch (...) {
        languageProviderLog(QStringLiteral("ERROR changing language: ") + exceptionText(std::current_exception()));
        throw;
    }
}
