/*
 * Drives a ChatSSEManager against a fake HTTP server and checks the exact sequence of callbacks it
 * makes while an event stream arrives: reply updates, thinking updates, speech chunks, phases and
 * the final completion or error. The usual path is tokensOf and stream, which build the body, then
 * run, which serves it, starts the manager and moves the virtual clock until an ending callback
 * sets Recorder::ended. Tests that need to look inside an unfinished reply set up the server
 * themselves and write tokens by hand. The last tests check how AgentPhaseEvent is read from and
 * written to JSON.
 */
#include "app/models/agent_phase_event.h"
#include "app/services/chat_sse_manager.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/task_helpers.h"

#include <QRegularExpression>
#include <QTest>

namespace {

const QString kChatSseManagerPath = QStringLiteral("/talk");

// What a manager reported, one entry per callback.
struct Recorder {
    // All callbacks in one list, each entry prefixed with its kind, so a test can check the order
    // between kinds, such as a chunk coming after the update that made it ready.
    QStringList events;
    QStringList updates;
    QStringList thinking;
    QStringList chunks;
    // Virtual clock time of each chunk in milliseconds, at the same index as its text in chunks.
    QList<qint64> chunkTimes;
    // Set by completion as well as by an error, so a wait on it finishes for either outcome.
    bool ended = false;
};

// The callbacks hold a reference to the recorder, so it has to outlive the manager. The tests
// therefore declare the Recorder first, which makes it the later of the two to be destroyed.
ChatSSEManager::Callbacks record(Recorder& r)
{
    ChatSSEManager::Callbacks callbacks;
    callbacks.onTextUpdate = [&r](const QString& reply) {
        r.updates.append(reply);
        r.events.append("update:" + reply);
    };
    callbacks.onThinkingUpdate = [&r](const QString& thinking) {
        r.thinking.append(thinking);
        r.events.append("thinking:" + thinking);
    };
    callbacks.onTextChunkReady = [&r](const QString& chunk) {
        r.chunks.append(chunk);
        // Read inside the callback, so it is the moment the chunk was handed out, not the moment
        // the test looked at it.
        r.chunkTimes.append(Clock::instance().monotonicMs());
        r.events.append("chunk:" + chunk);
    };
    callbacks.onComplete = [&r](const QString& full, const QString& reply, const QString& thinking) {
        // The three texts are joined with a bar: full content with tags, reply without them,
        // thinking. The first thinkTags row ends as "complete:Hello
        // <think>pondering</think>world|Hello world|pondering".
        r.events.append("complete:" + full + "|" + reply + "|" + thinking);
        r.ended = true;
    };
    callbacks.onError = [&r](const QString& error) {
        r.events.append("error:" + error);
        r.ended = true;
    };
    callbacks.onPhase = [&r](const Json& phase) { r.events.append("phase:" + WireJson::dump(phase)); };
    return callbacks;
}

QByteArray tokenLine(const QString& token)
{
    // Going through JSON escapes line breaks inside a token. Written raw, a token such as "\n\n"
    // would end the event early, because a blank line separates events in the stream format.
    return "data: " + WireJson::dumpUtf8(Json { { "token", token } }) + "\n\n";
}

// Another end replaces the done marker; failures() uses that to put unreadable bytes after good
// tokens.
QByteArray stream(const QStringList& tokens, const QByteArray& end = "data: [DONE]\n\n")
{
    QByteArray body;
    for (const QString& token : tokens)
        body += tokenLine(token);
    return body + end;
}

// Runs one reply through a manager against the fake server until it completes or fails; the
// clock moves on meanwhile, so the speech chunks' pauses pass.
Recorder run(ApiTestFixture& f, const QByteArray& body)
{
    f.server.on("POST", kChatSseManagerPath, FakeResponse::eventStream({ { 0, body } }));
    Recorder r;
    const std::shared_ptr<ChatSSEManager> manager = ChatSSEManager::create(record(r));
    // The task finishes before the reply has been worked through, so the loop below still has to
    // wait for the end.
    TaskTest::waitForTask(manager->startStreaming(QStringLiteral("{}"), {}, f.server.url(kChatSseManagerPath)));
    // The 5000 is real time, while the lambda moves virtual time. A timeout leaves a marker as the
    // last event instead of failing here, since the QtTest checks return without a value and this
    // function must return the recorder; the caller's comparison then shows the marker.
    if (!QTest::qWaitFor(
            [&] {
                // The virtual clock moves only when told to. Without this step the pause after the
                // first chunk of the rest would never pass, and the reply would not complete.
                f.clock.advance(ChatSSEManager::kChunkGapMs);
                return r.ended;
            },
            5000))
        r.events.append(QStringLiteral("<not ended>"));
    return r;
}

// Twenty-two words, enough to be spoken alone as the first chunk while the reply still streams.
const QString kLong
    = QStringLiteral("Sometimes the smallest steps, taken again and again over many quiet weeks, are the ones "
                     "that change everything for all of us.");
// Too short to be the first chunk alone: the manager waits for the next sentence and speaks both
// together.
const QString kTwelve = QStringLiteral("Twelve words make this sentence long enough to stand on its own.");

// A sentence of thirteen words; two of them never merge.
QString thirteen(int n)
{
    // Each sentence has exactly one full stop, which chunkGroups() counts to find out how many
    // sentences a chunk holds.
    return QStringLiteral("Sentence number %1 has exactly thirteen words in it for this little test.").arg(n);
}

// Numbers run from "from" upwards: thirteens(1, 4) gives sentences 1, 2, 3 and 4.
QStringList thirteens(int from, int count)
{
    QStringList sentences;
    for (int i = from; i < from + count; ++i)
        sentences.append(thirteen(i));
    return sentences;
}

// Each sentence a token, a space after each but the last.
QStringList tokensOf(const QStringList& sentences)
{
    QStringList tokens;
    // The trailing space separates the sentences once the tokens are joined. The last one goes
    // without, so the full text ends at its full stop.
    for (qsizetype i = 0; i < sentences.size(); ++i)
        tokens.append(sentences.at(i) + (i + 1 < sentences.size() ? QStringLiteral(" ") : QString()));
    return tokens;
}

} // namespace

