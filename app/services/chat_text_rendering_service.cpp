/*
 * Turns a companion reply into display sentences, and judges by its ending whether a text was cut
 * short. parseSentences sends the text through one chain: normalise white space and typography,
 * split into sentences and list items, cut up the overlong ones by word count, rejoin broken
 * bullets, merge short neighbours, then cache the result under the raw text. looksTruncated tries
 * cheap tests on the ending first and falls back on parseSentences when none of them decides.
 * parseThinkingContent shares the normalising step but uses neither cache. The patterns are
 * compiled once and shared by the free functions here, while the two caches belong to the single
 * service instance.
 */
#include "app/services/chat_text_rendering_service.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// Plays two parts: a sentence above this count goes to createFallbackSentences, and
// combineShortSentences does not let a merged group grow past it.
constexpr int kMaxSentenceWords = 25;
constexpr int kFallbackPieceWords = 40;
constexpr int kFallbackMinTailWords = 22;
constexpr int kFallbackLookBackWords = 14;
constexpr int kLongSentenceChars = 100;
// From this length on, an entry that begins like a sentence is left to stand alone after a bullet;
// a shorter one is taken as a broken-off part of the bullet.
constexpr int kSentenceLikeItemChars = 15;

// What "\s" means in JavaScript: every Unicode space and line break, not only the ASCII ones.
const QString& spaceClass()
{
    static const QString space
        = QStringLiteral("[\\t\\n\\x{0B}\\f\\r "
                         "\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]");
    return space;
}

// pattern with every "\s" given its JavaScript meaning. Without UseUnicodePropertiesOption "\b"
// and "\w" stay ASCII, as they are in JavaScript.
QRegularExpression pattern(QString source, QRegularExpression::PatternOptions options = {})
{
    // The replacement is itself a bracketed class, so a source must keep "\s" outside square
    // brackets; inside them the brackets would nest and the pattern would mean something else.
    source.replace(QLatin1String("\\s"), spaceClass());
    return QRegularExpression(source, options);
}

// Holds every compiled pattern in one place. A pattern added here must also be added to all(), or
// the compile check will not see it.
struct Patterns {
    QRegularExpression word = pattern(QStringLiteral(
        "\\b[\\p{L}\\p{N}\\x{2019}']+(?:[\\x{2019}'\\-\\x{2010}-\\x{2015}\\x{2212}][\\p{L}\\p{N}\\x{2019}']*)*\\b"));
    // White space after the marker is required, so "- milk" and "2) eggs" are items while "-5" and
    // "3.14" are not.
    QRegularExpression listLine = pattern(QStringLiteral("^\\s*(?:[-\\x{2022}*]|\\d+[.)])\\s+"));
    QRegularExpression manyLineFeeds = pattern(QStringLiteral("\\n{3,}"));
    QRegularExpression spaceAfterDash = pattern(QStringLiteral("\\x{2014}\\s*"));
    // The digit guards leave a double space between numbers alone: "a  b" becomes "a b", but "5
    // 6" keeps both spaces.
    QRegularExpression spaceRun = pattern(QStringLiteral("(?<![0-9])\\s{2,}(?![0-9])"));
    QRegularExpression paragraphBreak = pattern(QStringLiteral("\\n\\n+"));
    // The first branch takes in the white space after the mark, so the end of a match is where the
    // next sentence begins. Since that white space is required, "3.14" gives no boundary. The
    // second branch accepts a mark at the end of a line, because of the multiline option.
    QRegularExpression boundary
        = pattern(QStringLiteral("([.!?])\\s+(?=[A-Z\"-])|([.!?])$"), QRegularExpression::MultilineOption);
    QRegularExpression inWordApostrophe = pattern(QStringLiteral("[A-Za-z]'[A-Za-z]"));
    // Anchored at the end, so it expects a trimmed candidate whose last character is the full
    // stop.
    QRegularExpression abbreviation
        = pattern(QStringLiteral("\\b(Mr|Mrs|Ms|Dr|Prof|Sr|Jr|Inc|Ltd|Corp|vs|etc|i\\.e|e\\.g|cf|al)\\.$"),
            QRegularExpression::CaseInsensitiveOption);
    QRegularExpression sentenceStart = pattern(QStringLiteral("^[A-Z\"]"));
    // Closing brackets and quotation marks may follow the mark, so a text that ends in a full
    // stop, a quotation mark and a bracket still counts as finished.
    QRegularExpression terminalEnding
        = pattern(QStringLiteral("[.!?\\x{2026}](?:[)\\]}\"]|[\\x{201D}\\x{2019}\\x{BB}])*$"));
    // The lazy group stops at the first closing tag, and the option lets it run across line
    // breaks. An opening tag without a closing one does not match.
    QRegularExpression thinkingBlock
        = pattern(QStringLiteral("<thinking>(.*?)</thinking>"), QRegularExpression::DotMatchesEverythingOption);
    QRegularExpression responseBlock
        = pattern(QStringLiteral("<response>(.*?)</response>"), QRegularExpression::DotMatchesEverythingOption);

