#pragma once

#include "app/core/design/glass_card.h"

#include <QColor>
#include <QString>

#include <optional>

struct EnhancedConversationInsights;

// One titled card of the insights after a call: the emoji, the title in bold, an optional
// coloured badge at the right, and its body below.
class InsightCard : public GlassCard {
    Q_OBJECT
public:
    InsightCard(QString emoji, QString title, QWidget* body, std::optional<QString> badgeText = std::nullopt,
        std::optional<QColor> badgeColor = std::nullopt, QWidget* parent = nullptr);

    const QString& emoji() const { return m_emoji; }
    const QString& title() const { return m_title; }
    const std::optional<QString>& badgeText() const { return m_badgeText; }

private:
    QString m_emoji;
    QString m_title;
    std::optional<QString> m_badgeText;
};

// The cards for a call's insights, in their fixed order: who you met, how it went (with the
// connection badge), what you did well and what you might not realise always; the one thing to
// try when there is one; the reconnection ideas when there are topics or questions. Placed in a
// column, neighbours stand 12 points apart.
QList<InsightCard*> buildEnhancedInsightsCards(const EnhancedConversationInsights& insights);

// The badge of a connection level: "Deep Connection", "Good Connection" or "Light Connection".
QString connectionBadgeText(const QString& connectionLevel);