// Qt Test runs a slot once for each row of the slot with the same name plus "_data", and QFETCH
// looks the columns up by name. The class has no fields, so what a test needs is set up inside it.
class TestChatSseManager : public QObject {
    Q_OBJECT

private slots:
    void everyPatternCompiles()
    {
        // A QRegularExpression with a faulty pattern raises no error when it is built; it just
        // matches nothing. Checking isValid() turns such a silent loss into a failure that names
        // the pattern.
        const QList<const QRegularExpression*> patterns = ChatSSEManager::regularExpressions();
        // Has to be changed together with the list when a pattern is added or removed.
        QCOMPARE(patterns.size(), 13);
        for (const QRegularExpression* pattern : patterns)
            QVERIFY2(pattern->isValid(), qPrintable(pattern->pattern() + ": " + pattern->errorString()));
    }

    // ---- Think tags ----

    void thinkTags()
    {
        QFETCH(QStringList, tokens);
        QFETCH(QString, full);
        QFETCH(QString, reply);
        QFETCH(QString, thinking);
        QFETCH(QStringList, updates);
        QFETCH(QStringList, thinkingUpdates);
        ApiTestFixture f;
        const Recorder r = run(f, stream(tokens));
        // One entry per token that is not blank, even when the token left the reply unchanged, as
        // a lone tag or a piece of thinking does.
        QCOMPARE(r.updates, updates);
        QCOMPARE(r.thinking, thinkingUpdates);
        QCOMPARE(r.events.last(), "complete:" + full + "|" + reply + "|" + thinking);
    }
    void thinkTags_data()
    {
        QTest::addColumn<QStringList>("tokens");
        QTest::addColumn<QString>("full");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("thinking");
        QTest::addColumn<QStringList>("updates");
        QTest::addColumn<QStringList>("thinkingUpdates");
        // The opening tag alone gives no thinking update, since there is no thinking text yet.
        // "pondering" gives the first one and the closing tag repeats it, hence two equal entries.
        QTest::newRow("five tokens") << QStringList { "Hello ", "<think>", "pondering", "</think>", "world" }
                                     << "Hello <think>pondering</think>world"
                                     << "Hello world"
                                     << "pondering"
                                     << QStringList { "Hello ", "Hello ", "Hello ", "Hello ", "Hello world" }
                                     << QStringList { "pondering", "pondering" };
        // The longer tag name works like the short one. The token is worked through to its end
        // before the reply is reported, so there is one update "ac" and none for "a".
        QTest::newRow("one token") << QStringList { "a<thinking>b</thinking>c" } << "a<thinking>b</thinking>c"
                                   << "ac"
                                   << "b" << QStringList { "ac" } << QStringList { "b" };
        // Removing a tag puts no space in its place: "Sure" and "Here" meet as "SureHere".
        QTest::newRow("tag with text around it")
            << QStringList { "Sure<think>weighing", " options</think>Here", " it is." }
            << "Sure<think>weighing options</think>Here it is."
            << "SureHere it is."
            << "weighing options" << QStringList { "Sure", "SureHere", "SureHere it is." }
            << QStringList { "weighing", "weighing options" };
        // A missing closing tag is no error. The reply completes with the thinking gathered so
        // far, and no closing tag is added to the full content.
        QTest::newRow("still open at the end")
            << QStringList { "Sure. ", "<think>still", " going" } << "Sure. <think>still going"
            << "Sure. "
            << "still going" << QStringList { "Sure. ", "Sure. ", "Sure. " } << QStringList { "still", "still going" };
        // The second token closes one block and opens another, so it reports thinking twice: "xy"
        // at the closing tag and "xyw" for the text after the new opening. Text from separate
        // blocks is joined with nothing in between.
        QTest::newRow("closing before opening in one token")
            << QStringList { "<think>x", "y</think>z<think>w", "</think>end" }
            << "<think>xy</think>z<think>w</think>end"
            << "zend"
            << "xyw" << QStringList { "", "z", "zend" } << QStringList { "x", "xy", "xyw", "xyw" };
        // A token of white space alone gives no update and is missing from the full content too,
        // whereas the leading space of " there" is kept.
        QTest::newRow("blank tokens are dropped") << QStringList { "Hello", "\n\n", "  ", " there" } << "Hello there"
                                                  << "Hello there"
                                                  << "" << QStringList { "Hello", "Hello there" } << QStringList();
    }