    QList<const QRegularExpression*> all() const
    {
        return { &word, &listLine, &manyLineFeeds, &spaceAfterDash, &spaceRun, &paragraphBreak, &boundary,
            &inWordApostrophe, &abbreviation, &sentenceStart, &terminalEnding, &thinkingBlock, &responseBlock };
    }
};

// Built on the first call and kept until the program ends, so the pointers handed out by
// regularExpressions stay valid.
const Patterns& patterns()
{
    static const Patterns compiled;
    return compiled;
}

// A half-open range of UTF-16 positions: start is the first unit of the word, end is one past its
// last.
struct WordSpan {
    qsizetype start;
    qsizetype end;
};

// The word pattern's matches, found without the regular-expression engine: the sentence split
// counts words many times per reply, and a match object per word costs more than the rest of
// the split. Same result as wordTokenPattern (a test compares the two): a word starts at an
// ASCII word boundary with a letter, digit or apostrophe and runs over letters, digits,
// apostrophes, hyphens and dashes, ending at the last ASCII word boundary inside that run.
class WordScanner {
public:
    // Keeps a reference, not a copy, so the text must outlive the scanner and stay unchanged
    // meanwhile.
    explicit WordScanner(const QString& text)
        : m_text(text)
    {
    }

    // The next word at or after from; false when there is none.
    bool next(qsizetype& from, WordSpan& word) const
    {
        const qsizetype size = m_text.size();
        for (qsizetype start = from; start < size; start += width(start)) {
            // A word boundary lies where exactly one of the two neighbouring units is an ASCII
            // word character. Letters outside ASCII can continue a word, but cannot start one by
            // themselves after a space.
            if (!isWordChar(codePoint(start)) || isAsciiWord(start - 1) == isAsciiWord(start))
                continue;
            qsizetype runEnd = start + width(start);
            // In the pattern, the letters after a joiner are optional and the group repeats, which
            // amounts to one run of word characters and joiners in any order. A single loop can
            // therefore take the whole run.
            while (runEnd < size && (isWordChar(codePoint(runEnd)) || isJoiner(codePoint(runEnd))))
                runEnd += width(runEnd);
            // The longest stretch that ends at a boundary wins.
            for (qsizetype end = runEnd; end > start; end = previous(end)) {
                // For "well- " the run covers five units. Position 5 lies between a hyphen and a
                // space, which is no boundary, so the search steps back to 4, after the last "l",
                // and the word is "well".
                if (isAsciiWord(previous(end)) != isAsciiWord(end)) {
                    word = { start, end };
                    from = end;
                    return true;
                }
            }
        }
        from = size;
        return false;
    }

private:
    static bool isWordChar(char32_t c) { return c == U'\'' || c == 0x2019 || QChar::isLetter(c) || QChar::isNumber(c); }
    static bool isJoiner(char32_t c)
    {
        return c == U'\'' || c == 0x2019 || c == U'-' || (c >= 0x2010 && c <= 0x2015) || c == 0x2212;
    }
    char32_t codePoint(qsizetype i) const
    {
        // A surrogate without its partner is returned as it is; it is no letter, digit or joiner,
        // so it ends a run.
        const QChar c = m_text.at(i);
        if (c.isHighSurrogate() && i + 1 < m_text.size() && m_text.at(i + 1).isLowSurrogate())
            return QChar::surrogateToUcs4(c, m_text.at(i + 1));
        return c.unicode();
    }
    qsizetype width(qsizetype i) const
    {
        return m_text.at(i).isHighSurrogate() && i + 1 < m_text.size() && m_text.at(i + 1).isLowSurrogate() ? 2 : 1;
    }
    // Steps back over a whole surrogate pair, the counterpart of width; i must be at least 1.
    qsizetype previous(qsizetype i) const
    {
        if (i >= 2 && m_text.at(i - 1).isLowSurrogate() && m_text.at(i - 2).isHighSurrogate())
            return i - 2;
        return i - 1;
    }
    // JavaScript's "\w": ASCII letters, digits and the underscore; nothing outside the text.
    bool isAsciiWord(qsizetype i) const
    {
        // Positions outside the text count as non-word, which makes the start and the end of the
        // text boundaries when an ASCII word character touches them.
        if (i < 0 || i >= m_text.size())
            return false;
        const char16_t u = m_text.at(i).unicode();
        return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_';
    }

