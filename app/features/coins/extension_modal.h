#pragma once

#include "app/models/arcade_extension.h"
#include "app/models/subscription_tier.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class ClockTimer;
class FlagNotifier;
class QStackedLayout;
class ExtensionModalViews;

// The kind of call that opens the times-up sheet and its people.
struct ExtensionSheetRoom {
    bool isBibleStudy = false;
    // A party-against-party call.
    bool isTeamMode = false;
    bool isGroupRoom = false;
    // The people in the call, the user included.
    int participants = 2;
};

// What the room hands the sheet, besides the call's extension count and was-extended flag.
struct ExtensionModalOptions {
    SubscriptionTier userTier = SubscriptionTier::none;
    int timeoutSeconds = 70;
    // Every one-to-one option is free.
    bool isPrivateRoom = false;
    bool isBibleStudy = false;
    // Only reported to analytics.
    bool isGroupRoom = false;
    // Participants of the group, the user included.
    int groupSize = 2;
    // Members of the user's party in a party-against-party call.
    int myPartySize = 1;
    bool isTeamMode = false;
    // The room and bearer token of a group call; without both a group sheet asks nothing.
    std::optional<QString> roomId;
    std::optional<QString> token;
    std::function<void()> onGroupExtensionGranted;
    // A free extension (option, cover others); onExtendLegacy when it is absent.
    std::function<void(ArcadeExtension, bool)> onExtend;
    std::function<void()> onExtendLegacy;
    // An extension paid with coins (option, cover others).
    std::function<void(ArcadeExtension, bool)> onExtendWithCoins;
    std::function<void()> onShowPaywall;
    // The countdown or the group's wait ran out; also "End + Next Match" without onEndCall.
    std::function<void()> onTimeout;
    std::function<void()> onEndCall;
    // Set by the room when the partner paid for both, or only for themselves.
    QPointer<FlagNotifier> partnerExtendedNotifier;
    QPointer<FlagNotifier> partnerCommittedNotifier;
    std::function<void()> onPartnerExtended;

    // The countdown and the group's arguments for the times-up sheet of such a call: 120 s in a
    // study room, 90 s in team mode, 70 s otherwise; the group is everyone in the call, the user's
    // party half of it rounded up in team mode and all of it otherwise.
    void setRoom(const ExtensionSheetRoom& room);
};

// The "Keep Talking?" sheet over a call whose time is up: a countdown, the extensions the call
// allows with their coin price or "FREE", a switch to pay for the others too, and the way to the
// next match. It charges the wallet itself and hands the outcome back through exactly one of its
// callbacks after it has closed. In a group call the shares are pooled by the backend, which the
// sheet polls every 2 s until it grants or gives up. Every step after a wait first checks that
// the sheet is still shown; a closed sheet calls nothing.
class ExtensionModal : public QWidget {
    Q_OBJECT
public:
    enum class View { options, confirmation, needMoreCoins, success };

    // The per-second tick and the group poll.
    static constexpr qint64 kTickMs = 1000;
    static constexpr qint64 kGroupPollMs = 2000;
    // How long the success view stays before the sheet closes.
    static constexpr qint64 kSuccessMs = 800;
    // At this many seconds left or fewer the countdown turns red.
    static constexpr int kUrgentSeconds = 20;

    ExtensionModal(int extensionsSoFar, bool alreadyExtended, ExtensionModalOptions options, QWidget* parent = nullptr);
    ~ExtensionModal() override;

    // Shows the sheet over context's navigator; neither a tap outside nor a drag closes it.
    // Completes when it has closed.
    static QCoro::Task<> show(
        QWidget* context, int extensionsSoFar, bool alreadyExtended, ExtensionModalOptions options = {});

    const int extensionsSoFar;
    const bool alreadyExtended;
    const ExtensionModalOptions& options() const { return m_options; }

    // ---- state
    View view() const;
    std::optional<ArcadeExtension> selectedExtension() const { return m_selectedExtension; }
    bool coverOthers() const { return m_coverOthers; }
    bool balanceLoading() const { return m_balanceLoading; }
    int secondsRemaining() const { return m_secondsRemaining; }
    bool showingSuccess() const { return m_showingSuccess; }
    bool paying() const { return m_paying; }
    bool confirming() const { return m_confirming; }
    bool partnerCommitted() const { return m_partnerCommitted; }
    bool isCountingDown() const;
    bool isPollingGroup() const;
    int coveredCount() const { return m_coveredCount; }
    int requiredCount() const { return m_requiredCount; }
    int myPartyCovered() const { return m_myPartyCovered; }
    int myPartyRequired() const { return m_myPartyRequired; }
    int otherPartyCovered() const { return m_otherPartyCovered; }
    int otherPartyRequired() const { return m_otherPartyRequired; }
    bool groupGranted() const { return m_groupGranted; }
    bool committed() const { return m_committed; }
    bool showGroupProgress() const { return m_showGroupProgress; }
    // Whether the sheet is still up: neither closed by itself nor taken off its navigator.
    bool isShown() const;

