/*
 * Decides what one message row displays by a chain of early returns in which the first match wins.
 * A user text comes before a reply, a reply under processing before either reveal, and the
 * sentence reveal before the progressive one. The agent phase check stands apart and only answers
 * yes or no.
 */
#include "app/features/chat/chat_message_renderer_widget.h"

#include "app/features/chat/progressive_text_reveal_manager.h"
#include "app/models/agent_phase_event.h"
#include "app/services/chat_text_rendering_service.h"

ChatMessageRendererWidget::Content ChatMessageRendererWidget::contentFor(
    const ChatDisplayMessagesResponse& message, int index, const MessageRevealContent& reveal)
{
    const QString user = message.messageText.value_or(QString());
    if (!user.isEmpty())
        return { View::userText, { user } };
    const QString reply = message.responseText.value_or(QString());
    if (reply.isEmpty())
        return {};
    const QString response
        = ChatTextRenderingService::instance().parseThinkingContent(reply).value(QStringLiteral("response"));
    if (response.isEmpty())
        return {};
    if (message.status == QLatin1String("processing"))
        return { View::working, { response } };
    // A negative length makes mid() return everything to the end, so a count of -1 would show the
    // whole reply; it is raised to 0 first.
    if (reveal.isRevealActive && !reveal.sentences.isEmpty())
        return { View::revealedSentences, reveal.sentences.mid(0, std::max(0, reveal.visibleCount)) };
    const ProgressiveTextRevealManager& progressive = ProgressiveTextRevealManager::instance();
    if (reveal.progressiveRevealEnabled && progressive.hasUsedProgressiveReveal(index)) {
        const QStringList* sentences = progressive.getSentences(index);
        const int visible = progressive.getVisibleSentenceCount(index);
        // The view stays progressive with no blocks. Falling through to plain would show the full
        // reply before its first sentence is revealed.
        if (!sentences || sentences->isEmpty() || visible <= 0)
            return { View::progressive, {} };
        return { View::progressive, sentences->mid(0, visible) };
    }
    if (reveal.streamingShown && reveal.showCursor)
        return { View::streamingCursor, { response + QString::fromUtf8(kCursor) } };
    return { View::plain, { response } };
}

bool AgentPhasesWidget::isShown(const QList<Json>& phases, bool streaming)
{
    if (phases.isEmpty() || !streaming)
        return false;
    for (const Json& raw : phases) {
        // The try sits inside the loop, so one malformed event does not stop the search for a
        // running phase after it.
        try {
            if (AgentPhaseEvent::fromJson(raw).isRunning())
                return true;
        } catch (const std::exception&) {
            // A phase event of another shape shows nothing.
        }
    }
    return false;
}
