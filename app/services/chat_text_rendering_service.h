#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <list>

class QRegularExpression;

// Splits companion replies into the display sentences that the reveal shows one at a time and
// that speech is chunked by, so one reply always splits the same way wherever it is split. It
// also separates a reply's thinking part from its response and judges whether a text stops in
// mid-sentence. Pure text processing; the app has one instance with two bounded caches keyed by
// the text itself.
//
// The patterns keep the meaning they have in JavaScript: "\b" and "\w" are ASCII, "\s" is any
// Unicode space or line break.
class ChatTextRenderingService {
public:
    static ChatTextRenderingService& instance();

    // The text's sentences in reading order, each trimmed; empty for blank text. An unfinished
    // tail joins the last sentence unless that one is 100 characters or longer; sentences of 26
    // words or more are cut further and short neighbours merged.
    QStringList parseSentences(const QString& text);
    // The words of text: the non-empty matches of wordTokenPattern, in order.
    static QStringList splitIntoWords(const QString& text);
    // Whether text seems to stop in mid-sentence: an open bracket or quotation, a final hyphen or
    // dash, a long tail without a full stop, or a long last sentence without an ending.
    bool looksTruncated(const QString& text);
    // "response": the normalised text outside the thinking block (the inside of a response block
    // when there is one); "thinking": the normalised inside of the first thinking block, "" when
    // there is none; "full": text unchanged.
    QMap<QString, QString> parseThinkingContent(const QString& text);

    // A word: letters, digits and apostrophes, optionally joined to more by an apostrophe, a
    // hyphen or a dash.
    static const QRegularExpression& wordTokenPattern();
    // Every pattern the service uses, so that a check can see that each one compiles.
    static QList<const QRegularExpression*> regularExpressions();

    // How many texts the sentence cache holds now.
    int cachedTextCount() const { return m_parseCache.size(); }

    // How many texts each cache keeps before it forgets the least recently used one.
    static constexpr int kCacheCapacity = 512;

private:
    ChatTextRenderingService() = default;

    // A map from text to a value that forgets its least recently used entry when full.
    template <class V> class LruCache {
    public:
        const V* find(const QString& key);
        void insert(const QString& key, V value);
        int size() const { return static_cast<int>(m_entries.size()); }

    private:
        struct Entry {
            V value;
            std::list<QString>::iterator position;
        };
        QHash<QString, Entry> m_entries;
        std::list<QString> m_order; // most recent first
    };

    LruCache<QStringList> m_parseCache;
    LruCache<bool> m_truncationCache;
};
