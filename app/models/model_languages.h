#pragma once

#include <QString>

// One row of the app-language picker.
struct ModelLanguages {
    // An asset path such as "assets/flag_english.png".
    QString flagImage;
    // The name written in that language ("Español").
    QString languageName;
    QString languageCode;
    // Changed by the picker.
    bool selected = false;

    bool operator==(const ModelLanguages&) const = default;
};
