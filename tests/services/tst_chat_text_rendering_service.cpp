/*
 * Checks how chat text is split into words, grouped into sentences, judged for an unfinished
 * ending and separated into thinking and response. Most cases pair an input with its exact output,
 * and their word counts lie just on either side of the limits for merging and cutting, so changing
 * a word in a row can change what it tests. Small builders make texts of a known word count for
 * those limits. The service is one shared instance whose cache outlives a case, so no test expects
 * it to start empty.
 */
#include "app/services/chat_text_rendering_service.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

namespace {

// A sentence of count words: "Word word ... word." (or without the full stop).
QString sentence(int count, bool fullStop = true, const QString& first = QStringLiteral("Word"))
{
    // The first word is part of the count: sentence(3) gives "Word word word." A count below 1
    // still gives one word. The capital letter matters, because a lower-case word after a full
    // stop does not begin a new sentence.
    QStringList words { first };
    for (int i = 1; i < count; ++i)
        words.append(QStringLiteral("word"));
    return words.join(QLatin1Char(' ')) + (fullStop ? QStringLiteral(".") : QString());
}

// count distinct words without punctuation: "w0 w1 w2 ...".
QString plainWords(int from, int count)
{
    // The numbers run from from to from + count - 1, so plainWords(40, 2) gives "w40 w41". As each
    // word is different, a wrong cut shows exactly where it fell.
    QStringList words;
    for (int i = from; i < from + count; ++i)
        words.append(QStringLiteral("w%1").arg(i));
    return words.join(QLatin1Char(' '));
}

// Goes through the shared instance, so a text that was parsed before may be answered from the
// cache.
QStringList parse(const QString& text)
{
    return ChatTextRenderingService::instance().parseSentences(text);
}

} // namespace

class TestChatTextRenderingService : public QObject {
    Q_OBJECT

private slots:
    void everyPatternCompiles()
    {
        // An invalid QRegularExpression matches nothing and throws no error, so a mistake in a
        // pattern would otherwise show only as a strangely split text.
        const QList<const QRegularExpression*> patterns = ChatTextRenderingService::regularExpressions();
        // Without a lower limit an empty list would pass, since the loop below would then check
        // nothing. A longer list is accepted.
        QVERIFY(patterns.size() >= 13);
        for (const QRegularExpression* pattern : patterns)
            QVERIFY2(pattern->isValid(), qPrintable(pattern->pattern() + ": " + pattern->errorString()));
    }

