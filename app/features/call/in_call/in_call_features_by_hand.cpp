/*
 * Builds a call screen for development builds that runs the chat, icebreaker, photo and report
 * features without a real call. Each feature gets its surroundings through hooks that lead back to
 * the room widget. A change in a feature calls refresh(), which copies the features' state into
 * the widgets and ends with place(), where the geometry and stacking are set. Only the photo
 * feature gets a messenger, a local one that answers its requests; chat and icebreakers get a null
 * one.
 */
#include "app/features/call/in_call/in_call_features_by_hand.h"

#include "app/config/env_config.h"
#include "app/core/navigation/navigator.h"
#include "app/features/call/in_call/chat_feature.h"
#include "app/features/call/in_call/chat_history_sheet.h"
#include "app/features/call/in_call/icebreaker_feature.h"
#include "app/features/call/in_call/icebreaker_overlay.h"
#include "app/features/call/in_call/in_call_parts.h"
#include "app/features/call/in_call/in_call_style.h"
#include "app/features/call/in_call/messages_overlay.h"
#include "app/features/call/in_call/photo_button.h"
#include "app/features/call/in_call/photo_feature.h"
#include "app/features/call/in_call/photo_overlay.h"
#include "app/features/call/in_call/report_block_feature.h"
#include "app/features/call/views/utility_button.h"
#include "app/services/api/icebreaker/icebreaker_service.h"
#include "app/services/call/in_call_messenger.h"
#include "packages/core/clock/clock.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/foundation/plain_label.h"
#include "packages/design_system/tokens/app_colors.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QUrl>
#include <QUrlQuery>

namespace {

// The partner's side of the photo consent, played locally: a request is approved 1.5 s later.
class ByHandPartner final : public InCallMessenger {
public:
    // Set by the room once the photo feature exists, because that feature reaches this messenger
    // through its own hook. It becomes null by itself when the feature is destroyed.
    QPointer<PhotoFeature> photo;

    // These sends report success and do nothing else.
    QCoro::Task<bool> sendChatMessage(QString) override { co_return true; }
    QCoro::Task<bool> sendTypingIndicator(bool) override { co_return true; }
    QCoro::Task<bool> sendIcebreakerState(bool, int) override { co_return true; }
    QCoro::Task<bool> sendPhotoRequest() override
    {
        // The reply is only scheduled, so the send completes first and the answer arrives later,
        // as it would from a remote partner. The callback holds its own guarded pointer instead of
        // this object, and checks it before use.
        Clock::instance().schedule(1500, photo, [target = photo] {
            if (target)
                target->handlePhotoResponse(Json { { "approved", true } });
        });
        co_return true;
    }
    QCoro::Task<bool> sendPhotoResponse(bool) override { co_return true; }
    QCoro::Task<bool> sendPhotoCountdown() override { co_return true; }
};

// The stand-in for the partner's video: what a photo captures.
class ByHandVideo final : public QWidget {
public:
    explicit ByHandVideo(QString name, QWidget* parent)
        : QWidget(parent)
        , m_name(std::move(name))
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Runs from the top left to the bottom right corner and is rebuilt on each paint, so it
        // follows the widget's size.
        QLinearGradient gradient(0, 0, width(), height());
        gradient.setColorAt(0, argb(AppColors::wine));
        gradient.setColorAt(1, argb(AppColors::nearBlack));
        painter.fillRect(rect(), gradient);
        painter.setPen(argb(AppColors::white60));
        QFont font = painter.font();
        font.setPixelSize(28);
        painter.setFont(font);
        painter.drawText(rect(), Qt::AlignCenter, m_name);
    }

private:
    QString m_name;
};

