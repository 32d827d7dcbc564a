/*
 * Turns a call's insights into titled cards. buildEnhancedInsightsCards() goes through the
 * sections in order, fills a CardBody with text, chips, tinted boxes or list rows for each, and
 * hands its widget to an InsightCard, which sets it below a header of emoji, title and optional
 * badge. Four cards are always made; the suggestion and reconnection cards depend on their data,
 * so the list holds four to six. The cards have no parent yet: the caller takes them over, for
 * example by adding them to a widget's layout.
 */
#include "app/features/results/insight_card.h"

#include "app/core/design/styled_text.h"
#include "app/core/design/wrap_layout.h"
#include "app/features/results/results_style.h"
#include "app/models/enhanced_conversation_insights.h"
#include "packages/design_system/foundation/decorated_box.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// A small rounded label: a tinted fill with text in the tint, or the card's fill.
QWidget* insightChip(const QString& text, const QColor& fill, const TextStyle& style)
{
    const ResultsStyle s = ResultsStyle::standard();
    BoxDecoration decoration;
    decoration.color = fill;
    decoration.borderRadius = BorderRadius::all(s.chipRadius);
    auto* label = new StyledText(text, style);
    label->setWordWrap(false);
    return new DecoratedBox(label, decoration, QMargins(10, 4, 10, 4));
}

QWidget* chipRow(const QStringList& texts, const QColor& fill, const TextStyle& style)
{
    // An empty list would give a row with nothing in it, so callers check the list before they ask
    // for one.
    auto* row = new QWidget;
    const ResultsStyle s = ResultsStyle::standard();
    auto* wrap = new WrapLayout(row, s.chipSpacing, s.chipSpacing);
    wrap->setContentsMargins(0, 0, 0, 0);
    for (const QString& text : texts)
        wrap->addWidget(insightChip(text, fill, style));
    return row;
}

// A tinted box around a line of text, with an optional lead (an emoji).
QWidget* tintedBox(const QString& lead, const QString& text, const QColor& tint, const TextStyle& style)
{
    auto* inner = new QWidget;
    auto* row = new QHBoxLayout(inner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    if (!lead.isEmpty()) {
        auto* emoji = new StyledText(lead, style.withColor(ResultsStyle::standard().textPrimary));
        emoji->setWordWrap(false);
        row->addWidget(emoji, 0, Qt::AlignTop);
    }
    row->addWidget(new StyledText(text, style), 1);
    BoxDecoration decoration;
    QColor fill = tint;
    // setAlphaF() replaces the alpha the tint came with; it does not multiply it.
    fill.setAlphaF(0.10);
    decoration.color = fill;
    decoration.borderRadius = BorderRadius::all(12);
    return new DecoratedBox(inner, decoration, QMargins(12, 10, 12, 10));
}

// One list row: its lead ("• ", "❓ ") and the text beside it.
QWidget* bulletRow(const QString& lead, const TextStyle& leadStyle, const QString& text, const TextStyle& style)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    // The 6 points at the bottom add to the column's spacing: in a CardBody with spacing 8,
    // consecutive rows stand 14 points apart.
    layout->setContentsMargins(0, 0, 0, 6);
    layout->setSpacing(0);
    auto* bullet = new StyledText(lead, leadStyle);
    bullet->setWordWrap(false);
    layout->addWidget(bullet, 0, Qt::AlignTop);
    layout->addWidget(new StyledText(text, style), 1);
    return row;
}

// Collects one card's content in a column. The widget has no parent and this class does not delete
// it, so a body must end in take() and be given to a card, which becomes its owner.
class CardBody {
public:
    CardBody()
        : m_widget(new QWidget)
        , m_column(new QVBoxLayout(m_widget))
    {
        m_column->setContentsMargins(0, 0, 0, 0);
        m_column->setSpacing(8);
    }
    void text(const QString& text, const TextStyle& style) { m_column->addWidget(new StyledText(text, style)); }
    void add(QWidget* widget) { m_column->addWidget(widget); }
    // Exactly this much room between what is above and what comes next: the column's own spacing
    // stands between two widgets, not beside a spacer.
    void gap(int points) { m_column->addSpacing(m_column->count() > 0 ? points - m_column->spacing() : points); }
    QWidget* take() { return m_widget; }

private:
    QWidget* m_widget;
    QVBoxLayout* m_column;
};

QColor insightAlpha(QColor color, double alpha)
{
    color.setAlphaF(alpha);
    return color;
}

} // namespace

InsightCard::InsightCard(QString emoji, QString title, QWidget* body, std::optional<QString> badgeText,
    std::optional<QColor> badgeColor, QWidget* parent)
    : GlassCard(new QWidget, QMargins(18, 18, 18, 18), {}, 20.0, parent)
    , m_emoji(std::move(emoji))
    , m_title(std::move(title))
    , m_badgeText(std::move(badgeText))
{
    const ResultsStyle s = ResultsStyle::standard();
    auto* column = new QVBoxLayout(child());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    // The parameters were moved into the members, so the members are read from here on.
    auto* emojiText = new StyledText(m_emoji, s.cardEmoji);
    emojiText->setWordWrap(false);
    header->addWidget(emojiText);
    header->addWidget(new StyledText(m_title, s.cardTitle), 1);
    if (m_badgeText) {
        // One colour serves both parts of the badge: faint as the fill, unchanged for the text. A
        // colour given without a badge text has no effect.
        const QColor colour = badgeColor.value_or(s.neutralBadge);
        header->addWidget(
            insightChip(*m_badgeText, insightAlpha(colour, s.badgeTintOpacity), s.badge.withColor(colour)), 0,
            Qt::AlignVCenter);
    }
    column->addLayout(header);
    // The body comes without a parent when a CardBody made it; from here the card owns it and
    // deletes it along with itself.
    body->setParent(child());
    column->addWidget(body);
}

