#pragma once

#include "app/services/char_alignment.h"

#include <QList>
#include <QString>
#include <QStringList>

// Replies whose sentences the splitter keeps apart: eleven words each, too long to merge.
inline QStringList elevenWordSentences(int count)
{
    static const QStringList numbers { QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three"),
        QStringLiteral("four"), QStringLiteral("five"), QStringLiteral("six"), QStringLiteral("seven"),
        QStringLiteral("eight") };
    QStringList sentences;
    for (int k = 0; k < count; ++k)
        sentences << QStringLiteral("Sentence number %1 has exactly eleven words in it right here.").arg(numbers.at(k));
    return sentences;
}

inline QString reply(int sentenceCount)
{
    return elevenWordSentences(sentenceCount).join(u' ');
}

// One timing per character of text, msPerChar apart, from startMs.
inline QList<CharAlignment> timingsFor(const QString& text, qint64 msPerChar, qint64 startMs = 0)
{
    QList<CharAlignment> timings;
    for (qsizetype i = 0; i < text.size(); ++i)
        timings.append(CharAlignment { QString(text.at(i)), startMs + i * msPerChar, msPerChar });
    return timings;
}