// Hosts the features and their widgets. They are children of the room, and their hooks capture it
// as a raw pointer, so the hooks depend on the room's lifetime. Features are created before the
// overlays, which take references to them.
class ByHandRoom final : public QWidget {
public:
    ByHandRoom(QString partnerId, QString partnerName, QString roomId)
        : m_partnerId(std::move(partnerId))
        , m_partnerName(std::move(partnerName))
        , m_roomId(std::move(roomId))
        , m_partner(std::make_shared<ByHandPartner>())
    {
        setObjectName(QStringLiteral("inCallByHand"));
        // Created before the other child widgets, which puts it at the bottom of the stack;
        // place() never raises it.
        m_video = new ByHandVideo(m_partnerName, this);
        auto mounted = [] { return true; };
        auto rebuild = [this] { refresh(); };
        auto noticeHook = [this](const InCallNotice& notice) { showNotice(notice); };

        // The hooks are called later rather than read now, so getCallElapsed sees the m_started
        // that is set at the end of this constructor.
        m_chat = new ChatFeature(
            { .getMessenger = [] { return std::shared_ptr<InCallMessenger>(); },
                .isMounted = mounted,
                .getLocalName = [] { return QStringLiteral("You"); },
                .getPartnerName = [this] { return std::optional<QString>(m_partnerName); },
                .getParticipants = [] { return QList<QVariantMap>(); },
                .getCallElapsed = [this] { return std::chrono::milliseconds(Clock::instance().nowMs() - m_started); },
                .formatDuration =
                    [](std::chrono::milliseconds elapsed) {
                        // Whole seconds, with the rest cut off: 75,900 ms gives "01:15". Minutes
                        // are not split into hours, so one hour reads "60:00".
                        const qint64 s = elapsed.count() / 1000;
                        return QStringLiteral("%1:%2")
                            .arg(s / 60, 2, 10, QLatin1Char('0'))
                            .arg(s % 60, 2, 10, QLatin1Char('0'));
                    },
                .onChanged = rebuild },
            this);
        // Without a messenger the deck works locally, so the toggles and page changes here stay on
        // this screen.
        m_icebreakers = new IcebreakerFeature(
            { .getMessenger = [] { return std::shared_ptr<InCallMessenger>(); },
                .getCallStartTime = [this] { return QDateTime::fromMSecsSinceEpoch(m_started); },
                .onChanged = rebuild },
            IcebreakerService::instance(), this);
        m_icebreakers->loadQuestions();
        // The messenger hook hands out the same partner object each time, so the request and its
        // scheduled answer concern one object. The capture boundary is the video widget alone, not
        // the room with its buttons.
        m_photo = new PhotoFeature({ .getMessenger = [this] { return std::shared_ptr<InCallMessenger>(m_partner); },
                                       .getRoomId = [this] { return std::optional<QString>(m_roomId); },
                                       .getPartnerUserId = [this] { return std::optional<QString>(m_partnerId); },
                                       .getCaptureBoundary = [this] { return static_cast<QWidget*>(m_video); },
                                       .isMounted = mounted,
                                       .onStateChanged = rebuild,
                                       .showNotice = noticeHook },
            true, this);
        // Closes the loop between the two: the feature sends to the partner, and the partner
        // answers the feature.
        m_partner->photo = m_photo;
        m_safety
            = new ReportBlockFeature({ .getPartnerUserId = [this] { return std::optional<QString>(m_partnerId); },
                                         .getSessionToken = [] { return std::optional<QString>(); },
                                         .getRoomId = [this] { return std::optional<QString>(m_roomId); },
                                         .onEndCall =
                                             [this] {
                                                 // Ending the call means leaving this route; without
                                                 // a navigator above the room nothing happens.
                                                 if (Navigator* navigator = Navigator::of(this))
                                                     navigator->pop();
                                             },
                                         .getHost = [this] { return static_cast<QWidget*>(this); },
                                         .getParticipants = [] { return QList<QVariantMap>(); },
                                         .getPartnerName = [this] { return std::optional<QString>(m_partnerName); },
                                         .onStateChanged = rebuild,
                                         .showNotice = noticeHook,
                                         .hideNotice = [this] { m_notice->hide(); } },
                this);

        m_photoOverlay = new PhotoOverlay(*m_photo, this);
        m_messages = new MessagesOverlay(
            *m_chat, QStringLiteral("You"), [this] { openHistory(); }, this);
        m_deck = new IcebreakerOverlay(*m_icebreakers, this);
        m_chatButton = new UtilityButton(
            CallIcon::chat_bubble_outline, false,
            [this] {
                // The chat's fields are written directly, so refresh() is called by hand. Showing
                // the messages counts as reading them and clears the badge; hiding them leaves the
                // count alone.
                m_chat->showMessages = !m_chat->showMessages;
                if (m_chat->showMessages)
                    m_chat->unreadCount = 0;
                refresh();
            },
            { .onLongPress =
                    [this] {
                        m_chat->unreadCount = 0;
                        openHistory();
                    } },
            this);
        m_deckButton = new UtilityButton(
            CallIcon::casino_outlined, false,
            [this] {
                // The deck opens at question 0 while the pager may still stand where it was last
                // left, so it is brought in line at once. When the toggle closes the deck, no jump
                // is needed.
                if (m_icebreakers->toggleCards() && m_icebreakers->isVisible())
                    m_deck->jumpTo(m_icebreakers->currentIndex());
            },
            {}, this);
        m_photoButton = new PhotoButton(
            {}, [this] { m_photo->onPhotoButtonTap(); }, [this] { m_photo->approvePhotoRequest(); },
            [this] { m_photo->denyPhotoRequest(); }, this);
        m_optionsButton = new UtilityButton(
            CallIcon::more_horiz, false, [this] { m_safety->showUtilityModal(); }, {}, this);
        m_notice = plainLabel(this);
        m_notice->setAlignment(Qt::AlignCenter);
        m_notice->hide();
        // The call clock starts once everything is built, and the first refresh() comes last
        // because it touches every feature and nearly every widget.
        m_started = Clock::instance().nowMs();
        refresh();
    }

protected:
    // Children are positioned by hand without a layout, so each resize has to place them again.
    void resizeEvent(QResizeEvent*) override { place(); }

private:
    void openHistory()
    {
        // Checked before the sheet is created, so no sheet is made that has nowhere to be shown.
        Navigator* navigator = Navigator::of(this);
        if (!navigator)
            return;
        auto* sheet = new ChatHistorySheet(*m_chat, QStringLiteral("You"), [this] { refresh(); });
        // The navigator is the context object, so the connection also ends if the navigator is
        // destroyed.
        connect(sheet, &InCallSheet::closeRequested, navigator, [navigator] { navigator->pop(); });
        navigator->pushPopup(sheet,
            { .barrierColor = Qt::transparent,
                .barrierDismissible = true,
                .placement = PopupRouteOptions::Placement::bottomSheet });
    }