    const QString& m_text;
};

QList<WordSpan> wordSpans(const QString& text)
{
    QList<WordSpan> spans;
    const WordScanner scanner(text);
    qsizetype from = 0;
    WordSpan word {};
    while (scanner.next(from, word))
        spans.append(word);
    return spans;
}

// Counts what wordSpans would return without building the list.
int wordCount(const QString& text)
{
    int count = 0;
    const WordScanner scanner(text);
    qsizetype from = 0;
    WordSpan word {};
    while (scanner.next(from, word))
        ++count;
    return count;
}

bool isAsciiAlphanumeric(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
}

QString trimmedStart(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    return text.mid(i);
}

QString trimmedEnd(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    return text.left(end);
}

bool isListLine(const QString& line)
{
    return !line.isEmpty() && patterns().listLine.match(line).hasMatch();
}

QString normalizeText(const QString& text)
{
    // The replacements below only run where they can change something: a reply is split once per
    // token while it streams.
    QString s = text;
    if (s.contains(QLatin1Char('\r'))) {
        // The pair has to go first: replacing lone carriage returns before it would turn each pair
        // into two line feeds, which reads as a paragraph break.
        s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    }
    if (s.contains(QLatin1String("\n\n\n")))
        s.replace(patterns().manyLineFeeds, QStringLiteral("\n\n"));

    // A lone line feed is a soft wrap unless a list item follows it.
    QString joined;
    joined.reserve(s.size());
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = s.at(i);
        if (c != QLatin1Char('\n')) {
            joined.append(c);
            continue;
        }
        // Looks at both neighbours, so that the first and the last line feed of a group are both
        // recognised and neither is taken for a soft wrap.
        const bool paragraph
            = (i > 0 && s.at(i - 1) == QLatin1Char('\n')) || (i + 1 < n && s.at(i + 1) == QLatin1Char('\n'));
        if (paragraph) {
            joined.append(c);
            continue;
        }
        qsizetype next = i + 1;
        while (next < n && s.at(next) == QLatin1Char(' '))
            ++next;
        // Six characters are enough to recognise a marker of up to four digits, as in "1234. ",
        // without copying the rest of the reply for each line feed.
        const QString ahead = trimmedStart(s.mid(next, 6));
        joined.append(
            !ahead.isEmpty() && patterns().listLine.match(ahead).hasMatch() ? QLatin1Char('\n') : QLatin1Char(' '));
        joined.append(QStringView(s).mid(i + 1, next - i - 1));
        // The loop's own increment then lands on next. In "a", line feed, two spaces, "b", i is 1
        // and next is 4: a space and the two skipped spaces are appended, i becomes 3, and the
        // loop goes on at "b". The run of three is shortened further down.
        i = next - 1;
    }

    bool typographic = false;
    bool spaceRun = false;
    for (qsizetype i = 0; i < joined.size(); ++i) {
        const char16_t c = joined.at(i).unicode();
        // The range spans every character replaced below, from U+2011 to U+2026. A new replacement
        // outside it needs a wider range, or it will be skipped.
        typographic = typographic || (c >= 0x2011 && c <= 0x2026);
        spaceRun = spaceRun || (i > 0 && joined.at(i).isSpace() && joined.at(i - 1).isSpace());
    }
    if (typographic) {
        // Both replacements must come before the test for U+2014, so that the white space after
        // these dashes is removed as well.
        joined.replace(QChar(0x2011), QChar(0x2014));
        joined.replace(QChar(0x2013), QChar(0x2014));
        if (joined.contains(QChar(0x2014)))
            joined.replace(patterns().spaceAfterDash, QString(QChar(0x2014)));
        // isRealSentenceEnding counts straight marks alone, so curly ones have to be made straight
        // before any splitting.
        joined.replace(QChar(0x201C), QLatin1Char('"'));
        joined.replace(QChar(0x201D), QLatin1Char('"'));
        joined.replace(QChar(0x201E), QLatin1Char('"'));
        joined.replace(QChar(0x2019), QLatin1Char('\''));
        joined.replace(QChar(0x2018), QLatin1Char('\''));
        joined.replace(QChar(0x2026), QLatin1String("..."));
    }
    // Every run of two white-space characters is two adjacent ones that QChar counts as space
    // (the same set as the pattern's, which also holds the byte order mark: checked on its own).
    if (spaceRun || joined.contains(QChar(0xFEFF)))
        joined.replace(patterns().spaceRun, QStringLiteral(" "));
    return joined.trimmed();
}