    // ---- what the views show
    bool isGroupMode() const { return m_options.isBibleStudy || m_options.isTeamMode; }
    // The options of the call's mode, in the order shown.
    QList<ArcadeExtension> offeredExtensions() const;
    double coinCost(ArcadeExtension extension) const;
    bool isFree(ArcadeExtension extension) const;
    // The wallet's balance, paid and free.
    double coins() const;
    bool canAfford(ArcadeExtension extension) const { return coins() >= coinCost(extension); }
    // What the selected option costs beyond the balance.
    double shortfall() const;
    // Seconds left over the countdown's length, 0 to 1.
    double countdownFraction() const;
    bool isUrgent() const { return m_secondsRemaining <= kUrgentSeconds; }
    QString formattedTimeRemaining() const;
    QString title() const;
    // "Cover Group", "Cover Your Party" or "Cover Both".
    QString coverScopeLabel() const;
    // The switch's text: the scope label off, "Covering all" or "Covering both" on.
    QString coverSwitchText() const;
    // The confirmation's pill while covering.
    QString coveringText() const;
    bool showsSubscribe() const;
    // The confirmation's price of the selected option: "for 1 coin", "for 5 coins".
    QString priceText() const;
    // "You need 2 more coins for this extension."
    QString shortfallText() const;
    static QString label(ArcadeExtension extension);
    // A whole number without decimals, anything else with up to two: 5, 2.5, 0.25.
    static QString formatCoinCost(double cost);
    // "coin" with an "s" unless amount is exactly 1.
    static QString coinWord(double amount);

    // ---- what the user does
    void selectExtension(ArcadeExtension extension);
    void back();
    void toggleCover();
    void confirm();
    void endCall();
    void subscribe();

    ExtensionModalViews* views() const { return m_views; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    // Any of the state above changed.
    void stateChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The share of a group extension: what is charged and what is asked of the backend.
    struct GroupShare {
        double price = 0;
        QString extensionType;
        QString coverScope;
        QString productCode;
        bool operator==(const GroupShare&) const = default;
    };

    void startCountdown();
    void tick();
    void handleTimeout();
    QCoro::Task<> refreshCoinBalance();
    QCoro::Task<> handleCoinPayment();
    // Reports the option and cover chosen when the payment (or the free confirm) began.
    QCoro::Task<> showSuccessAndComplete(bool paidWithCoins, ArcadeExtension selected, bool coverOthers);
    void callExtendCallback(ArcadeExtension selected, bool coverOthers);
    bool isLocked() const;
    void onPartnerCommitted(bool value);
    void onPartnerExtended(bool value);
    void startGroupPolling();
    QCoro::Task<> pollGroupStatus();
    QCoro::Task<> handleGroupCoinPayment();
    GroupShare groupShare() const;
    // Ends a failed payment: the countdown goes on from the seconds left, the wallet says why.
    void paymentFailed();
    // Stops both timers and takes the sheet off its navigator.
    void closeSheet();
    void finishWithGrant();
    void changeState(const std::function<void()>& change);

    ExtensionModalOptions m_options;

    std::optional<ArcadeExtension> m_selectedExtension;
    bool m_coverOthers = false;
    bool m_balanceLoading = true;
    ClockTimer* m_countdownTimer = nullptr;
    int m_secondsRemaining = 0;
    bool m_showingSuccess = false;
    bool m_paying = false;
    bool m_confirming = false;
    bool m_partnerCommitted = false;
    ClockTimer* m_groupPollTimer = nullptr;
    int m_coveredCount = 0;
    int m_requiredCount = 0;
    int m_myPartyCovered = 0;
    int m_myPartyRequired = 0;
    int m_otherPartyCovered = 0;
    int m_otherPartyRequired = 0;
    bool m_groupGranted = false;
    bool m_committed = false;
    bool m_showGroupProgress = false;
    // The group share already charged, so that a second Confirm for it only asks again.
    std::optional<GroupShare> m_paidShare;
    bool m_closed = false;

    ExtensionModalViews* m_views = nullptr;
    class BackdropBlur* m_backdrop = nullptr;
};
