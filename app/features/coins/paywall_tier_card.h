#pragma once

#include "app/models/subscription_tier.h"

#include <QAbstractButton>
#include <QStringList>

#include <functional>

class AnimationController;

// One plan on the paywall: the free level (not tappable, marked "CURRENT") or Basic or Pro with
// its selection circle, name, monthly price and benefit lines. The selected card is drawn full
// size with a stronger fill and a white border, the other slightly smaller; they trade looks over
// 200 ms.
class PaywallTierCard : public QAbstractButton {
    Q_OBJECT
public:
    PaywallTierCard(SubscriptionTier tier, std::function<void()> onTap, QWidget* parent = nullptr);

    SubscriptionTier tier() const { return m_tier; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    // "FREE", "BASIC", "PRO".
    QString nameText() const;
    QString priceText() const;
    QStringList lines() const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SubscriptionTier m_tier;
    bool m_selected = false;
    AnimationController* m_selection;
};