// Decides whether a boundary match ends a sentence. candidate is the trimmed text since the last
// accepted ending; end is the position in paragraph just after the match.
bool isRealSentenceEnding(const QString& candidate, const QString& paragraph, qsizetype end)
{
    if (candidate.count(QLatin1Char('"')) % 2 == 1)
        return false; // inside a quotation
    // One apostrophe inside a word, as in "don't", makes the count useless as a sign of an open
    // quotation, so the parity test is dropped for that candidate.
    if (!patterns().inWordApostrophe.match(candidate).hasMatch() && candidate.count(QLatin1Char('\'')) % 2 == 1)
        return false;
    if (patterns().abbreviation.match(candidate).hasMatch())
        return false;
    // Must come before the look at the next character, which does not exist at the end of the
    // paragraph.
    if (end >= paragraph.size())
        return true;
    const QChar next = paragraph.at(end);
    if (next.toLower() != next)
        return true;
    if (next.unicode() >= u'a' && next.unicode() <= u'z')
        return false;
    return true;
}

QStringList splitParagraphStandard(const QString& paragraph)
{
    QStringList sentences;
    qsizetype start = 0;
    for (auto it = patterns().boundary.globalMatch(paragraph); it.hasNext();) {
        const qsizetype end = it.next().capturedEnd();
        const QString candidate = paragraph.mid(start, end - start).trimmed();
        // A refused boundary leaves start where it was, so the candidate grows. In "Dr. Lee left.
        // He ran." the first candidate "Dr." is refused as an abbreviation, the second is "Dr. Lee
        // left." and is accepted, and "He ran." follows.
        if (isRealSentenceEnding(candidate, paragraph, end)) {
            if (!candidate.isEmpty())
                sentences.append(candidate);
            start = end;
        }
    }
    if (start < paragraph.size()) {
        const QString rest = paragraph.mid(start).trimmed();
        if (!rest.isEmpty()) {
            // With "Hi. And then", the accepted "Hi." has 3 characters, so the tail joins it and
            // the result is the single entry "Hi. And then".
            if (sentences.isEmpty() || sentences.last().size() >= kLongSentenceChars)
                sentences.append(rest);
            else
                sentences.last() += QLatin1Char(' ') + rest;
        }
    }
    const QString whole = paragraph.trimmed();
    if (sentences.isEmpty() && !whole.isEmpty())
        sentences.append(whole);
    return sentences;
}

// Goes through the lines in order, collecting prose until a list line or a blank line comes, then
// splitting it as usual. A list item is kept as one entry here, even when it holds several
// sentences.
QStringList splitListParagraph(const QString& paragraph)
{
    QStringList lines = paragraph.split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = line.trimmed();

    QStringList sentences;
    QString prose;
    const auto flushProse = [&] {
        if (!prose.isEmpty())
            sentences += splitParagraphStandard(prose);
        prose.clear();
    };
    qsizetype i = 0;
    while (i < lines.size()) {
        const QString& line = lines.at(i);
        if (line.isEmpty()) {
            flushProse();
            ++i;
            continue;
        }
        if (!isListLine(line)) {
            if (!prose.isEmpty())
                prose += QLatin1Char(' ');
            prose += line;
            ++i;
            continue;
        }
        // Prose collected before the item must be output first to keep the reading order.
        flushProse();
        QString item = line;
        ++i;
        // Lines without a marker are wrapped parts of the item and join it with a space; the next
        // marker ends it and is left for the outer loop.
        while (i < lines.size() && !isListLine(lines.at(i))) {
            if (lines.at(i).isEmpty()) {
                ++i; // ends the item and is consumed
                break;
            }
            item += QLatin1Char(' ') + lines.at(i);
            ++i;
        }
        sentences.append(item);
    }
    flushProse();
    return sentences;
}

