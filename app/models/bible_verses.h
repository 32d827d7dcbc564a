#pragma once

#include "app/models/bible_verse.h"

#include <QList>

// The app's own verses, for when the backend gives none.
class BibleVerses {
public:
    static constexpr int kCount = 137;

    // Every built-in verse, in its fixed order; none is personalised.
    static const QList<BibleVerse>& verses();
    // One of them, each equally likely.
    static BibleVerse getRandomVerse();
};
