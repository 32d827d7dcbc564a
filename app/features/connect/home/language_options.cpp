/*
 * Keeps the language table and answers lookups on it. The list is built once, on the first call to
 * all(), and both filtering and the lookups by code read that same list. "any" is not a row of it,
 * so the name and flag lookups handle that code before they search.
 */
#include "app/features/connect/home/language_options.h"

namespace {

LanguageOption languageRow(const char* code, const char* name, const char* flag)
{
    // The flag goes through fromUtf8 because emoji lie outside Latin-1; codes and names are plain
    // ASCII.
    return { QString::fromLatin1(code), QString::fromLatin1(name), QString::fromUtf8(flag) };
}

const QString& anyCode()
{
    static const QString code = QStringLiteral("any");
    return code;
}

// The pointer leads into the static list of all(), so it stays valid after the return. The
// comparison is case-sensitive: "English" finds nothing, "english" does.
const LanguageOption* findLanguage(const QString& code)
{
    for (const LanguageOption& option : LanguageOptions::all()) {
        if (option.code == code)
            return &option;
    }
    return nullptr;
}

} // namespace

const QList<LanguageOption>& LanguageOptions::all()
{
    static const QList<LanguageOption> options {
        languageRow("english", "English", "🇺🇸"),
        languageRow("spanish", "Spanish", "🇪🇸"),
        languageRow("korean", "Korean", "🇰🇷"),
        languageRow("french", "French", "🇫🇷"),
        languageRow("portuguese", "Portuguese", "🇧🇷"),
        languageRow("chinese", "Chinese", "🇨🇳"),
        languageRow("japanese", "Japanese", "🇯🇵"),
        languageRow("arabic", "Arabic", "🇸🇦"),
        languageRow("hindi", "Hindi", "🇮🇳"),
        languageRow("german", "German", "🇩🇪"),
        languageRow("italian", "Italian", "🇮🇹"),
        languageRow("russian", "Russian", "🇷🇺"),
        languageRow("turkish", "Turkish", "🇹🇷"),
        languageRow("vietnamese", "Vietnamese", "🇻🇳"),
        languageRow("thai", "Thai", "🇹🇭"),
        languageRow("indonesian", "Indonesian", "🇮🇩"),
        languageRow("tagalog", "Tagalog", "🇵🇭"),
        languageRow("polish", "Polish", "🇵🇱"),
        languageRow("dutch", "Dutch", "🇳🇱"),
        languageRow("swedish", "Swedish", "🇸🇪"),
    };
    return options;
}

QList<LanguageOption> LanguageOptions::filtered(const QString& query)
{
    if (query.isEmpty())
        return all();
    const QString needle = query.toLower();
    QList<LanguageOption> kept;
    for (const LanguageOption& option : all()) {
        // Table codes are already lower case, so only the name is converted. "MAN" becomes "man"
        // and keeps German alone.
        if (option.name.toLower().contains(needle) || option.code.contains(needle))
            kept << option;
    }
    return kept;
}

QString LanguageOptions::displayName(const QString& code)
{
    if (code == anyCode())
        return QStringLiteral("Any Language");
    const LanguageOption* option = findLanguage(code);
    return option ? option->name : code;
}

QString LanguageOptions::flag(const QString& code)
{
    // "any" skips the search, and an unknown code comes back null from it, so both reach the same
    // fallback.
    const LanguageOption* option = code == anyCode() ? nullptr : findLanguage(code);
    return option ? option->flag : QStringLiteral("🌐");
}
