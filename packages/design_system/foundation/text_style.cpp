#include "packages/design_system/foundation/text_style.h"

#include <QFontMetricsF>

QFont TextStyle::font() const
{
    QFont f(fontFamily);
    f.setPixelSize(qMax(1, qRound(fontSize)));
    f.setWeight(static_cast<QFont::Weight>(fontWeight));
    f.setItalic(italic);
    if (letterSpacing != 0.0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

double TextStyle::lineHeight() const
{
    if (height > 0.0)
        return fontSize * height;
    return QFontMetricsF(font()).lineSpacing();
}
