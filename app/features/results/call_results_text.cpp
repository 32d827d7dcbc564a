/*
 * Works out the wording of the call results from the call's reason, length, partner name and
 * transcript. The functions keep no state and can be called in any order; those that name the
 * partner go through knownPartnerName and have a wording for when there is none.
 */
#include "app/features/results/call_results_text.h"

#include "app/models/video_transcript_data.h"
#include "app/utils/text_cut.h"

#include <QTime>

namespace CallResultsText {

namespace {

// Starts with its own space, so a caller can append it directly and an unknown name leaves no gap.
QString nameSuffix(const VideoSessionResult& result)
{
    const auto name = result.knownPartnerName();
    return name ? QStringLiteral(" with ") + *name : QString();
}

} // namespace

QString headline(const VideoSessionResult& result)
{
    switch (result.reason) {
    case SessionEndReason::error:
        return QStringLiteral("Something went wrong") + nameSuffix(result);
    case SessionEndReason::disconnected:
        return QStringLiteral("Connection lost") + nameSuffix(result);
    // The partner's name is left out on purpose of this line, unlike the two cases above.
    case SessionEndReason::safetyBan:
        return QStringLiteral("Session ended");
    // Completed, left early and extended calls are worded by length alone.
    default:
        break;
    }
    const qint64 s = result.wholeSeconds();
    // Each limit belongs to the next band: 59 s is a quick hello, 60 s a nice intro, 300 s a great
    // conversation and 900 s the last one. A call of 95 s with Maya reads "Nice intro with Maya!".
    const QString lead = s < 60 ? QStringLiteral("Quick hello")
        : s < 300               ? QStringLiteral("Nice intro")
        : s < 900               ? QStringLiteral("Great conversation")
                                : QStringLiteral("You really hit it off");
    return lead + nameSuffix(result) + QLatin1Char('!');
}

QString statusLabel(SessionEndReason reason)
{
    // Without a default case, compilers can warn when a new reason has no label. The empty string
    // after the switch covers values outside the enum.
    switch (reason) {
    case SessionEndReason::completed:
        return QStringLiteral("Completed");
    case SessionEndReason::leftEarly:
        return QStringLiteral("Ended Early");
    case SessionEndReason::extended:
        return QStringLiteral("Extended");
    case SessionEndReason::disconnected:
        return QStringLiteral("Lost Connection");
    case SessionEndReason::error:
        return QStringLiteral("Something Went Wrong");
    case SessionEndReason::safetyBan:
        return QStringLiteral("Ended");
    }
    return {};
}

QString avatarInitial(const VideoSessionResult& result)
{
    const auto name = result.knownPartnerName();
    return name ? TextCut::firstCharacter(*name).toUpper() : QStringLiteral("?");
}

QString addFriendLabel(const VideoSessionResult& result)
{
    return QStringLiteral("Add ") + result.knownPartnerName().value_or(QStringLiteral("them"))
        + QStringLiteral(" as Friend");
}

QString formatTime(const QTime& time)
{
    const int hour = time.hour();
    // Hour 0 gives 12 AM, 12 stays 12 PM and 13 gives 1 PM. Minutes are padded to two digits, so
    // 13:05 becomes "1:05 PM".
    const int shown = hour == 0 ? 12 : hour > 12 ? hour - 12 : hour;
    return QStringLiteral("%1:%2 %3")
        .arg(shown)
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

QString loadingLine(const QString& status)
{
    if (status == QLatin1String("transcribing"))
        return QStringLiteral("Transcribing conversation...");
    if (status == QLatin1String("analyzing"))
        return QStringLiteral("Generating your personalized insights...");
    // Takes in "pending" and any status not known here, so the card is never without a line.
    return QStringLiteral("Processing conversation...");
}

bool showsReadyHint(const QString& status)
{
    return status == QLatin1String("pending");
}

// Builds the message from an opening, an optional middle and a closing question. Each empty
// QString in the list becomes a blank line between paragraphs.
QString talvioContext(const VideoSessionResult& result, const std::optional<VideoTranscriptData>& transcript)
{
    QStringList lines;
    lines << QStringLiteral("I just finished a video conversation that lasted ") + result.durationFormatted()
            + QStringLiteral(" and I'd like to reflect on it with you.")
          << QString();
    // Insights take precedence, and the summary is used only when there are none. With neither,
    // the opening is followed directly by the question.
    if (transcript && transcript->insights) {
        const auto& insights = *transcript->insights;
        lines << QStringLiteral("About who I talked to:") << insights.whoYouMet.description << QString()
              << QStringLiteral("How it went:") << insights.howItWent.story << QString();
        if (!insights.selfDiscovery.insight.isEmpty())
            lines << QStringLiteral("Something I noticed about myself:") << insights.selfDiscovery.insight << QString();
    } else if (transcript && transcript->summary) {
        lines << QStringLiteral("Here's what we talked about:") << *transcript->summary << QString();
    }
    lines << QStringLiteral("Can you help me process this conversation and share any insights?");
    QString text;
    // Appended line by line because a join would leave the last line without its line feed.
    for (const QString& line : lines)
        text += line + QLatin1Char('\n');
    return text;
}

} // namespace CallResultsText
