/*
 * Lists the languages the picker offers, building the list anew on each call with no entry
 * selected, so a caller can mark its own copy.
 */
#include "app/features/account/model_languages.h"

QList<ModelLanguages> ModelLanguages::all()
{
    // Names are decoded as UTF-8 because many lie outside Latin-1; flag names and codes are plain
    // ASCII.
    const auto row = [](const char* flag, const char* name, const char* code) {
        return ModelLanguages { QStringLiteral(":/assets/flag_%1.png").arg(QLatin1String(flag)),
            QString::fromUtf8(name), QString::fromLatin1(code) };
    };
    return {
        row("english", "English", "en"),
        row("spanish", "Español", "es"),
        row("french", "Français", "fr"),
        row("german", "Deutsch", "de"),
        row("chinese", "中文", "zh"),
        row("japanese", "日本語", "ja"),
        row("korean", "한국어", "ko"),
        row("hindi", "हिन्दी", "hi"),
        row("portuguese", "Português", "pt"),
        row("italian", "Italiano", "it"),
        row("russian", "Русский", "ru"),
        row("arabic", "العربية", "ar"),
    };
}