    // ---- Metadata ----

    // Metadata objects never reach the reply, the full content or speech; text beside one stays.
    void metadataIsDropped()
    {
        QFETCH(QStringList, tokens);
        QFETCH(QString, reply);
        ApiTestFixture f;
        const Recorder r = run(f, stream(tokens));
        // With no think tags, the full content and the reply are the same text, and the thinking
        // part after the last bar is empty.
        QCOMPARE(r.events.last(), "complete:" + reply + "|" + reply + "|");
        // Speech has its white space collapsed while the reply keeps it: "Hi there  friend" is
        // spoken as "Hi there friend". An empty reply gives no chunk at all, not an empty one.
        QCOMPARE(r.chunks, reply.trimmed().isEmpty() ? QStringList() : QStringList { reply.simplified() });
    }
    void metadataIsDropped_data()
    {
        QTest::addColumn<QStringList>("tokens");
        QTest::addColumn<QString>("reply");
        QTest::newRow("a metadata token")
            << QStringList { "Hi", R"({"sentiment":"calm","confidence":0.9})", " there" } << "Hi there";
        // One known key is enough to make an object metadata, so each stands here alone in its own
        // token.
        QTest::newRow("every key") << QStringList { "Hi", R"({"clinical_label":"none"})", R"({"risk_flag":false})",
            R"({"routing_mode":"fast"})", R"({"max_tokens":5})", R"({"confidence":1})", "!" }
                                   << "Hi!";
        // Only the object is cut out. The spaces on both sides of it stay, which leaves two in a
        // row.
        QTest::newRow("text beside metadata stays")
            << QStringList { "Hi ", R"(there {"risk_flag": false} friend)" } << "Hi there  friend";
        // The end of the object has to be found by matching braces outside strings: the brace in
        // "a } b" does not count, and the first closing brace belongs to the nested object.
        // Stopping at either would leak JSON into the reply.
        QTest::newRow("nested object and brace in a value")
            << QStringList { "Hi", "{\"routing_mode\":\"a } b\",\"nested\":{\"max_tokens\":5}} ok" } << "Hi ok";
        // A quoted key without braces around it gives no end to cut at, so the whole token is
        // dropped, "more" included.
        QTest::newRow("metadata outside an object goes whole")
            << QStringList { "Hi", R"("sentiment": 0.4, more)" } << "Hi";
        QTest::newRow("the word without quotes is text")
            << QStringList { "My sentiment ", "is calm" } << "My sentiment is calm";
        // The reply still completes, with all three texts empty.
        QTest::newRow("only metadata") << QStringList { R"({"sentiment":"calm"})" } << "";
    }