QStringList splitIntoSentences(const QString& normalized)
{
    QStringList sentences;
    for (const QString& part : normalized.split(patterns().paragraphBreak)) {
        const QString paragraph = part.trimmed();
        if (paragraph.isEmpty())
            continue;
        bool hasListLine = false;
        if (paragraph.contains(QLatin1Char('\n'))) {
            for (const QString& line : paragraph.split(QLatin1Char('\n'))) {
                if (isListLine(line.trimmed())) {
                    hasListLine = true;
                    break;
                }
            }
        }
        sentences += hasListLine ? splitListParagraph(paragraph) : splitParagraphStandard(paragraph);
    }
    return sentences;
}

// The text from word from to word to (exclusive), with the punctuation and spaces that follow
// the last word.
QString reconstructTextFromWords(const QString& text, const QList<WordSpan>& words, qsizetype from, qsizetype to)
{
    // Past this guard, to must be greater than from, since the last word is looked up at to - 1.
    if (words.isEmpty() || from >= words.size())
        return text;
    const qsizetype start = words.at(from).start;
    qsizetype end = to < words.size() ? words.at(to - 1).end : text.size();
    // Carries the end up to the next ASCII letter or digit, so punctuation stays with the word
    // before it. For "one, two" with from 0 and to 1, end moves from 3 to 5 and the result is
    // "one, ", which the caller trims.
    while (end < text.size() && !isAsciiAlphanumeric(text.at(end)))
        ++end;
    return text.mid(start, end - start);
}

QStringList createFallbackSentences(const QString& text)
{
    const QList<WordSpan> words = wordSpans(text);
    // Text can be without words as the pattern defines them, such as bare punctuation; it is then
    // kept as one piece, not dropped.
    if (words.isEmpty())
        return { text.trimmed() };
    static const QString naturalBreaks = QStringLiteral(".!?;:\u2014\u2013-,");
    const qsizetype count = words.size();
    QStringList pieces;
    qsizetype i = 0;
    while (i < count) {
        qsizetype cut = std::min(i + kFallbackPieceWords, count);
        // With 61 words, 21 would be left after the first 40, too few for a piece, so all 61 stay
        // together. With 62, the 22 left over allow a cut. A sentence of 26 to 61 words thus comes
        // back as one piece.
        if (count - cut < kFallbackMinTailWords)
            cut = count; // a short tail joins this piece
        if (cut < count) {
            for (qsizetype j = cut; j >= cut - kFallbackLookBackWords && j > i; --j) {
                const WordSpan& word = words.at(j - 1);
                if (naturalBreaks.contains(text.at(word.end - 1))) {
                    cut = j;
                    break;
                }
            }
        }
        pieces.append(reconstructTextFromWords(text, words, i, cut).trimmed());
        // cut is greater than i here, so each round uses up at least one word and the loop ends.
        i = cut;
    }
    if (pieces.isEmpty())
        return { text.trimmed() };
    return pieces;
}

bool beginsWithBullet(const QString& sentence)
{
    return sentence.startsWith(QLatin1String("- ")) || sentence.startsWith(QStringLiteral("\u2022 "));
}

bool beginsLikeSentence(const QString& sentence)
{
    if (sentence.isEmpty())
        return false;
    const QChar first = sentence.at(0);
    // The case comparison recognises capitals of any alphabet; the pattern adds the straight
    // quotation mark.
    return first.toLower() != first || patterns().sentenceStart.match(sentence).hasMatch();
}

QStringList fixBrokenListItems(const QStringList& sentences)
{
    QStringList repaired;
    qsizetype i = 0;
    while (i < sentences.size()) {
        QString item = sentences.at(i);
        ++i;
        if (beginsWithBullet(item)) {
            // After "- Buy", the entry "Milk." has 5 characters and is joined to the bullet, while
            // "Then we leave at noon." is long enough and begins with a capital, so it stays
            // separate.
            while (i < sentences.size() && !beginsWithBullet(sentences.at(i))
                && !(sentences.at(i).size() >= kSentenceLikeItemChars && beginsLikeSentence(sentences.at(i)))) {
                item += QLatin1Char(' ') + sentences.at(i);
                ++i;
            }
        }
        repaired.append(item);
    }
    return repaired;
}