    void showNotice(const InCallNotice& notice)
    {
        InCallParts::styleNotice(m_notice, notice);
        m_notice->show();
        m_notice->raise();
        // Centring uses the label's width, so it has to follow the styling above.
        place();
        // Each notice takes a new number and its timer hides the label only if that number is
        // still the latest. If notice 2 replaces notice 1 before its time is up, the timer of
        // notice 1 finds 2 and leaves the label visible.
        const quint64 shown = ++m_noticeSerial;
        Clock::instance().schedule(notice.durationMs, this, [this, shown] {
            if (shown == m_noticeSerial)
                m_notice->hide();
        });
    }

    // Brings the widgets in line with the features. It reads state and does not change it, so it
    // can run after any change; new feature state that should be visible has to be copied here.
    void refresh()
    {
        m_messages->setVisible(m_chat->showMessages);
        m_chatButton->setActive(m_chat->showMessages || m_chat->isChatOpen);
        m_chatButton->setBadgeCount(m_chat->unreadCount);
        m_deck->setVisible(m_icebreakers->isVisible());
        m_deckButton->setActive(m_icebreakers->isVisible());
        m_photoButton->setState({ .isApproved = m_photo->photosApproved(),
            .isRequestPending = m_photo->isRequestPending(),
            .hasIncomingRequest = m_photo->hasIncomingRequest(),
            .isCountingDown = m_photo->isCountingDown() });
        m_optionsButton->setActive(m_safety->isUtilityModalOpen());
        m_photoOverlay->refresh();
        // Needed on each change, not only on resize, because dragging the deck arrives as a change
        // of the feature's offset.
        place();
    }

