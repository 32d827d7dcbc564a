#pragma once

#include "app/features/call/coach/coach_icons.h"
#include "app/features/call/coach/coach_tip.h"

#include <QWidget>

#include <functional>
#include <optional>

class CallTapTarget;

// The coach's card over a call: the latest tip with its kind and, for free users, how many tips
// are left today; once they are used up, the upgrade card (only while the paid plans are shown
// at all, else nothing: the flag is read whenever the inputs are set). The room decides where it
// sits and gives it its width; the card keeps a margin inside for its shadow.
class AIAssistantOverlay : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        std::optional<CoachTip> tip {};
        int tipsRemaining = -1;
        bool isListening = false;
        bool showUpgradePrompt = false;
        bool isPro = false;
        // The upgrade button; unset, it opens the subscription page over the room.
        std::function<void()> onUpgrade {};
    };

    struct Kind {
        QString label;
        CoachIcon icon;
    };
    // The label and icon of a tip's kind; an unknown kind is a plain tip.
    static Kind kindOf(const QString& type);

    explicit AIAssistantOverlay(Inputs inputs, QWidget* parent = nullptr);
    ~AIAssistantOverlay() override;

    void setInputs(Inputs inputs);
    const Inputs& inputs() const { return m_inputs; }

    enum class Face { card, upgrade, nothing };
    Face face() const;
    // What the card shows: the kind's label in capitals and the text.
    QString shownLabel() const;
    QString shownText() const;
    // "n left", or nothing when no pill is shown.
    std::optional<QString> pillText() const;
    QColor pillColour() const;
    QRectF upgradeButtonRect() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    static constexpr auto kListeningText = "Listening to your conversation...";
    static constexpr auto kIdleText = "Tap to start Talvio Coach";
    static constexpr auto kUpgradeTitle = "UNLOCK MORE TIPS";
    static constexpr auto kUpgradeText
        = "You've used your 4 free tips today. Upgrade to Pro for unlimited AI coaching!";
    static constexpr auto kUpgradeButton = "Upgrade to Pro";

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The card's content height at width, and the parts' boxes when painting.
    double contentHeight(double width) const;
    // The card's own width in a widget of width (without the shadow's margin).
    static double cardWidth(int width);
    void openPaywall();

    Inputs m_inputs;
    bool m_monetizationFullUi; // read with the inputs, as a rebuild would
    CallTapTarget* m_upgradeTap;
};