// Merges from left to right, testing each next sentence against the group as it has grown, not
// against its last member. Word counts are taken once up front and added up, so no group is
// scanned again.
QStringList combineShortSentences(const QStringList& sentences)
{
    QList<int> counts;
    counts.reserve(sentences.size());
    for (const QString& sentence : sentences)
        counts.append(wordCount(sentence));
    QStringList combined;
    qsizetype i = 0;
    while (i < sentences.size()) {
        QString group = sentences.at(i);
        int current = counts.at(i);
        ++i;
        while (i < sentences.size()) {
            const int next = counts.at(i);
            // With counts 3, 6, 12 and 4, the 3 takes the 6 because it is below 8. The resulting 9
            // refuses the 12, which is over 11. The 12 then takes the 4, because that is below 5,
            // which leaves groups of 9 and 16.
            const bool fits = current + next <= kMaxSentenceWords
                && (current < 8 || next < 5 || (current <= 11 && next <= 11 && current + next < 20));
            if (!fits)
                break;
            group += QLatin1Char(' ') + sentences.at(i);
            current += next;
            ++i;
        }
        combined.append(group);
    }
    return combined;
}

// Curly marks are included because looksTruncated passes text that has not been normalised.
bool isQuote(char32_t c)
{
    return c == U'"' || c == 0x201C || c == 0x201D;
}

bool isApostrophe(char32_t c)
{
    return c == U'\'' || c == 0x2018 || c == 0x2019;
}

// An open bracket or an odd count of quotation marks; apostrophes inside words do not count.
bool hasOpenBracketOrQuote(const QString& text)
{
    int round = 0;
    int square = 0;
    int curly = 0;
    int quotes = 0;
    const QList<uint> points = text.toUcs4();
    const auto alphanumericAt = [&points](qsizetype i) {
        // The test for ASCII comes before the conversion to one 16-bit unit, which could not hold
        // a larger code point. Positions outside the text count as not alphanumeric.
        return i >= 0 && i < points.size() && points.at(i) < 0x80 && isAsciiAlphanumeric(QChar(char16_t(points.at(i))));
    };
    for (qsizetype i = 0; i < points.size(); ++i) {
        const char32_t c = points.at(i);
        switch (c) {
        case U'(':
            ++round;
            break;
        case U')':
            // Stopping at zero keeps a stray closing bracket from cancelling a later opening one:
            // in "1) go (now" the count ends at 1, so the bracket is open.
            round = std::max(0, round - 1);
            break;
        case U'[':
            ++square;
            break;
        case U']':
            square = std::max(0, square - 1);
            break;
        case U'{':
            ++curly;
            break;
        case U'}':
            curly = std::max(0, curly - 1);
            break;
        default:
            if (isQuote(c))
                ++quotes;
            else if (isApostrophe(c) && !(alphanumericAt(i - 1) && alphanumericAt(i + 1)))
                ++quotes;
        }
    }
    return round > 0 || square > 0 || curly > 0 || quotes % 2 == 1;
}

bool hasSentenceMark(QStringView text)
{
    return std::any_of(text.begin(), text.end(),
        [](QChar c) { return c == QLatin1Char('.') || c == QLatin1Char('!') || c == QLatin1Char('?'); });
}

} // namespace

// A hit also moves the key to the front, so even a lookup changes the cache. The pointer refers to
// the stored value and may not survive a later insert; callers copy the value at once.
template <class V> const V* ChatTextRenderingService::LruCache<V>::find(const QString& key)
{
    const auto it = m_entries.find(key);
    if (it == m_entries.end())
        return nullptr;
    // Splicing relinks the list node without moving it, so the position stored in the entry stays
    // valid.
    m_order.splice(m_order.begin(), m_order, it->position);
    return &it->value;
}

template <class V> void ChatTextRenderingService::LruCache<V>::insert(const QString& key, V value)
{
    if (const auto it = m_entries.find(key); it != m_entries.end()) {
        it->value = std::move(value);
        m_order.splice(m_order.begin(), m_order, it->position);
        return;
    }
    if (m_entries.size() >= kCacheCapacity) {
        // The map entry goes first, because the key is read from the list node that the next line
        // destroys.
        m_entries.remove(m_order.back());
        m_order.pop_back();
    }
    // The key must be in the list before the entry is made, since the entry stores the iterator to
    // it.
    m_order.push_front(key);
    m_entries.insert(key, Entry { std::move(value), m_order.begin() });
}