    void place()
    {
        m_video->setGeometry(rect());
        m_photoOverlay->setGeometry(rect());
        const int buttonY = height() - m_chatButton->height() - 24;
        // Centres four buttons with three gaps of 12, taking the chat button's width for all. At
        // width 400 and buttons 56 wide, the row starts at (400 - 224 - 36) / 2 = 70 and ends at
        // 330.
        int x = (width() - 4 * m_chatButton->width() - 3 * 12) / 2;
        for (QWidget* button : { static_cast<QWidget*>(m_chatButton), static_cast<QWidget*>(m_deckButton),
                 static_cast<QWidget*>(m_photoButton), static_cast<QWidget*>(m_optionsButton) }) {
            button->move(x, buttonY);
            button->raise();
            x += button->width() + 12;
        }
        // A panel 200 high that ends 16 above the buttons. Its width is capped at 320 and keeps 16
        // free on both sides of a narrow window: a width of 340 gives 308.
        m_messages->setGeometry(16, buttonY - 16 - 200, std::min(320, width() - 32), 200);
        const QPointF drag = m_icebreakers->dragOffset();
        // The drag offset is added to a resting place of (24, 120), so an offset of (10, -20) puts
        // the deck at (34, 100).
        m_deck->setGeometry(24 + qRound(drag.x()), 120 + qRound(drag.y()), width() - 48, m_deck->sizeHint().height());
        m_notice->move((width() - m_notice->width()) / 2, 24);
        // The order of the raises matters: the photo overlay goes above the buttons raised in the
        // loop, and the notice above the photo overlay.
        m_photoOverlay->raise();
        m_notice->raise();
    }

    QString m_partnerId;
    QString m_partnerName;
    QString m_roomId;
    // Milliseconds since the epoch, taken from the shared clock; both the elapsed time and the
    // icebreakers' start time derive from it.
    qint64 m_started = 0;
    quint64 m_noticeSerial = 0;
    std::shared_ptr<ByHandPartner> m_partner;
    ByHandVideo* m_video;
    ChatFeature* m_chat;
    IcebreakerFeature* m_icebreakers;
    PhotoFeature* m_photo;
    ReportBlockFeature* m_safety;
    PhotoOverlay* m_photoOverlay;
    MessagesOverlay* m_messages;
    IcebreakerOverlay* m_deck;
    UtilityButton* m_chatButton;
    UtilityButton* m_deckButton;
    PhotoButton* m_photoButton;
    UtilityButton* m_optionsButton;
    QLabel* m_notice;
};

} // namespace

// The room is created without a parent, so the caller has to take ownership of it or give it one.
QWidget* InCallFeaturesByHand::open(const QUrl& route)
{
    if (!EnvConfig::isDevelopment())
        return nullptr;
    const QUrlQuery query(route);
    // A parameter that is absent or empty takes its fallback, and percent escapes are decoded:
    // "?name=Guest%20One&room=" gives the name "Guest One" and the default room.
    auto value = [&query](const char* name, const char* fallback) {
        const QString given = query.queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded);
        return given.isEmpty() ? QString::fromLatin1(fallback) : given;
    };
    return new ByHandRoom(value("partner", "user_maya"), value("name", "Maya"), value("room", "by-hand-room"));
}