    // ---- Speech chunks ----

    void speechChunks()
    {
        QFETCH(QStringList, tokens);
        QFETCH(QStringList, chunks);
        QFETCH(int, streamedChunks);
        ApiTestFixture f;
        // The tokens are written without a done marker and the response is left open, so the state
        // in the middle of a reply can be checked.
        f.server.on("POST", kChatSseManagerPath, FakeResponse::manual([&](ResponseWriter* w) {
            for (const QString& token : tokens)
                w->write(tokenLine(token));
        }));
        Recorder r;
        const std::shared_ptr<ChatSSEManager> manager = ChatSSEManager::create(record(r));
        TaskTest::waitForTask(manager->startStreaming(QStringLiteral("{}"), {}, f.server.url(kChatSseManagerPath)));
        // Each token gives one update, since none in the table is blank, so equal counts mean that
        // the manager has handled them all.
        QVERIFY(QTest::qWaitFor([&] { return r.updates.size() == tokens.size(); }));
        // While the reply streams, only the first chunk is handed out.
        QCOMPARE(r.chunks.size(), streamedChunks);
        // The stream ends by its idle limit: the reply so far is complete.
        f.clock.advance(45'000);
        QVERIFY(QTest::qWaitFor([&] {
            f.clock.advance(ChatSSEManager::kChunkGapMs);
            return r.ended;
        }));
        QCOMPARE(r.chunks, chunks);
        // Running into the idle limit counts as a normal end, not as an error.
        QVERIFY(r.events.last().startsWith("complete:"));
    }
    void speechChunks_data()
    {
        QTest::addColumn<QStringList>("tokens");
        QTest::addColumn<QStringList>("chunks");
        QTest::addColumn<int>("streamedChunks");
        // The first chunk goes out during the stream. The two sentences after it wait for the end
        // and then follow in groups of 1 and up to 4, here 1 and 1.
        QTest::newRow("a long first sentence alone")
            << tokensOf({ kLong, thirteen(1), thirteen(2) }) << QStringList { kLong, thirteen(1), thirteen(2) } << 1;
        // Twelve words are held back until the next thirteen arrive; the 25 words then go out as
        // one chunk.
        QTest::newRow("a short first sentence waits for the second")
            << tokensOf({ kTwelve, thirteen(1), thirteen(2) })
            << QStringList { kTwelve + " " + thirteen(1), thirteen(2) } << 1;
        // Nothing is spoken while the reply streams, so the chunk at the end carries the whole
        // text, with the stars removed.
        QTest::newRow("one short sentence is spoken at the end")
            << QStringList { "I *really* hear ", "you." } << QStringList { "I really hear you." } << 0;
        // Speech may start inside a long first sentence; the rest of it still follows.
        QStringList words;
        // Makes the tokens "Word1 " to "word22 ", with a capital on the first only, so that they
        // read as one sentence.
        for (int i = 1; i <= 22; ++i)
            words.append(QStringLiteral("%1ord%2 ").arg(i == 1 ? "W" : "w").arg(i));
        words.last() = words.last().trimmed() + ". ";
        // Speech starts after twenty words although the sentence has not ended. The two words left
        // over are not spoken alone but join the following sentence.
        const QString firstTwenty = words.mid(0, 20).join(QString()).trimmed();
        QTest::newRow("word by word") << words + QStringList { thirteen(1) }
                                      << QStringList { firstTwenty, "word21 word22. " + thirteen(1) } << 1;
        // A short sentence that merges into the one before it once more text came is still spoken.
        QTest::newRow("a sentence merged after speech began")
            << QStringList { kTwelve + " ", thirteen(1) + " ", "Really. ", thirteen(2) }
            << QStringList { kTwelve + " " + thirteen(1), "Really. " + thirteen(2) } << 1;
        // A middle chunk too short to speak alone goes with the next one; a short last one is spoken.
        // (A sentence starting with "[" is no sentence start: the link follows the first chunk.)
        const QString link = QStringLiteral("[Okay](https://example.com/a/very/long/path).");
        // The group of one sentence would be just "Okay.", so it is carried into the group of four
        // that follows.
        QTest::newRow("a short middle chunk joins the next")
            << tokensOf(QStringList { kLong, link } + thirteens(1, 4))
            << QStringList { kLong, "Okay. " + thirteens(1, 4).join(" ") } << 1;
        QTest::newRow("a short last chunk is spoken")
            << tokensOf({ kLong, thirteen(1), QStringLiteral("Okay [see](https://example.com/a/b/c).") })
            << QStringList { kLong, thirteen(1), "Okay see." } << 1;
    }

    // The rest of the reply goes in chunks of 1, 4, 12 and then 36 sentences, 10 ms apart.
    void chunkGroups()
    {
        QFETCH(int, rest);
        QFETCH(QList<int>, groups);
        ApiTestFixture f;
        const Recorder r = run(f, stream(tokensOf(QStringList { kLong } + thirteens(1, rest))));
        // The extra one is the opening sentence, spoken while the reply streamed; "rest" does not
        // count it.
        QCOMPARE(r.chunks.size(), groups.size() + 1);
        QCOMPARE(r.chunks.first(), kLong);
        QList<int> sentences;
        for (qsizetype k = 1; k < r.chunks.size(); ++k)
            sentences.append(static_cast<int>(r.chunks.at(k).count(QLatin1Char('.'))));
        QCOMPARE(sentences, groups);
        // Joined again, the chunks must give the sentences back in order, so none is lost,
        // repeated or swapped at a group border.
        QCOMPARE(r.chunks.mid(1).join(" "), thirteens(1, rest).join(" "));
        // Starts at the second chunk of the rest. The first of them follows the end of the stream
        // at once, so its distance from the opening chunk is not a fixed pause.
        for (qsizetype k = 2; k < r.chunkTimes.size(); ++k)
            QCOMPARE(r.chunkTimes.at(k) - r.chunkTimes.at(k - 1), ChatSSEManager::kChunkGapMs);
        QVERIFY(r.events.last().startsWith("complete:"));
    }
    void chunkGroups_data()
    {
        QTest::addColumn<int>("rest");
        QTest::addColumn<QList<int>>("groups");
        QTest::newRow("1") << 1 << QList<int> { 1 };
        // The last group takes whatever is left: after 1 sentence, 3 of the possible 4 remain.
        QTest::newRow("4") << 4 << QList<int> { 1, 3 };
        QTest::newRow("12") << 12 << QList<int> { 1, 4, 7 };
        QTest::newRow("13") << 13 << QList<int> { 1, 4, 8 };
        // The first row to fill the group of 12: 1 + 4 + 12 = 17, which leaves 13 for a group that
        // could hold 36.
        QTest::newRow("30") << 30 << QList<int> { 1, 4, 12, 13 };
        // Fills the group of 36 as well: 1 + 4 + 12 + 36 = 53, so 7 remain.
        QTest::newRow("60") << 60 << QList<int> { 1, 4, 12, 36, 7 };
    }

    void markdownForSpeech()
    {
        QFETCH(QString, text);
        QFETCH(QString, spoken);
        QCOMPARE(ChatSSEManager::stripMarkdownForTTS(text), spoken);
    }
    void markdownForSpeech_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("bold italic") << "***Very*** important"
                                     << "Very important";
        QTest::newRow("bold and italic") << "**bold** and *italic*"
                                         << "bold and italic";
        QTest::newRow("underscores") << "___u___ __b__ _i_"
                                     << "u b i";
        QTest::newRow("inline code") << "Use `code` here"
                                     << "Use code here";
        QTest::newRow("link") << "See [the guide](https://x.y/z) now"
                              << "See the guide now";
        // One to six hashes with a space after them make a heading in Markdown; seven are plain
        // text and stay. Line breaks become spaces.
        QTest::newRow("headings") << "# Title\n## Sub\n####### seven"
                                  << "Title Sub ####### seven";
        QTest::newRow("bullets") << "- one\n+ two\n* three"
                                 << "one two three";
        // A number is a list marker only with a space after its full stop, so "3.5" at the start
        // of a line survives.
        QTest::newRow("numbers") << "1. First\n22. Second\n3.5 stays"
                                 << "First Second 3.5 stays";
        // The sign is removed at the start of a line only.
        QTest::newRow("quotes") << "> quoted\ntext >not"
                                << "quoted text >not";
        // The UTF-16 literal puts a no-break space between "and" and "lines"; it is treated like
        // the other white space.
        QTest::newRow("white space") << QString::fromUtf16(u"  many   spaces\n\tand\u00A0lines  ")
                                     << "many spaces and lines";
        QTest::newRow("a hash without a space") << "#hashtag"
                                                << "#hashtag";
        // Stars with spaces next to them are removed too, and the double spaces they leave are
        // collapsed.
        QTest::newRow("stars across words") << "a * b * c"
                                            << "a b c";
        // Text made of markers alone comes back unchanged instead of empty.
        QTest::newRow("nothing left") << "**"
                                      << "**";
    }

