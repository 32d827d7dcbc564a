#pragma once

#include <QList>
#include <QString>

// One language the picker offers: its flag image, its name in itself, its code, and whether it is
// the chosen one.
struct ModelLanguages {
    QString flagAsset;
    QString name;
    QString code;
    bool selected = false;

    // The twelve offered languages in grid order (Punjabi is shown but not offered).
    static QList<ModelLanguages> all();
};
