#include "app/services/chat_sse_manager.h"

#include "app/services/chat_text_rendering_service.h"
#include "app/services/sse_client_with_body.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace {

void chatSseManagerLog(const QString& line)
{
    qDebug().noquote() << "[ChatSSEManager] " + line;
}

// Key names of the reply's metadata, quoted as they appear in its JSON.
constexpr std::array<QLatin1StringView, 6> kMetadataKeys = { QLatin1StringView("\"clinical_label\""),
    QLatin1StringView("\"confidence\""), QLatin1StringView("\"risk_flag\""), QLatin1StringView("\"routing_mode\""),
    QLatin1StringView("\"sentiment\""), QLatin1StringView("\"max_tokens\"") };

const QString kThinkOpen = QStringLiteral("<think>");
const QString kManagerThinkingOpen = QStringLiteral("<thinking>");
const QString kThinkClose = QStringLiteral("</think>");
const QString kManagerThinkingClose = QStringLiteral("</thinking>");

bool containsMetadataKey(const QString& text)
{
    for (QLatin1StringView key : kMetadataKeys) {
        if (text.contains(key))
            return true;
    }
    return false;
}

// token without the JSON objects that carry the reply's metadata; the text beside them stays.
// Metadata that sits in no complete object cannot be told from text: the whole token goes.
QString withoutMetadata(const QString& token)
{
    if (!containsMetadataKey(token))
        return token;
    QString kept;
    qsizetype objectStart = -1;
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    qsizetype copiedUpTo = 0;
    for (qsizetype i = 0; i < token.size(); ++i) {
        const QChar c = token.at(i);
        if (depth > 0 && inString) {
            if (escaped)
                escaped = false;
            else if (c == QLatin1Char('\\'))
                escaped = true;
            else if (c == QLatin1Char('"'))
                inString = false;
            continue;
        }
        if (c == QLatin1Char('{')) {
            if (depth++ == 0)
                objectStart = i;
        } else if (c == QLatin1Char('}') && depth > 0) {
            if (--depth == 0) {
                const QStringView object = QStringView(token).mid(objectStart, i + 1 - objectStart);
                if (containsMetadataKey(object.toString())) {
                    kept += QStringView(token).mid(copiedUpTo, objectStart - copiedUpTo);
                    copiedUpTo = i + 1;
                }
            }
        } else if (c == QLatin1Char('"') && depth > 0) {
            inString = true;
        }
    }
    kept += QStringView(token).mid(copiedUpTo);
    return containsMetadataKey(kept) ? QString() : kept;
}

