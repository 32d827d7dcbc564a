#pragma once

#include "app/models/subscription_tier.h"

#include <QList>
#include <QPair>
#include <QWidget>

#include <functional>
#include <optional>

class CircularProgressIndicator;
class FilledButton;
class PaywallTierCard;
class QAbstractButton;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class RoundIconButton;
class StyledText;

// What the paywall shows.
struct PaywallState {
    SubscriptionTier selectedTier = SubscriptionTier::pro;
    SubscriptionTier currentTier = SubscriptionTier::none;
    std::optional<QString> expirationDate = std::nullopt;
    bool autoRenew = false;
    bool isLoading = true;
    bool isPurchasing = false;
    bool isOpeningPortal = false;
    bool awaitingCheckoutConfirmation = false;
    std::optional<QString> errorMessage = std::nullopt;
};

// The paywall page's widgets: while loading a lone spinner; without a plan the three tier cards
// and the subscribe (or "I've completed checkout") actions; with one the current plan, its
// details and "Manage Subscription". A dark layer with a spinner covers it while a checkout or
// the billing portal is being opened.
class PaywallView : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> onClose;
        std::function<void(SubscriptionTier)> onSelectTier;
        std::function<void()> onSubscribe;
        std::function<void()> onConfirmCheckout;
        std::function<void()> onBackToPlans;
        std::function<void()> onManage;
        std::function<void()> onTerms;
    };

    PaywallView(Actions actions, std::optional<QString> contextMessage, QWidget* parent = nullptr);

    void setState(const PaywallState& state);
    const PaywallState& state() const { return m_state; }

    // "Mar 5, 2025" from an ISO-8601 date-time, in its own zone; text that is not one as it is.
    static QString formatDate(const QString& text);
    // The monthly price as a number: 5.99, 19.99, 0.
    static double priceOf(SubscriptionTier tier);

    QString titleText() const;
    // The context line; empty when not shown.
    QString contextText() const;
    QString errorText() const;
    bool isShowingSpinner() const;
    bool isShowingOverlay() const;
    PaywallTierCard* tierCard(SubscriptionTier tier) const;
    FilledButton* subscribeButton() const { return m_subscribe; }
    FilledButton* confirmButton() const { return m_confirm; }
    QAbstractButton* backToPlansLink() const { return m_backToPlans; }
    QAbstractButton* manageButton() const { return m_manage; }
    RoundIconButton* closeButton() const { return m_close; }
    // The current plan's label and value rows.
    QList<QPair<QString, QString>> detailRows() const { return m_detailRows; }
    QString currentPriceText() const { return m_currentPrice; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildPlansContent();
    QWidget* buildPlansActions(const Actions& actions);
    QWidget* buildManageActions(const Actions& actions);
    void rebuildCurrentPlan();

    PaywallState m_state;
    std::optional<QString> m_contextMessage;
    QWidget* m_backdrop = nullptr;
    QWidget* m_page = nullptr;
    StyledText* m_title = nullptr;
    StyledText* m_context = nullptr;
    RoundIconButton* m_close = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_plansContent = nullptr;
    QWidget* m_currentContent = nullptr;
    QVBoxLayout* m_currentLayout = nullptr;
    QList<PaywallTierCard*> m_cards;
    QWidget* m_errorBox = nullptr;
    StyledText* m_error = nullptr;
    QWidget* m_plansActions = nullptr;
    QWidget* m_subscribeGroup = nullptr;
    QWidget* m_confirmGroup = nullptr;
    FilledButton* m_subscribe = nullptr;
    FilledButton* m_confirm = nullptr;
    QAbstractButton* m_backToPlans = nullptr;
    QWidget* m_manageActions = nullptr;
    QAbstractButton* m_manage = nullptr;
    CircularProgressIndicator* m_loading = nullptr;
    QWidget* m_overlay = nullptr;
    QList<QPair<QString, QString>> m_detailRows;
    QString m_currentPrice;
};
