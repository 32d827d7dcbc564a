/*
 * Holds one verse: a random built-in pick from construction on, replaced when the service delivers
 * a personalised one. setVerse() makes the replacement and emits changed(). Feedback and tap
 * tracking read the held verse, so they refer to the one in place at that moment.
 */
#include "app/features/connect/home/connect_verse.h"

#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/models/bible_verses.h"
#include "app/services/api/verse/verse_service.h"
#include "app/utils/exception_text.h"

#include <QDebug>
#include <QPointer>
#include <QVariantMap>

ConnectVerse::ConnectVerse(std::function<void(QString, qint64)> showSnackBar, QObject* parent)
    : QObject(parent)
    , m_showSnackBar(std::move(showSnackBar))
    , m_verse(BibleVerses::getRandomVerse())
{
}

QCoro::Task<> ConnectVerse::loadPersonalizedVerse()
{
    // The object may be deleted while the request is under way, so it is checked before any member
    // is touched.
    QPointer<ConnectVerse> self(this);
    try {
        const BibleVerse verse = co_await VerseService::instance().getTodaysVerse();
        if (!self || !verse.isPersonalized)
            co_return;
        setVerse(verse);
    } catch (...) {
        // A failure is only logged; the verse held so far stays and changed() is not emitted.
        qDebug().noquote() << "📖 ConnectHome: Personalized verse load failed: "
                + exceptionText(std::current_exception());
    }
}

void ConnectVerse::setVerse(const BibleVerse& verse)
{
    m_verse = verse;
    m_isVersePersonalized = verse.isPersonalized;
    // Emitted after both fields are set, so a slot reads a verse and a flag that belong together.
    emit changed();
}

void ConnectVerse::onVerseFeedback(const QString& feedbackType)
{
    if (!m_verse.verseId)
        return;
    // The outcome of the submission is not looked at, so the notice below thanks for the tap and
    // does not confirm delivery.
    VerseService::instance().submitFeedback(*m_verse.verseId, feedbackType);
    QVariantMap properties;
    properties.insert(QStringLiteral("verse_id"), *m_verse.verseId);
    properties.insert(QStringLiteral("feedback_type"), feedbackType);
    MixpanelAnalyticsService::instance().track(QStringLiteral("verse_feedback"), properties);
    // Any type other than "helpful" gets the neutral thanks.
    if (m_showSnackBar)
        m_showSnackBar(feedbackType == QLatin1String("helpful") ? QStringLiteral("Glad this resonated!")
                                                                : QStringLiteral("Thanks for the feedback"),
            kSnackBarMs);
}

void ConnectVerse::onWhyThisVerseTapped() const
{
    QVariantMap properties;
    properties.insert(QStringLiteral("verse_reference"), m_verse.reference);
    MixpanelAnalyticsService::instance().track(QStringLiteral("why_this_verse_tapped"), properties);
}

QString ConnectVerse::discussMessage(const BibleVerse& verse)
{
    // Without a reason the sentence reads "based on your recent conversations"; the closing
    // question is the same in both cases.
    return QStringLiteral("I just saw ") + verse.reference + QStringLiteral(" on my connect screen: \"") + verse.text
        + QStringLiteral("\" — The app chose this verse for me based on ")
        + verse.reason.value_or(QStringLiteral("your recent conversations"))
        + QStringLiteral(". Can you explain why this verse might be meaningful for me right now and how it connects "
                         "to what I've been talking about?");
}

QString ConnectVerse::quoted(const BibleVerse& verse)
{
    return QLatin1Char('"') + verse.text + QStringLiteral("\" — ") + verse.reference;
}