QString connectionBadgeText(const QString& connectionLevel)
{
    // Any level other than these two, an empty one included, counts as light. The comparison is
    // case-sensitive.
    if (connectionLevel == QLatin1String("deep"))
        return QStringLiteral("Deep Connection");
    if (connectionLevel == QLatin1String("moderate"))
        return QStringLiteral("Good Connection");
    return QStringLiteral("Light Connection");
}

QList<InsightCard*> buildEnhancedInsightsCards(const EnhancedConversationInsights& insights)
{
    const ResultsStyle s = ResultsStyle::standard();
    QList<InsightCard*> cards;

    CardBody met;
    met.text(insights.whoYouMet.description, s.body);
    if (!insights.whoYouMet.whatMattersToThem.isEmpty()) {
        met.text(QStringLiteral("What matters to them:"), s.label);
        met.add(chipRow(insights.whoYouMet.whatMattersToThem, s.cardBg, s.chip));
    }
    cards << new InsightCard(QStringLiteral("🧑"), QStringLiteral("Who You Met"), met.take());

    const QString level = insights.howItWent.connectionLevel;
    // These are the same cases as in connectionBadgeText(), so a new level needs a change in both
    // places, or the badge's text and colour no longer match.
    const QColor levelColour = level == QLatin1String("deep") ? s.green
        : level == QLatin1String("moderate")                  ? s.blue
                                                              : s.amber;
    CardBody went;
    went.text(insights.howItWent.story, s.body);
    went.add(tintedBox(QStringLiteral("💭"), insights.howItWent.honestAssessment, s.brand, s.italic));
    cards << new InsightCard(
        QStringLiteral("📖"), QStringLiteral("How It Went"), went.take(), connectionBadgeText(level), levelColour);

    CardBody well;
    well.text(insights.whatYouDidWell.description, s.bodyMedium);
    // The check keeps an empty example from showing as a bare pair of quotes. The empty lead means
    // the box has no emoji.
    if (!insights.whatYouDidWell.specificExample.isEmpty())
        well.add(tintedBox(
            {}, QLatin1Char('"') + insights.whatYouDidWell.specificExample + QLatin1Char('"'), s.green, s.italic));
    cards << new InsightCard(QStringLiteral("✨"), QStringLiteral("What You Did Well"), well.take());

    CardBody discovery;
    discovery.text(insights.selfDiscovery.insight, s.body);
    if (!insights.selfDiscovery.topicsThatLitYouUp.isEmpty()) {
        discovery.text(QStringLiteral("Topics that lit you up:"), s.label);
        discovery.add(chipRow(insights.selfDiscovery.topicsThatLitYouUp, insightAlpha(s.amber, s.chipTintOpacity),
            s.chip.withColor(s.amberText)));
    }
    cards << new InsightCard(QStringLiteral("💡"), QStringLiteral("Something You Might Not Realize"), discovery.take());

    // The whole section is optional: without it the card is left out, and with it an empty reason
    // is skipped.
    if (insights.oneThingToTry) {
        CardBody tryIt;
        tryIt.text(insights.oneThingToTry->suggestion, s.body);
        if (!insights.oneThingToTry->whyThisMightHelp.isEmpty())
            tryIt.text(insights.oneThingToTry->whyThisMightHelp, s.secondary);
        cards << new InsightCard(QStringLiteral("🌱"), QStringLiteral("One Thing to Try"), tryIt.take());
    }

    const auto& again = insights.ifYouConnectAgain;
    // One filled list is enough for the card; each part is checked again below, so an empty one
    // leaves no stray label.
    if (!again.unexploredTopics.isEmpty() || !again.questionsToAsk.isEmpty()) {
        CardBody next;
        if (!again.unexploredTopics.isEmpty()) {
            next.text(QStringLiteral("Topics to explore:"), s.label);
            for (const QString& topic : again.unexploredTopics)
                next.add(bulletRow(QStringLiteral("• "), s.body.withColor(s.bulletIndigo), topic, s.body));
        }
        if (!again.questionsToAsk.isEmpty()) {
            // With topics above, gap(12) adds a spacer of 12 - 8 = 4, and the column's own 8 makes
            // up the rest. Without topics the column is empty, and the whole 12 stands above the
            // label.
            next.gap(12);
            next.text(QStringLiteral("Questions to ask:"), s.label);
            for (const QString& question : again.questionsToAsk)
                next.add(bulletRow(QStringLiteral("❓ "), s.body, question, s.body));
        }
        cards << new InsightCard(QStringLiteral("🔄"), QStringLiteral("If You Connect Again"), next.take());
    }
    return cards;
}
