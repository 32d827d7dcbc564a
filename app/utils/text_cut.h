#pragma once

#include <QString>

// Cuts of a user's text that keep only whole characters as the user sees them: an emoji made of
// several code points (a family, a flag, a skin tone), a letter with its combining accents. A cut
// that kept half of one would show, store and send a broken glyph. Lengths and limits stay in
// UTF-16 code units, as QString counts them, so a counter of size() never passes its limit.
class TextCut {
public:
    // The longest start of text that is made of whole characters and at most limit units long;
    // text itself when it is no longer than limit, "" for a limit of 0 or less.
    static QString leftCharacters(const QString& text, qsizetype limit);

    // The first whole character of text (a name's initial); "" for an empty text.
    static QString firstCharacter(const QString& text);
};
