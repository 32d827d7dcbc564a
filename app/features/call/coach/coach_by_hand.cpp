/*
 * Hosts the in-call coach on a bare page, with a close button, the coach's switch and its card
 * over a plain dark background. The page keeps its own copy of what the card shows, and the shared
 * coach changes that copy through the callbacks set in the constructor. Both the switch and the
 * callbacks end in refresh(), which passes the whole state to the card and places it again. The
 * coach outlives the page, so closing the page has to stop it.
 */
#include "app/features/call/coach/coach_by_hand.h"

#include "app/config/env_config.h"
#include "app/core/navigation/navigator.h"
#include "app/features/call/coach/ai_assistant_button.h"
#include "app/features/call/coach/ai_assistant_overlay.h"
#include "app/features/call/coach/coach_style.h"
#include "app/features/call/coach/talvio_coach_service.h"
#include "app/features/call/views/call_views_style.h"
#include "app/features/call/views/glass_circle.h"
#include "packages/core/clock/clock.h"
#include "packages/design_system/tokens/app_colors.h"

#include <QPainter>
#include <QPointer>
#include <QUrl>
#include <QUrlQuery>

namespace {

// A call page with nothing but the coach: the switch turns the panel on and off; on, the coach
// listens (or, with no free tips left, the upgrade card shows instead).
class CoachCallByHand final : public QWidget {
public:
    explicit CoachCallByHand(QString roomId)
        : m_roomId(std::move(roomId))
        , m_coach(TalvioCoachService::instance())
    {
        const CallViewsStyle& callStyle = CallViewsStyle::standard();
        m_close = new GlassCircle(
            { .diameter = double(callStyle.switchButtonSize),
                .borderColor = callStyle.glassBorder,
                .borderWidth = callStyle.glassBorderWidth,
                .icon = CallIcon::close,
                .iconSize = double(callStyle.switchIconSize) },
            [this] {
                if (Navigator* navigator = Navigator::of(this))
                    navigator->pop();
            },
            this);
        m_button = new AIAssistantButton(
            false, [this] { toggle(); }, this);
        m_card = new AIAssistantOverlay({}, this);
        m_card->hide();

        // The coach ties these to the page passed as owner and drops them silently once it is
        // destroyed, so capturing this is enough here.
        m_coach.setCallbacks(this,
            { .onTipReceived =
                    [this](const CoachTip& tip) {
                        m_tip = tip;
                        refresh();
                    },
                .onTipsRemainingChanged =
                    [this](int remaining) {
                        m_tipsRemaining = remaining;
                        // A free user who reaches 0 gets the upgrade card. The isPro() test
                        // matters because the coach reports 0 whenever the backend refuses a tip
                        // for the daily limit, without looking at the plan itself.
                        if (remaining == 0 && !m_coach.isPro())
                            m_showUpgradePrompt = true;
                        refresh();
                    },
                .onError = [](const QString& message) { qDebug().noquote() << "[CoachByHand]" << message; },
                .onListeningStateChanged =
                    [this](bool listening) {
                        m_isListening = listening;
                        refresh();
                    } });
        m_tipsRemaining = m_coach.tipsRemaining();
        loadUsage();
    }

    // The stop may finish after the page is gone. It runs on the shared coach and touches nothing
    // of the page except through the guarded callbacks.
    ~CoachCallByHand() override { m_coach.forceStop(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // A call without video.
        QPainter painter(this);
        painter.fillRect(rect(), argb(AppColors::nearBlack));
    }

    void resizeEvent(QResizeEvent*) override
    {
        const int inset = CoachStyle::standard().switchInset;
        m_close->move(inset, inset);
        // The switch has to be placed before the card, because placeCard() measures up from the
        // switch's top edge.
        m_button->placeBottomLeft();
        placeCard();
    }

private:
    QCoro::Task<> loadUsage()
    {
        // The page can be closed while the usage loads, so the pointer is checked before any
        // member is touched.
        QPointer<CoachCallByHand> self = this;
        co_await m_coach.initialize();
        if (!self)
            co_return;
        // initialize() reports a count only when loading succeeds. Reading it again here also
        // covers a missing session or a failed request, where the coach keeps the count it had.
        m_tipsRemaining = m_coach.tipsRemaining();
        refresh();
    }

    void toggle()
    {
        m_showAIAssistant = !m_showAIAssistant;
        if (m_showAIAssistant) {
            // With no tips left the coach is not started and the card is shown with the upgrade
            // prompt. Switching off then is harmless, as stopListening() returns at once when
            // nothing is running.
            if (m_coach.canRequestTip()) {
                m_coach.startListening(m_roomId);
                m_isListening = true;
            } else {
                m_showUpgradePrompt = true;
            }
        } else {
            m_coach.stopListening();
            m_isListening = false;
        }
        refresh();
    }

    // Pushes the whole state to the switch and the card. Placing comes last, so that the card's
    // height is asked for with the new inputs already set.
    void refresh()
    {
        m_button->setActive(m_showAIAssistant);
        m_card->setInputs({ .tip = m_tip,
            .tipsRemaining = m_tipsRemaining,
            .isListening = m_isListening,
            .showUpgradePrompt = m_showUpgradePrompt,
            .isPro = m_coach.isPro() });
        m_card->setVisible(m_showAIAssistant);
        placeCard();
    }

    void placeCard()
    {
        // The card's shadow margin reaches past the page's inset.
        const CoachStyle& style = CoachStyle::standard();
        // With a switch inset of 16 and a shadow margin of 12 the widget starts at 4, so the
        // visible card lines up with the switch at 16. A page 360 wide gives min(360 - 8, 340) =
        // 340.
        const int inset = style.switchInset - style.cardShadowMargin;
        const int cardWidth = std::min(width() - 2 * inset, style.cardMaxWidth);
        const int cardHeight = m_card->heightForWidth(cardWidth);
        m_card->setGeometry(inset, m_button->y() - inset - cardHeight, cardWidth, cardHeight);
        m_card->raise();
    }

    QString m_roomId;
    TalvioCoachService& m_coach;
    GlassCircle* m_close;
    AIAssistantButton* m_button;
    AIAssistantOverlay* m_card;
    bool m_showAIAssistant = false;
    std::optional<CoachTip> m_tip;
    int m_tipsRemaining = 0;
    bool m_isListening = false;
    bool m_showUpgradePrompt = false;
};

} // namespace

QWidget* CoachByHand::open(const QUrl& route)
{
    if (!EnvConfig::isDevelopment())
        return nullptr;
    const QString room = QUrlQuery(route).queryItemValue(QStringLiteral("room"), QUrl::FullyDecoded);
    // A missing or empty room gets an id made from the current milliseconds. The page has no
    // parent, so the caller must take it over.
    return new CoachCallByHand(room.isEmpty() ? QStringLiteral("dev_coach_%1").arg(Clock::instance().nowMs()) : room);
}