// The instance is created on the first call. Its caches have no lock and change on lookups too, so
// keep parseSentences and looksTruncated on one thread.
ChatTextRenderingService& ChatTextRenderingService::instance()
{
    static ChatTextRenderingService service;
    return service;
}

const QRegularExpression& ChatTextRenderingService::wordTokenPattern()
{
    return patterns().word;
}

QList<const QRegularExpression*> ChatTextRenderingService::regularExpressions()
{
    return patterns().all();
}

QStringList ChatTextRenderingService::splitIntoWords(const QString& text)
{
    QStringList words;
    for (const WordSpan& span : wordSpans(text))
        words.append(text.mid(span.start, span.end - span.start));
    return words;
}

QStringList ChatTextRenderingService::parseSentences(const QString& text)
{
    if (text.trimmed().isEmpty())
        return {};
    // The key is the raw text, so a repeated call skips the normalising as well.
    if (const QStringList* cached = m_parseCache.find(text))
        return *cached;

    const QString normalized = normalizeText(text);
    const QStringList raw = splitIntoSentences(normalized);
    if (raw.isEmpty())
        return createFallbackSentences(normalized);
    QStringList sentences;
    sentences.reserve(raw.size());
    for (const QString& sentence : raw) {
        if (wordCount(sentence) > kMaxSentenceWords)
            sentences += createFallbackSentences(sentence);
        else
            sentences.append(sentence);
    }
    // The repair has to come before the merge: once "Here:" and "- Buy" were joined, the entry
    // would no longer begin with a bullet and its broken parts could not be found.
    sentences = combineShortSentences(fixBrokenListItems(sentences));
    m_parseCache.insert(text, sentences);
    return sentences;
}

bool ChatTextRenderingService::looksTruncated(const QString& text)
{
    // Trailing white space does not affect the answer, so texts that differ in nothing else share
    // one cache entry.
    const QString trimmed = trimmedEnd(text);
    if (trimmed.isEmpty())
        return false;
    if (const bool* cached = m_truncationCache.find(trimmed))
        return *cached;

    bool truncated = false;
    // Comes first and settles the matter: a text that ends in a full stop counts as finished even
    // when a bracket in it is still open.
    if (patterns().terminalEnding.match(trimmed).hasMatch()) {
        truncated = false;
    } else if (trimmed.endsWith(QLatin1Char('-')) || trimmed.endsWith(QChar(0x2014))) {
        truncated = true;
    } else if (hasOpenBracketOrQuote(trimmed)) {
        truncated = true;
    } else if (trimmed.size() > 80 && !hasSentenceMark(QStringView(trimmed).right(60))) {
        // In a text of 90 characters, the last 60 start at position 30; a final full stop at
        // position 20 is therefore too far back to count.
        truncated = true;
    } else {
        const QStringList sentences = parseSentences(trimmed);
        const QString last = sentences.isEmpty() ? QString() : sentences.last().trimmed();
        truncated = !last.isEmpty() && !patterns().terminalEnding.match(last).hasMatch() && wordCount(last) >= 6;
    }
    m_truncationCache.insert(trimmed, truncated);
    return truncated;
}

QMap<QString, QString> ChatTextRenderingService::parseThinkingContent(const QString& text)
{
    QString thinking;
    QString rest = text;
    const QRegularExpressionMatch block = patterns().thinkingBlock.match(text);
    if (block.hasMatch()) {
        thinking = normalizeText(block.captured(1));
        // Removes the block by its text, tags included, so exact repeats of it go too. Thinking
        // blocks with other contents stay in the rest.
        rest = QString(text).remove(block.captured(0)).trimmed();
    }
    // Searches what is left after the removal, so response tags quoted inside that thinking block
    // are not mistaken for the reply.
    const QRegularExpressionMatch response = patterns().responseBlock.match(rest);
    if (response.hasMatch())
        rest = response.captured(1).trimmed();
    return { { QStringLiteral("response"), normalizeText(rest) }, { QStringLiteral("thinking"), thinking },
        { QStringLiteral("full"), text } };
}