    // ---- Failures and the end of a reply ----

    void failures()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QStringList, events);
        ApiTestFixture f;
        Recorder r;
        // A refused status needs no waiting loop: the error must already be recorded when the task
        // of startStreaming() finishes.
        if (status == 200) {
            r = run(f, body);
        } else {
            // The "busy" in the body does not show up in the expected error, which names the
            // status alone.
            f.server.on("POST", kChatSseManagerPath, FakeResponse::json({ { "error", "busy" } }, status));
            const std::shared_ptr<ChatSSEManager> manager = ChatSSEManager::create(record(r));
            TaskTest::waitForTask(manager->startStreaming(QStringLiteral("{}"), {}, f.server.url(kChatSseManagerPath)));
        }
        // Comparing the whole list also proves that no completion follows an error and that
        // nothing is reported twice.
        QCOMPARE(r.events, events);
    }
    void failures_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("events");
        // The byte 0xFF cannot occur in valid UTF-8, so the rows that send it fail while the
        // stream is being decoded.
        const QString invalid = QStringLiteral("error:FormatException: Invalid UTF-8 in the event stream");
        // No chunk had gone out yet, so the text received so far is spoken before the error is
        // reported. Updates keep the Markdown that the chunk loses.
        QTest::newRow("error before speech: the reply so far is spoken")
            << stream({ "Sure, here is **something** ", "to think about" }, "data: \xFF\n\n") << 200
            << QStringList { "update:Sure, here is **something** ", "update:Sure, here is **something** to think about",
                   "chunk:Sure, here is something to think about", invalid };
        // Once speech has begun, an error drops the unspoken rest: "And more" reaches the updates
        // but no chunk.
        QTest::newRow("error after speech began")
            << stream(tokensOf({ kLong, "And more" }), "data: \xFF\n\n") << 200
            << QStringList { "update:" + kLong + " ", "chunk:" + kLong, "update:" + kLong + " And more", invalid };
        QTest::newRow("error without a reply") << stream({}, "data: \xFF\n\n") << 200 << QStringList { invalid };
        QTest::newRow("refused status") << QByteArray() << 503
                                        << QStringList { "error:Exception: Failed to connect: 503" };
        // This token ends the reply like the done marker. It is not part of the text, and the
        // token after it is ignored.
        QTest::newRow("Stream complete ends at once")
            << stream({ "Hi there. ", "Stream complete", "ignored" }) << 200
            << QStringList { "update:Hi there. ", "chunk:Hi there.", "complete:Hi there. |Hi there. |" };
        // A phase goes to its own callback with its keys in the order sent, and adds nothing to
        // the reply or the speech.
        QTest::newRow("phases pass untouched")
            << "event: phase\ndata: {\"type\":\"agent_phase\",\"phase\":\"search\",\"status\":\"running\"}\n\n"
                + stream({ "Ok." })
            << 200
            << QStringList { R"(phase:{"type":"agent_phase","phase":"search","status":"running"})", "update:Ok.",
                   "chunk:Ok.", "complete:Ok.|Ok.|" };
    }

    // Closing stops the reply, the speech chunks still waiting for their pause included.
    void nothingFollowsClose()
    {
        ApiTestFixture f;
        // The 30 sentences after the first go in groups of 1, 4, 12 and 13, so three chunks are
        // still waiting when the test closes the manager.
        f.server.on("POST", kChatSseManagerPath,
            FakeResponse::eventStream({ { 0, stream(tokensOf(QStringList { kLong } + thirteens(1, 30))) } }));
        Recorder r;
        const std::shared_ptr<ChatSSEManager> manager = ChatSSEManager::create(record(r));
        TaskTest::waitForTask(manager->startStreaming(QStringLiteral("{}"), {}, f.server.url(kChatSseManagerPath)));
        // The first chunk while streaming, the first of the rest at once when the stream ends.
        QVERIFY(QTest::qWaitFor([&] { return r.chunks.size() == 2; }));
        manager->close();
        // A hundred pauses of 10 ms, far more than the three waiting chunks would need.
        f.clock.advance(1000);
        QCOMPARE(r.chunks.size(), 2);
        // Closing is silent: it reports neither completion nor an error.
        QVERIFY(!r.ended);
    }

    // A new start drops the earlier stream and its state; the body and headers go out as given,
    // with a JSON content type.
    void restartDropsTheEarlierReply()
    {
        ApiTestFixture f;
        // Becomes null if the server deletes the writer once its connection is dropped, so the
        // late write further down cannot touch a dead object.
        QPointer<ResponseWriter> first;
        f.server.on("POST", "/first", FakeResponse::manual([&](ResponseWriter* w) {
            first = w;
            // The tag is left open on purpose. If the restart kept that state, "New." would be
            // taken for thinking.
            w->write(tokenLine("<think>old"));
        }));
        f.server.on("POST", "/second", FakeResponse::eventStream({ { 0, stream({ "New." }) } }));
        Recorder r;
        const std::shared_ptr<ChatSSEManager> manager = ChatSSEManager::create(record(r));
        TaskTest::waitForTask(manager->startStreaming(QStringLiteral("{}"), {}, f.server.url("/first")));
        QVERIFY(QTest::qWaitFor([&] { return r.thinking == QStringList { "old" }; }));
        QVERIFY(manager->insideThinking());

        TaskTest::waitForTask(manager->startStreaming(QStringLiteral(R"({"message":"again"})"),
            { { "content-type", "text/plain" }, { "X-Trace", "7" } }, f.server.url("/second")));
        QVERIFY(QTest::qWaitFor([&] { return r.ended; }));
        // If the old connection is still there, its late token and done marker must not reach the
        // new reply.
        if (first)
            first->write(tokenLine("late") + "data: [DONE]\n\n");
        f.clock.advance(1000);
        QCOMPARE(r.events.last(), QStringLiteral("complete:New.|New.|"));
        // Exactly one completion: the old stream's done marker must not end the new reply a second
        // time.
        QCOMPARE(r.events.count(QStringLiteral("complete:New.|New.|")), 1);
        QVERIFY(!manager->insideThinking());
        QCOMPARE(manager->thinkingBuffer(), QString());

        const RecordedRequest sent = f.server.requestsTo("/second").last();
        QCOMPARE(sent.body, QByteArray(R"({"message":"again"})"));
        // The caller passed "content-type" in lower case with another value. Header names ignore
        // case, so that value is replaced, while other headers such as X-Trace pass through.
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/json; charset=utf-8"));
        QCOMPARE(sent.header("X-Trace"), QByteArray("7"));
        QCOMPARE(sent.header("Accept"), QByteArray("text/event-stream"));
    }

    // ---- AgentPhaseEvent ----

    void agentPhaseEvent()
    {
        const Json json
            = WireJson::parse(QByteArray(R"({"type":"agent_phase","phase":"memory_lookup",)"
                                         R"("status":"running","title":"Remembering","description":"Looking back",)"
                                         R"("duration_ms":120,"metadata":{"hits":2}})"));
        const AgentPhaseEvent event = AgentPhaseEvent::fromJson(json);
        QVERIFY(event.isRunning());
        QCOMPARE(event.durationMs, std::optional<qint64>(120));
        // Comparing the written text checks key order and number form as well as the values.
        QCOMPARE(WireJson::dump(event.toJson()), WireJson::dump(json));
        QCOMPARE(event.toString(),
            "AgentPhaseEvent(type: agent_phase, phase: memory_lookup, status: running, title: Remembering)");

        // A null duration is accepted and the metadata is left out altogether; toJson() writes
        // both as null, so its output can have a key that the input lacked.
        const AgentPhaseEvent done = AgentPhaseEvent::fromJson(WireJson::parse(QByteArray(
            R"({"type":"t","phase":"p","status":"completed","title":"","description":"d","duration_ms":null})")));
        QVERIFY(!done.isRunning());
        QCOMPARE(WireJson::dump(done.toJson()),
            R"({"type":"t","phase":"p","status":"completed","title":"","description":"d","duration_ms":null,"metadata":null})");
    }

    void agentPhaseEventFailsOnWrongKinds()
    {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, AgentPhaseEvent::fromJson(WireJson::parse(json)));
    }
    void agentPhaseEventFailsOnWrongKinds_data()
    {
        QTest::addColumn<QByteArray>("json");
        // Left without braces so that each row can add its own keys. The description is missing,
        // which makes the first row fail for that reason alone.
        const QByteArray base = R"("type":"t","phase":"p","status":"s","title":"x")";
        QTest::newRow("no description") << "{" + base + "}";
        QTest::newRow("title number") << QByteArray(
            R"({"type":"t","phase":"p","status":"s","title":1,"description":"d"})");
        QTest::newRow("duration text") << "{" + base + R"(,"description":"d","duration_ms":"120"})";
        // The duration has to be a whole number; a fraction is refused, not rounded.
        QTest::newRow("duration double") << "{" + base + R"(,"description":"d","duration_ms":1.5})";
        QTest::newRow("metadata list") << "{" + base + R"(,"description":"d","metadata":[]})";
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_GUILESS_MAIN(TestChatSseManager)
#include "tst_chat_sse_manager.moc"