// Content-Type set to JSON: in place when headers name one, else added last.
void setContentTypeJson(HttpHeaders& headers)
{
    for (auto& [name, value] : headers) {
        if (name.compare("Content-Type", Qt::CaseInsensitive) == 0) {
            value = QByteArrayLiteral("application/json");
            return;
        }
    }
    headers.append({ QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json") });
}

bool isBlank(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

// Runs of characters other than white space.
int whitespaceWordCount(const QString& text)
{
    int count = 0;
    bool inWord = false;
    for (QChar c : text) {
        const bool space = c.isSpace();
        if (!space && !inWord)
            ++count;
        inWord = !space;
    }
    return count;
}

// Where each sentence of text ends: the sentence lengths added up, with the spaces between two
// sentences skipped.
QList<qsizetype> findSentenceBoundaries(const QString& text)
{
    const QStringList sentences = ChatTextRenderingService::instance().parseSentences(text);
    QList<qsizetype> positions;
    positions.reserve(sentences.size());
    qsizetype position = 0;
    for (qsizetype i = 0; i < sentences.size(); ++i) {
        position += sentences.at(i).size();
        if (i + 1 < sentences.size()) {
            while (position < text.size() && text.at(position) == QLatin1Char(' '))
                ++position;
        }
        positions.append(position);
    }
    return positions;
}

// text cut after groups of 1, 4, 12 and then 36 sentences; text after the last sentence end joins
// the last chunk.
QStringList splitIntoExponentialChunks(const QString& text)
{
    const QList<qsizetype> positions = findSentenceBoundaries(text);
    if (positions.isEmpty())
        return { text };
    static constexpr std::array<qsizetype, 4> kGroupSizes = { 1, 4, 12, 36 };
    QStringList chunks;
    qsizetype start = 0;
    qsizetype next = 0;
    for (size_t group = 0; next < positions.size(); ++group) {
        const qsizetype size = kGroupSizes.at(std::min(group, kGroupSizes.size() - 1));
        const qsizetype last = std::min(next + size, positions.size()) - 1;
        const qsizetype end = positions.at(last);
        const QString chunk = text.mid(start, end - start).trimmed();
        if (!chunk.isEmpty())
            chunks.append(chunk);
        start = end;
        next = last + 1;
    }
    if (start < text.size()) {
        const QString rest = text.mid(start).trimmed();
        if (!rest.isEmpty()) {
            if (chunks.isEmpty())
                chunks.append(rest);
            else
                chunks.last() += QLatin1Char(' ') + rest;
        }
    }
    return chunks;
}

struct MarkdownRule {
    QRegularExpression pattern;
    QString replacement;
};

// JavaScript's "\s": every Unicode space and line break.
const QString kSpace = QStringLiteral(
    "[\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]");

const std::array<MarkdownRule, 13>& markdownRules()
{
    const auto rule = [](QString source, const char* replacement, bool lineStart = false) {
        source.replace(QLatin1String("\\s"), kSpace);
        return MarkdownRule { QRegularExpression(source,
                                  lineStart ? QRegularExpression::MultilineOption
                                            : QRegularExpression::NoPatternOption),
            QString::fromLatin1(replacement) };
    };
    static const std::array<MarkdownRule, 13> rules = {
        rule(QStringLiteral("\\*\\*\\*([^*]+)\\*\\*\\*"), "\\1"),
        rule(QStringLiteral("\\*\\*([^*]+)\\*\\*"), "\\1"),
        rule(QStringLiteral("\\*([^*]+)\\*"), "\\1"),
        rule(QStringLiteral("___([^_]+)___"), "\\1"),
        rule(QStringLiteral("__([^_]+)__"), "\\1"),
        rule(QStringLiteral("_([^_]+)_"), "\\1"),
        rule(QStringLiteral("`([^`]+)`"), "\\1"),
        rule(QStringLiteral("\\[([^\\]]+)\\]\\([^)]+\\)"), "\\1"),
        rule(QStringLiteral("^#{1,6}\\s+"), "", true),
        rule(QStringLiteral("^[*\\-+]\\s+"), "", true),
        rule(QStringLiteral("^\\d+\\.\\s+"), "", true),
        rule(QStringLiteral("^>\\s+"), "", true),
        rule(QStringLiteral("\\s+"), " "),
    };
    return rules;
}

} // namespace

ChatSSEManager::ChatSSEManager(Callbacks callbacks, QObject* parent)
    : QObject(parent)
    , m_callbacks(std::move(callbacks))
{
}

ChatSSEManager::~ChatSSEManager()
{
    closeClient();
}

std::shared_ptr<ChatSSEManager> ChatSSEManager::create(Callbacks callbacks)
{
    return std::shared_ptr<ChatSSEManager>(
        new ChatSSEManager(std::move(callbacks)), [](ChatSSEManager* manager) { manager->deleteLater(); });
}

QString ChatSSEManager::stripMarkdownForTTS(const QString& text)
{
    QString stripped = text;
    for (const MarkdownRule& rule : markdownRules())
        stripped.replace(rule.pattern, rule.replacement);
    return stripped.trimmed();
}

QList<const QRegularExpression*> ChatSSEManager::regularExpressions()
{
    QList<const QRegularExpression*> patterns;
    for (const MarkdownRule& rule : markdownRules())
        patterns.append(&rule.pattern);
    return patterns;
}

QCoro::Task<> ChatSSEManager::startStreaming(QString body, HttpHeaders headers, QString url)
{
    closeClient();
    const quint64 generation = ++m_generation;
    m_responseBuffer.clear();
    m_thinkingBuffer.clear();
    m_fullContent.clear();
    m_insideThinking = false;
    m_hasStartedTTS = false;
    m_sentenceCount = 0;
    m_spokenUpTo = 0;

    setContentTypeJson(headers);

    // The client is a child: its callbacks cannot outlive this manager.
    const auto current = [this, generation] { return generation == m_generation; };
    SSEClientWithBody* client = createClient(
        std::move(url), std::move(headers), std::move(body),
        [this, current](const QString& token) {
            if (current())
                onToken(token);
        },
        [this, current](const QString& error) {
            if (current())
                fail(error);
        },
        [this, current] {
            if (current())
                complete();
        },
        m_callbacks.onPhase ? SSEClient::PhaseCallback([this, current](const Json& phase) {
            if (current())
                m_callbacks.onPhase(phase);
        })
                            : SSEClient::PhaseCallback());
    m_client = client;
    co_await client->connect();
}

SSEClientWithBody* ChatSSEManager::createClient(QString url, HttpHeaders headers, QString body,
    std::function<void(const QString&)> onMessage, std::function<void(const QString&)> onError,
    std::function<void()> onDone, std::function<void(const Json&)> onPhase)
{
    return new SSEClientWithBody(std::move(url), std::move(headers), std::move(body), std::move(onMessage),
        std::move(onError), std::move(onDone), std::move(onPhase), this);
}

void ChatSSEManager::close()
{
    ++m_generation;
    closeClient();
}

void ChatSSEManager::closeClient()
{
    if (SSEClientWithBody* client = m_client) {
        m_client = nullptr;
        client->close();
        // It may be the one calling in right now.
        client->deleteLater();
    }
}

void ChatSSEManager::onToken(const QString& received)
{
    if (isBlank(received))
        return;
    const QString token = withoutMetadata(received);
    if (isBlank(token)) {
        chatSseManagerLog(QStringLiteral("Dropped a metadata token"));
        return;
    }
    if (token == QLatin1String("Stream complete")) {
        closeClient();
        complete();
        return;
    }
    m_fullContent += token;
    splitThinkTags(token);
    if (m_callbacks.onTextUpdate)
        m_callbacks.onTextUpdate(m_responseBuffer);
    if (!m_insideThinking)
        processTTSChunks();
}

void ChatSSEManager::appendReply(const QString& text)
{
    m_responseBuffer += text;
}

void ChatSSEManager::appendThinking(const QString& text)
{
    m_thinkingBuffer += text;
    if (m_callbacks.onThinkingUpdate)
        m_callbacks.onThinkingUpdate(m_thinkingBuffer);
}

void ChatSSEManager::splitThinkTags(const QString& token)
{
    const QString& open = token.contains(kThinkOpen) ? kThinkOpen : kManagerThinkingOpen;
    const qsizetype openAt = token.indexOf(open);
    const QString& close = token.contains(kThinkClose) ? kThinkClose : kManagerThinkingClose;
    const qsizetype closeAt = token.indexOf(close);

    if (openAt >= 0 && closeAt >= 0 && closeAt < openAt) {
        // A closing tag before the opening one: the part up to it closes the thinking under way,
        // the rest opens new thinking.
        const qsizetype cut = closeAt + close.size();
        splitThinkTags(token.left(cut));
        splitThinkTags(token.mid(cut));
        return;
    }
    if (openAt >= 0) {
        m_insideThinking = true;
        if (openAt > 0)
            appendReply(token.left(openAt));
        const qsizetype inside = openAt + open.size();
        if (closeAt < 0) {
            if (inside < token.size())
                appendThinking(token.mid(inside));
            return;
        }
        if (closeAt > inside)
            appendThinking(token.mid(inside, closeAt - inside));
        appendReply(token.mid(closeAt + close.size()));
        m_insideThinking = false;
        return;
    }
    if (closeAt >= 0) {
        m_insideThinking = false;
        if (closeAt > 0)
            m_thinkingBuffer += token.left(closeAt);
        appendReply(token.mid(closeAt + close.size()));
        if (!m_thinkingBuffer.isEmpty() && m_callbacks.onThinkingUpdate)
            m_callbacks.onThinkingUpdate(m_thinkingBuffer);
        return;
    }
    if (m_insideThinking)
        appendThinking(token);
    else
        appendReply(token);
}

void ChatSSEManager::processTTSChunks()
{
    if (m_hasStartedTTS)
        return;
    const QList<qsizetype> positions = findSentenceBoundaries(m_responseBuffer);
    for (qsizetype i = 0; i < positions.size(); ++i) {
        const qsizetype end = std::min(positions.at(i), m_responseBuffer.size());
        const QString candidate = m_responseBuffer.left(end).trimmed();
        const bool longEnough
            = whitespaceWordCount(candidate) >= kLongFirstSentenceWords && candidate.size() >= kLongFirstSentenceChars;
        if (!longEnough && i == 0)
            continue;
        if (candidate.isEmpty())
            return;
        const QString chunk = stripMarkdownForTTS(candidate);
        m_hasStartedTTS = true;
        m_sentenceCount = static_cast<int>(i + 1);
        m_spokenUpTo = end;
        chatSseManagerLog(QStringLiteral("First speech chunk: %1 sentence(s)").arg(m_sentenceCount));
        if (m_callbacks.onTextChunkReady)
            m_callbacks.onTextChunkReady(chunk);
        return;
    }
}

void ChatSSEManager::complete()
{
    const QString reply = m_responseBuffer;
    QStringList chunks;
    if (m_hasStartedTTS) {
        // The rest starts where the first chunk ended: the reply only grew since, so nothing is
        // spoken twice or skipped, however the longer reply splits.
        const QString rest = m_responseBuffer.mid(m_spokenUpTo).trimmed();
        if (!rest.isEmpty())
            chunks = splitIntoExponentialChunks(rest);
    } else if (!isBlank(reply)) {
        chunks.append(reply);
    }
    speakRestAndComplete(m_generation, chunks, m_fullContent, reply, m_thinkingBuffer);
}

QCoro::Task<> ChatSSEManager::speakRestAndComplete(
    quint64 generation, QStringList chunks, QString fullContent, QString reply, QString thinking)
{
    QPointer<ChatSSEManager> self = this;
    QString carried;
    for (qsizetype k = 0; k < chunks.size(); ++k) {
        QString chunk = stripMarkdownForTTS(chunks.at(k));
        if (!carried.isEmpty())
            chunk = carried + QLatin1Char(' ') + chunk;
        carried.clear();
        const bool last = k + 1 == chunks.size();
        if (!last && (chunk.size() < 10 || whitespaceWordCount(chunk) < 2)) {
            // Too short to speak alone: it goes with the next chunk rather than unspoken.
            carried = chunk;
            continue;
        }
        if (k > 0) {
            co_await Clock::delay(kChunkGapMs);
            if (!self || generation != m_generation)
                co_return;
        }
        if (m_callbacks.onTextChunkReady)
            m_callbacks.onTextChunkReady(chunk);
        if (!self || generation != m_generation)
            co_return;
    }
    if (m_callbacks.onComplete)
        m_callbacks.onComplete(fullContent, reply, thinking);
}

void ChatSSEManager::fail(const QString& error)
{
    chatSseManagerLog(QStringLiteral("Stream failed: ") + error);
    if (!m_hasStartedTTS && !isBlank(m_responseBuffer) && m_callbacks.onTextChunkReady) {
        const quint64 generation = m_generation;
        m_callbacks.onTextChunkReady(stripMarkdownForTTS(m_responseBuffer.trimmed()));
        if (generation != m_generation)
            return;
    }
    if (m_callbacks.onError)
        m_callbacks.onError(error);
}
