#pragma once

#include "app/api/http_client.h"
#include "app/utils/wire_json.h"

#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

class QRegularExpression;
class SSEClientWithBody;

// Consumes one streamed companion reply: runs the event-stream client, drops the reply's metadata,
// separates the model's thinking (between think tags) from the reply, reports the reply as it
// grows, cuts it into chunks for speech while it streams, and reports completion or failure.
//
// Callback order for one reply: onPhase, onThinkingUpdate, onTextUpdate and onTextChunkReady
// interleaved as tokens arrive; then either the remaining speech chunks (10 ms apart) and
// onComplete, or possibly one last speech chunk and onError. After close() no callback follows.
// Callbacks may close the manager; delete it with deleteLater().
class ChatSSEManager : public QObject {
    Q_OBJECT
public:
    struct Callbacks {
        // The whole reply so far.
        std::function<void(const QString& reply)> onTextUpdate;
        // One stretch of reply text for speech, Markdown removed.
        std::function<void(const QString& chunk)> onTextChunkReady;
        // The stream has ended: every accepted token (think tags included), the reply, the thinking.
        std::function<void(const QString& fullContent, const QString& reply, const QString& thinking)> onComplete;
        // The stream failed; the text of the failure.
        std::function<void(const QString& error)> onError;
        // The whole thinking text so far.
        std::function<void(const QString& thinking)> onThinkingUpdate;
        // One agent-phase event, untouched; may be empty.
        std::function<void(const Json& phase)> onPhase;
    };

    // Speech starts with the first sentence alone when it has this many words and characters.
    static constexpr int kLongFirstSentenceWords = 20;
    static constexpr int kLongFirstSentenceChars = 80;
    // The pause before each speech chunk after the first at completion.
    static constexpr qint64 kChunkGapMs = 10;

    explicit ChatSSEManager(Callbacks callbacks, QObject* parent = nullptr);
    ~ChatSSEManager() override;

    // A manager shared by whoever holds it, deleted with deleteLater() when the last one lets go,
    // so it may be dropped from inside its own callbacks.
    static std::shared_ptr<ChatSSEManager> create(Callbacks callbacks);

    // Starts a reply: drops any earlier stream and its state, then POSTs body (JSON text) to url
    // with headers (Content-Type set to JSON). Completes when the stream is open, or when the
    // failure has been reported through onError.
    QCoro::Task<> startStreaming(QString body, HttpHeaders headers, QString url);
    // Closes the current stream, if any; no callback follows.
    void close();

    const QString& responseBuffer() const { return m_responseBuffer; }
    const QString& thinkingBuffer() const { return m_thinkingBuffer; }
    bool insideThinking() const { return m_insideThinking; }

    // Speech text without Markdown: emphasis, code and link marks, heading, bullet, number and
    // quote marks at line starts, and runs of white space made one space; trimmed.
    static QString stripMarkdownForTTS(const QString& text);
    // Every pattern the manager uses, so that a check can see that each one compiles.
    static QList<const QRegularExpression*> regularExpressions();

protected:
    // The client of one reply; a subclass may read the reply from elsewhere.
    virtual SSEClientWithBody* createClient(QString url, HttpHeaders headers, QString body,
        std::function<void(const QString&)> onMessage, std::function<void(const QString&)> onError,
        std::function<void()> onDone, std::function<void(const Json&)> onPhase);

private:
    void onToken(const QString& token);
    void splitThinkTags(const QString& token);
    void appendReply(const QString& text);
    void appendThinking(const QString& text);
    void processTTSChunks();
    void closeClient();
    void complete();
    QCoro::Task<> speakRestAndComplete(
        quint64 generation, QStringList chunks, QString fullContent, QString reply, QString thinking);
    void fail(const QString& error);

    Callbacks m_callbacks;
    QPointer<SSEClientWithBody> m_client;
    // Bumped by every start and close: work of an earlier reply checks it and stops.
    quint64 m_generation = 0;

    QString m_responseBuffer;
    QString m_thinkingBuffer;
    QString m_fullContent;
    bool m_insideThinking = false;
    bool m_hasStartedTTS = false;
    int m_sentenceCount = 0;
    // Where in the reply the first speech chunk ended: the rest is spoken from here.
    qsizetype m_spokenUpTo = 0;
};
