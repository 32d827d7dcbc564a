#include "app/services/multilingual_tts_config.h"

#include <array>
#include <string_view>

namespace {

struct VoiceRow {
    std::string_view language;
    std::string_view female;
    std::string_view male;
};

// Voice ids of the text-to-speech service's catalogue.
constexpr std::array<VoiceRow, 12> kVoices { {
    { "en", "cgSgspJ2msm6clMCkdW9", "nPczCjzI2devNBz1zQrb" },
    { "es", "XrExE9yKIg1WjnnlVkGX", "pqHfZKP75CvOlQylNhV4" },
    { "fr", "cjVigY5qzO86Huf0OWal", "pqHfZKP75CvOlQylNhV4" },
    { "de", "MF3mGyEYCl7XYWbV9V6O", "ErXwobaYiN019PkySvjV" },
    { "zh", "XB0fmUnXU3q5xqVj1dbw", "nPczCjzI2devNBz1zQrb" },
    { "ja", "pFZP5JQG7iQjIQuC4Gr7", "nPczCjzI2devNBz1zQrb" },
    { "ko", "cjSmYUMPqoBrVivTshWp", "nPczCjzI2devNBz1zQrb" },
    { "hi", "cjSmYUMPqoBrVivTshWp", "nPczCjzI2devNBz1zQrb" },
    { "pt", "XrExE9yKIg1WjnnlVkGX", "Yko7PKHZNXotIFUBG7I9" },
    { "it", "cjVigY5qzO86Huf0OWal", "onwK4e9ZLuTAKqWW03F9" },
    { "ru", "MF3mGyEYCl7XYWbV9V6O", "nPczCjzI2devNBz1zQrb" },
    { "ar", "cjSmYUMPqoBrVivTshWp", "jBpbML51flPSIXGB5VNv" },
} };

struct ParamsRow {
    std::string_view language;
    double stability;
    double similarityBoost;
};

constexpr std::array<ParamsRow, 12> kParams { {
    { "en", 0.5, 0.75 },
    { "es", 0.6, 0.8 },
    { "fr", 0.55, 0.75 },
    { "de", 0.5, 0.7 },
    { "zh", 0.6, 0.8 },
    { "ja", 0.65, 0.85 },
    { "ko", 0.6, 0.8 },
    { "hi", 0.6, 0.8 },
    { "pt", 0.55, 0.75 },
    { "it", 0.5, 0.75 },
    { "ru", 0.6, 0.8 },
    { "ar", 0.65, 0.85 },
} };

constexpr auto kModelId = "eleven_turbo_v2_5";

// The row of language, else the first ("en").
template <class Row, std::size_t N> const Row& rowFor(const std::array<Row, N>& table, const QString& language)
{
    for (const Row& row : table) {
        if (language == QLatin1String(row.language.data(), static_cast<qsizetype>(row.language.size())))
            return row;
    }
    return table.front();
}

QString voiceIdText(std::string_view value)
{
    return QString::fromLatin1(value.data(), static_cast<qsizetype>(value.size()));
}

} // namespace

QString MultilingualTTSConfig::getVoiceForLanguage(const QString& languageCode, const QString& gender)
{
    const VoiceRow& row = rowFor(kVoices, languageCode);
    return voiceIdText(gender == QLatin1String("male") ? row.male : row.female);
}

TTSLanguageParams MultilingualTTSConfig::getLanguageParams(const QString& languageCode)
{
    const ParamsRow& row = rowFor(kParams, languageCode);
    return { QString::fromLatin1(kModelId), row.stability, row.similarityBoost };
}