    // JavaScript's meaning: "\b" is ASCII, letters and digits of any script are word characters.
    void wordsFollowTheSharedPattern()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, words);
        QCOMPARE(ChatTextRenderingService::splitIntoWords(text), words);
    }
    void wordsFollowTheSharedPattern_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("plain") << "Hello there, friend!" << QStringList { "Hello", "there", "friend" };
        QTest::newRow("curly apostrophe")
            << QString::fromUtf16(u"It\u2019s fine") << QStringList { QString::fromUtf16(u"It\u2019s"), "fine" };
        // The Unicode hyphen U+2010 and the minus sign U+2212 join two parts into one word just as
        // the ASCII hyphen does.
        QTest::newRow("hyphens and dashes")
            << QString::fromUtf16(u"well-known self\u2010care x\u2212y")
            << QStringList { "well-known", QString::fromUtf16(u"self\u2010care"), QString::fromUtf16(u"x\u2212y") };
        // Digits form words of their own and also mix with letters, which matters for the word
        // counts of numbered lists.
        QTest::newRow("digits") << "Call 911 at 3pm" << QStringList { "Call", "911", "at", "3pm" };
        QTest::newRow("a trailing hyphen is no part") << "well- then" << QStringList { "well", "then" };
        // The boundary is ASCII: a word loses the non-ASCII letters at its ends.
        QTest::newRow("ASCII boundary") << QString::fromUtf16(u"caf\u00E9 \u00E9t\u00E9 ok")
                                        << QStringList { "caf", "t", "ok" };
        // Punctuation alone gives an empty list, not a list with empty strings.
        QTest::newRow("nothing") << " -- ... " << QStringList();
    }

    // The words are found without the regular-expression engine; they must be the pattern's
    // matches for any text, also around surrogate pairs, underscores and joiners.
    void wordsAreThePatternsMatches()
    {
        // The set holds characters on which a hand-written scan and the pattern could easily
        // disagree: U+1D400 takes two UTF-16 units, U+0663 is a decimal digit outside ASCII, and
        // U+00B2 is a number but not a decimal digit. Apostrophes and hyphens are there because
        // they count only between parts of a word.
        const QList<QString> alphabet = { "a", "Z", "0", "_", " ", "'", QString::fromUtf16(u"\u2019"), "-",
            QString::fromUtf16(u"\u2010"), QString::fromUtf16(u"\u2014"), QString::fromUtf16(u"\u2212"),
            QString::fromUtf16(u"\u00E9"), QString::fromUtf16(u"\u00DF"), QString::fromUtf16(u"\u4E2D"), ".", ",",
            QString::fromUtf16(u"\U0001D400"), QString::fromUtf16(u"\u0663"), "\n", QString::fromUtf16(u"\u00B2") };
        // The fixed seed gives the same texts on each run, so a failure can be reproduced.
        QRandomGenerator random(6);
        for (int round = 0; round < 4000; ++round) {
            QString text;
            // The upper bound is exclusive: 1 to 23 symbols are drawn. The text can have more
            // UTF-16 units than that, because one symbol is a surrogate pair.
            const int length = random.bounded(1, 24);
            for (int i = 0; i < length; ++i)
                text += alphabet.at(random.bounded(int(alphabet.size())));
            QStringList expected;
            // The expected words come from the service's own pattern, so a change to the pattern
            // without the matching change to the scan, or the other way round, fails here.
            for (auto it = ChatTextRenderingService::wordTokenPattern().globalMatch(text); it.hasNext();)
                expected.append(it.next().captured());
            QCOMPARE(ChatTextRenderingService::splitIntoWords(text), expected);
        }
    }

    void blankTextIsNotCached()
    {
        ChatTextRenderingService& service = ChatTextRenderingService::instance();
        // Earlier cases may have filled the cache, so the count is compared with its value at the
        // start and not with zero.
        const int before = service.cachedTextCount();
        QVERIFY(service.parseSentences(QStringLiteral(" \n\t ")).isEmpty());
        QVERIFY(service.parseSentences(QString()).isEmpty());
        QCOMPARE(service.cachedTextCount(), before);
    }

    // Each row is parsed twice with the same expectation, so a result that was stored wrongly or
    // changed after storing would fail on the second call.
    void splitsAndMerges()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, sentences);
        QCOMPARE(parse(text), sentences);
        // A second call is answered from the cache with the same sentences.
        QCOMPARE(parse(text), sentences);
    }
    void splitsAndMerges_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("sentences");

        // These two have 12 and 13 words. Their sum of 25 would still allow a merge, as in the row
        // with 7 and 18, but both are too long to be joined. The different first words tell them
        // apart in a failure message.
        const QString s12 = sentence(12, true, QStringLiteral("Twelve"));
        const QString s13 = sentence(13, true, QStringLiteral("Thirteen"));
        // The two spaces between the sentences belong to neither of them.
        QTest::newRow("two long sentences") << s12 + "  " + s13 << QStringList { s12, s13 };
        QTest::newRow("question and exclamation") << sentence(12, false) + "? " + sentence(13, false)
                + "!" << QStringList { sentence(12, false) + "?", sentence(13, false) + "!" };
        // The whole text has 12 + 1 + 12 = 25 words, the most that stays whole, so the cutting of
        // long sentences does not interfere with this row.
        QTest::newRow("lower-case start is no sentence end") << sentence(12) + " and "
                + sentence(12, true, "then") << QStringList { sentence(12) + " and " + sentence(12, true, "then") };

        // Merging: 7 + 18 words merge (sum 25), 7 + 19 do not; 9 + 10 merge, 10 + 10 do not.
        QTest::newRow("7 and 18 merge") << sentence(7) + " " + sentence(18)
                                        << QStringList { sentence(7) + " " + sentence(18) };
        // The first sentence is as short as in the row above, but 7 + 19 = 26 is one word over the
        // limit for the sum.
        QTest::newRow("7 and 19 stay apart")
            << sentence(7) + " " + sentence(19) << QStringList { sentence(7), sentence(19) };
        QTest::newRow("9 and 10 merge") << sentence(9) + " " + sentence(10)
                                        << QStringList { sentence(9) + " " + sentence(10) };
        // The sum of 20 is far below 25. What differs from the row above is the first sentence,
        // which has ten words instead of nine and so no longer counts as short.
        QTest::newRow("10 and 10 stay apart")
            << sentence(10) + " " + sentence(10) << QStringList { sentence(10), sentence(10) };
        // Here the short sentence is the second one: 12 + 4 = 16 words, joined with a single
        // space.
        QTest::newRow("12 and a short one merge")
            << sentence(12) + " " + sentence(4) << QStringList { sentence(12) + " " + sentence(4) };

        // Abbreviations and quotations are no sentence ends: the text grows into the next match.
        const QString second
            = QStringLiteral("After that we walked home slowly and talked about everything we had learned.");
        // The name after the abbreviation has a capital letter on purpose: a full stop, a space
        // and a capital would otherwise look like the end of a sentence. Both expected sentences
        // have more than ten words, so merging does not join them.
        for (const char* abbreviation : { "Dr.", "Mr.", "Prof.", "vs.", "etc.", "e.g.", "i.e.", "Inc." }) {
            const QString first = QStringLiteral("We talked about the plan with the team and ") + abbreviation
                + QStringLiteral(" Rivera went along with it.");
            QTest::addRow("after %s", abbreviation) << first + " " + second << QStringList { first, second };
        }
        // The full stop after "starts" is followed by a capital letter but lies between the
        // quotation marks. With 21 words the text stays below the 26 at which long sentences are
        // cut.
        const QString quoted = QStringLiteral("My coach said \"Slow down and breathe deeply before the race starts. "
                                              "Then run as fast as you can.\" and smiled.");
        QTest::newRow("inside a quotation") << quoted << QStringList { quoted };
        const QString apostrophes
            = QStringLiteral("The sign read 'Keep calm and carry on with the work you started. Never stop.' today.");
        QTest::newRow("inside single quotes") << apostrophes << QStringList { apostrophes };

        // An unfinished tail joins the last sentence, unless that one is 100 characters or more.
        QTest::newRow("tail joins") << "I hear you and I am here with you tonight. And I"
                                    << QStringList { "I hear you and I am here with you tonight. And I" };
        const QString longFirst = QStringLiteral(
            "Sometimes the most important conversations happen slowly, over many evenings, with patience and care.");
        // Guards the row below against edits: the sentence has 101 characters, so a slightly
        // shorter wording would fall under the limit and the tail would be expected to join.
        QVERIFY(longFirst.size() >= 100);
        QTest::newRow("tail after a long sentence")
            << longFirst + " And then we could talk more" << QStringList { longFirst, "And then we could talk more" };

        // Normalisation: line breaks, quotes, dashes and white space.
        QTest::newRow("soft line breaks") << "I hear you.\r\nThat sounds hard\rand tiring."
                                          << QStringList { "I hear you. That sounds hard and tiring." };
        // The curly quotes and the apostrophe become ASCII ones, and the single ellipsis character
        // becomes three full stops.
        QTest::newRow("curly quotes and ellipsis") << QString::fromUtf16(u"It\u2019s \u201Cfine\u201D\u2026 I think.")
                                                   << QStringList { "It's \"fine\"... I think." };
        // The en dash and the non-breaking hyphen both become an em dash. White space after a dash
        // is removed while the space before it stays, so "Wait", dash, "really?" keeps just its
        // first space.
        QTest::newRow("dashes") << QString::fromUtf16(u"Wait \u2013 really? Non\u2011stop \u2014  work.")
                                << QStringList { QString::fromUtf16(u"Wait \u2014really? Non\u2014stop \u2014work.") };
        // The paragraphs have 12 words each and the first ends without a full stop. Joined they
        // make 24 words, which is still short enough to stay in one piece.
        QTest::newRow("blank line between paragraphs is lost")
            << "Here is the plan that I think will help you feel better\n\nTwo hours of quiet reading before bed "
               "every night can really help"
            << QStringList { "Here is the plan that I think will help you feel better Two hours of quiet reading "
                             "before bed every night can really help" };
        // Nearly the same text, with "2" in place of "Two". Both parts have 12 words, too many to
        // be merged again, so the break remains visible in the result.
        QTest::newRow("blank line before a digit survives")
            << "Here is the plan that I think will help you feel better\n\n2 hours of quiet reading before bed every "
               "night can really help"
            << QStringList { "Here is the plan that I think will help you feel better",
                   "2 hours of quiet reading before bed every night can really help" };

        // Lists written with single line breaks: the introduction, then one sentence per item;
        // short items then merge like any other sentences.
        QTest::newRow("list of long items")
            << "These are a few things that might help you this week:\n"
               "- Take a slow walk outside every morning before you look at your phone\n"
               "- Call an old friend and ask them how their week has really been going\n"
               "- Write down three good things that happened to you before going to sleep"
            << QStringList { "These are a few things that might help you this week:",
                   "- Take a slow walk outside every morning before you look at your phone",
                   "- Call an old friend and ask them how their week has really been going",
                   "- Write down three good things that happened to you before going to sleep" };
        // The introduction has 7 words and the items have 5, 4 and 5. The first group grows from 7
        // to 12 to 16 words, and the last item stays on its own.
        QTest::newRow("list of short items")
            << "Here are a few ideas for tonight:\n- Take a slow walk outside\n- Call an old friend\n"
               "- Write down three good things"
            << QStringList { "Here are a few ideas for tonight: - Take a slow walk outside - Call an old friend",
                   "- Write down three good things" };
        // The line without a marker belongs to the item above it. Counting its number, the first
        // item has 18 words; with the 8 of the introduction that makes 26, one too many to merge.
        QTest::newRow("numbered list item continues")
            << "Try these steps when you feel overwhelmed today:\n1) Breathe in slowly for a count of four now\n"
               "and hold it there gently for a while\n2) Let your shoulders drop and breathe out as slowly as you can"
            << QStringList { "Try these steps when you feel overwhelmed today:",
                   "1) Breathe in slowly for a count of four now and hold it there gently for a while",
                   "2) Let your shoulders drop and breathe out as slowly as you can" };
    }

    // Sentences of 26 words or more are cut into pieces of 40 words, a tail under 22 words
    // joining the piece before it; 25 words stay whole.
    void longSentencesFallBack()
    {
        // The fallback starts a piece at its first word: a leading bracket shows it ran.
        const QString words25 = QLatin1Char('(') + plainWords(0, 25) + QLatin1Char('.');
        // At 25 words the text comes back unchanged, bracket included, so it was not cut into
        // pieces.
        QCOMPARE(parse(words25), QStringList { words25 });
        const QString words26 = QLatin1Char('(') + plainWords(0, 26) + QLatin1Char('.');
        // With one word more the opening bracket is gone while the full stop stays: a piece begins
        // at its first word, and the last one runs to the end of the text. As 26 is less than 40,
        // there is just one piece.
        QCOMPARE(parse(words26), QStringList { plainWords(0, 26) + QLatin1Char('.') });

        // 60 words are 40 and a tail of 20. The tail is under 22, so it joins the piece before it
        // and the text stays whole.
        QCOMPARE(parse(plainWords(0, 60)), QStringList { plainWords(0, 60) });
        // The tail of 30 words is long enough to stand alone.
        QCOMPARE(parse(plainWords(0, 70)), (QStringList { plainWords(0, 40), plainWords(40, 30) }));
        // Cut at 40 and 80, the text leaves a tail of 20, which joins the second piece and makes
        // it 60 words long.
        QCOMPARE(parse(plainWords(0, 100)), (QStringList { plainWords(0, 40), plainWords(40, 60) }));
        // The tail has exactly 22 words here, the smallest that remains a piece of its own.
        QCOMPARE(
            parse(plainWords(0, 102)), (QStringList { plainWords(0, 40), plainWords(40, 40), plainWords(80, 22) }));
    }

    void cacheIsBoundedAndKeyedByText()
    {
        ChatTextRenderingService& service = ChatTextRenderingService::instance();
        // Parsed first, so that the many texts after it can push it out of the cache before it is
        // asked for again.
        const QString kept = sentence(12) + " " + sentence(13);
        const QStringList expected = service.parseSentences(kept);
        // The number makes each text different, so more distinct texts go in than the cache may
        // hold and the limit is really put to use.
        for (int i = 0; i < ChatTextRenderingService::kCacheCapacity + 50; ++i)
            service.parseSentences(QStringLiteral("Reply number %1 is here. ").arg(i) + sentence(12));
        // Only the upper limit is checked, not the exact count, so the test does not depend on how
        // many entries are dropped at a time.
        QVERIFY(service.cachedTextCount() <= ChatTextRenderingService::kCacheCapacity);
        // A forgotten text splits again the same way.
        QCOMPARE(service.parseSentences(kept), expected);
    }

    void looksTruncated()
    {
        QFETCH(QString, text);
        QFETCH(bool, truncated);
        QCOMPARE(ChatTextRenderingService::instance().looksTruncated(text), truncated);
        QCOMPARE(ChatTextRenderingService::instance().looksTruncated(text), truncated); // cached
    }
    void looksTruncated_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("truncated");
        // Text of white space alone does not count as cut off, although it has no closing mark.
        QTest::newRow("blank") << "   " << false;
        QTest::newRow("full stop") << "That makes sense." << false;
        QTest::newRow("full stop in quotes") << "She said \"that makes sense.\"" << false;
        // Trailing spaces are ignored, and the closing quotation mark is looked past to the
        // exclamation mark before it.
        QTest::newRow("curly closing quote") << QString::fromUtf16(u"She said \u201Cyes!\u201D  ") << false;
        QTest::newRow("ellipsis") << QString::fromUtf16(u"Well\u2026") << false;
        QTest::newRow("hyphen") << "I was thinking about the long-" << true;
        QTest::newRow("em dash") << QString::fromUtf16(u"And then \u2014") << true;
        QTest::newRow("open parenthesis") << "Try this (if you can" << true;
        QTest::newRow("open quotation") << "He said \"maybe later" << true;
        // Apostrophes between letters do not count as quotation marks. The two here would form a
        // pair in any case, so the next row has just one.
        QTest::newRow("in-word apostrophes") << "It's what you'd do" << false;
        // With no letter after it, the apostrophe is taken for a quotation mark that was never
        // closed. Without it, a text this short would not count as cut off, as "Okay then" shows.
        QTest::newRow("a single quote at the end counts") << "the dogs'" << true;
        QTest::newRow("long without a stop")
            << "You have been carrying a lot lately, and it makes sense that you feel tired, stretched and a bit lost"
            << true;
        // Eight words without an end mark count as cut off, while the two words of the next row
        // and the four of "It's what you'd do" do not.
        QTest::newRow("long last sentence without an end") << "I was thinking that maybe we could go" << true;
        QTest::newRow("short last sentence without an end") << "Okay then" << false;
    }

    void separatesThinking()
    {
        QFETCH(QString, text);
        QFETCH(QString, response);
        QFETCH(QString, thinking);
        const QMap<QString, QString> parts = ChatTextRenderingService::instance().parseThinkingContent(text);
        QCOMPARE(parts.value("response"), response);
        QCOMPARE(parts.value("thinking"), thinking);
        // The full text is returned exactly as it came in, tags, curly quotes and white space
        // included; only the other two parts are tidied.
        QCOMPARE(parts.value("full"), text);
        // value() gives an empty string for a missing key as well, so only the size shows that
        // "thinking" is present even when the text has no tags.
        QCOMPARE(parts.size(), 3);
    }
    void separatesThinking_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("response");
        QTest::addColumn<QString>("thinking");
        QTest::newRow("block then text") << QString::fromUtf16(
            u"<thinking>Let me  think\u2026\nabout it</thinking>\n\n  Here\u2019s my answer.  ")
                                         << "Here's my answer."
                                         << "Let me think... about it";
        // Without tags the whole text is the response, and it is tidied all the same: straight
        // quotes, and a single space for the run of three.
        QTest::newRow("no tags") << QString::fromUtf16(u"Just \u201Chello\u201D   there") << "Just \"hello\" there"
                                 << "";
        // When there is a response block, only its trimmed content is returned; "intro" and
        // "outro" around it are dropped.
        QTest::newRow("response block") << "<thinking>a</thinking>intro <response> Hi there </response> outro"
                                        << "Hi there"
                                        << "a";
        // Both blocks disappear from the response, but their common content is reported once and
        // not as "x" twice.
        QTest::newRow("repeated block is removed everywhere") << "<thinking>x</thinking>One <thinking>x</thinking>two"
                                                              << "One two"
                                                              << "x";
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_APPLESS_MAIN(TestChatTextRenderingService)
#include "tst_chat_text_rendering_service.moc"
