/*
 * Registers gallery screens for the views laid over a running call: messages, icebreakers, photo
 * requests, reports and blocking. Most builders start from a gradient stage standing in for the
 * video, then either put widgets on it directly or push it on a Navigator with a sheet or dialog
 * above. The features behind the views are real objects whose hooks return fixed values and a null
 * messenger. Builders bring a feature to the wanted state through its own calls, mostly before the
 * view is made, and hang it on the stage or navigator so that it lives on after the builder
 * returns.
 */
#include "tests/gallery/gallery_registry.h"

#include "app/core/navigation/navigator.h"
#include "app/features/call/in_call/chat_feature.h"
#include "app/features/call/in_call/chat_history_sheet.h"
#include "app/features/call/in_call/conversation_history_sheet.h"
#include "app/features/call/in_call/icebreaker_card.h"
#include "app/features/call/in_call/icebreaker_feature.h"
#include "app/features/call/in_call/icebreaker_overlay.h"
#include "app/features/call/in_call/in_call_options_sheet.h"
#include "app/features/call/in_call/in_call_report_sheet.h"
#include "app/features/call/in_call/messages_overlay.h"
#include "app/features/call/in_call/photo_button.h"
#include "app/features/call/in_call/photo_feature.h"
#include "app/features/call/in_call/photo_overlay.h"
#include "app/features/call/in_call/report_block_feature.h"
#include "app/features/call/in_call/report_user_dialog.h"
#include "app/services/api/icebreaker/icebreaker_service.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"

#include <QGridLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The call's video under the in-call views: a dim gradient like a dark room.
class InCallGalleryStage : public QWidget {
public:
    // The layout installs itself on the widget, which then owns it. inCallColumn() depends on its
    // being a QVBoxLayout.
    InCallGalleryStage() { new QVBoxLayout(this); }

protected:
    // The gradient runs from the top left to the bottom right corner and is worked out from the
    // current size on each paint, so it follows a resize.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, width(), height());
        gradient.setColorAt(0, argb(AppColors::wine));
        gradient.setColorAt(1, argb(AppColors::nearBlack));
        painter.fillRect(rect(), gradient);
    }
};

// The cast is unchecked, so pass only a widget whose layout is a QVBoxLayout, such as
// InCallGalleryStage.
QVBoxLayout* inCallColumn(QWidget* stage)
{
    return static_cast<QVBoxLayout*>(stage->layout());
}

// A chat of a call 75 s in, without a messenger, owned by parent.
ChatFeature* inCallGalleryChat(QObject* parent, int records, bool typing)
{
    ChatFeature::Hooks hooks;
    hooks.getMessenger = [] { return std::shared_ptr<InCallMessenger>(); };
    // Mounted while the fixture is filled; afterwards no canned reply joins in.
    auto mounted = std::make_shared<bool>(true);
    // The lambda holds its own share of the flag, so the flag outlives this function and the write
    // just before the return still reaches the hook.
    hooks.isMounted = [mounted] { return *mounted; };
    hooks.getLocalName = [] { return QStringLiteral("You"); };
    hooks.getPartnerName = [] { return std::optional<QString>(QStringLiteral("Maya")); };
    hooks.getParticipants = [] { return QList<QVariantMap>(); };
    // 75'000 ms are 1 min 15 s. The hook below ignores its argument and returns "01:15", so the
    // two have to be changed together.
    hooks.getCallElapsed = [] { return std::chrono::milliseconds(75'000); };
    hooks.formatDuration = [](std::chrono::milliseconds) { return QStringLiteral("01:15"); };
    hooks.onChanged = [] {};
    auto* chat = new ChatFeature(std::move(hooks), parent);
    const QStringList texts { "Hey! Where are you calling from?", "Lisbon, it's sunny here for once",
        "No way, I was there in May. Did you try the custard tarts by the tram stop near the river?",
        "Every single morning, it's a problem" };
    // Even turns are the partner's, odd ones the local user's. The texts wrap around: with 5
    // records the last has i = 4, and 4 % 4 = 0 brings the first text back as a partner message.
    // With 0 records the chat stays empty.
    for (int i = 0; i < records; ++i) {
        if (i % 2 == 0) {
            chat->handleChatMessage(Json { { "text", texts.at(i % texts.size()) } });
        } else {
            // sendChatMessage() takes no text, so the input has to be set before it.
            chat->setInput(texts.at(i % texts.size()));
            chat->sendChatMessage();
        }
    }
    // Both sides type at once: the partner through an incoming message, the local user through the
    // unfinished "Ha".
    if (typing) {
        chat->handleTypingMessage(Json { { "isTyping", true } });
        chat->handleLocalTypingChanged(QStringLiteral("Ha"));
    }
    *mounted = false;
    return chat;
}

// Shows a chat with four messages above an empty one, both with typing going on. The two chats are
// children of the stage because the overlays are only handed a reference to them.
QWidget* inCallMessages()
{
    auto* stage = new InCallGalleryStage;
    QVBoxLayout* column = inCallColumn(stage);
    column->setContentsMargins(16, 24, 16, 24);
    column->setSpacing(24);
    ChatFeature* full = inCallGalleryChat(stage, 4, true);
    auto* overlay = new MessagesOverlay(*full, QStringLiteral("You"), [] {});
    overlay->setFixedSize(300, 200);
    column->addWidget(overlay);
    auto* empty = new MessagesOverlay(*inCallGalleryChat(stage, 0, true), QStringLiteral("You"), [] {});
    empty->setFixedSize(300, 200);
    column->addWidget(empty);
    // The stretch takes the spare height and keeps both overlays at the top.
    column->addStretch(1);
    return stage;
}

// The stage is pushed first so that the sheet opens above it, and the clear barrier leaves the
// gradient visible. The builder function receives the stage as an owner for whatever the sheet
// needs to keep alive; builders with nothing to own ignore it.
Navigator* inCallStageWithSheet(const std::function<QWidget*(QObject*)>& sheet)
{
    auto* navigator = new Navigator;
    auto* stage = new InCallGalleryStage;
    navigator->push(stage);
    navigator->pushPopup(sheet(stage),
        { .barrierColor = Qt::transparent,
            .barrierDismissible = true,
            .placement = PopupRouteOptions::Placement::bottomSheet });
    return navigator;
}

// Typing is tied to the record count, so 0 gives a sheet with neither messages nor a typing
// partner.
QWidget* inCallChatHistory(int records)
{
    return inCallStageWithSheet([records](QObject* owner) {
        return new ChatHistorySheet(*inCallGalleryChat(owner, records, records > 0), QStringLiteral("You"));
    });
}

QWidget* inCallConversation(bool full)
{
    // Stays empty unless full is set. The last line has an empty timestamp on purpose of variety:
    // the sheet gets lines both with and without a time.
    QList<QVariantMap> lines;
    if (full) {
        lines << QVariantMap { { "speaker", "You" }, { "text", "So what got you into climbing?" },
            { "timestamp", "00:42" } }
              << QVariantMap { { "speaker", "Maya" },
                     { "text", "A friend dragged me to a bouldering gym and I never left." }, { "timestamp", "00:47" } }
              << QVariantMap { { "speaker", "You" }, { "text", "That's how it always starts." }, { "timestamp", "" } };
    }
    return inCallStageWithSheet(
        [lines](QObject*) { return new ConversationHistorySheet(lines, QStringLiteral("You")); });
}

QWidget* inCallCards()
{
    auto* stage = new InCallGalleryStage;
    QVBoxLayout* column = inCallColumn(stage);
    auto* grid = new QGridLayout;
    grid->setSpacing(12);
    const QStringList categories { "Perception", "Connection", "Dreams", "Reflection", "Fun", "Deep", "Curiosity",
        "Vulnerability", "Values" };
    for (int i = 0; i < categories.size(); ++i) {
        auto* card = new IcebreakerCard(
            categories.at(i), QStringLiteral("What's something small that made you smile this week?"));
        card->setFixedSize(300, 200);
        // Fills a grid of three columns row by row: i = 5, "Deep", goes to row 1, column 2. Three
        // cards of 300 and two gaps of 12 make 924, which fits the screen's width of 960.
        grid->addWidget(card, i / 3, i % 3);
    }
    column->addLayout(grid);
    column->addStretch(1);
    return stage;
}

QWidget* inCallDeck()
{
    auto* stage = new InCallGalleryStage;
    QVBoxLayout* column = inCallColumn(stage);
    column->setContentsMargins(24, 120, 24, 24);
    // Static, so the service is still there for the feature after this function returns; all decks
    // built in one run share it.
    static IcebreakerService service;
    auto* feature = new IcebreakerFeature({ .getMessenger = [] { return std::shared_ptr<InCallMessenger>(); },
                                              .getCallStartTime = [] { return QDateTime::currentDateTime(); },
                                              .onChanged = [] {} },
        service, stage);
    const QStringList categories { "Fun", "Dreams", "Connection", "Deep", "Curiosity", "Reflection", "Perception" };
    QList<IcebreakerQuestion> questions;
    for (int i = 0; i < categories.size(); ++i) {
        questions << IcebreakerQuestion { QString::number(i), categories.at(i),
            QStringLiteral("If you could relive one day of the last year, which would it be?") };
    }
    // The questions go in before the cards are opened and turned, so that page 4 exists. Counting
    // from 0 it is "Curiosity", the fifth of seven, with pages on both sides.
    feature->setQuestions(questions);
    feature->toggleCards();
    feature->onPageChanged(4);
    auto* overlay = new IcebreakerOverlay(*feature);
    // The overlay is made after the feature has changed page and is moved by its own call, which
    // keeps the two on the same page.
    overlay->jumpTo(4);
    column->addWidget(overlay);
    column->addStretch(1);
    return stage;
}

QWidget* inCallPhotoButtons()
{
    auto* stage = new InCallGalleryStage;
    auto* row = new QWidget(stage);
    row->setGeometry(0, 0, 460, 200);
    // One button per combination, from the plain default to an incoming request. Fields left out
    // of a state keep their defaults.
    const QList<PhotoButton::State> states { {}, { .isRequestPending = true }, { .isApproved = true },
        { .isApproved = true, .isRequestPending = true }, { .isApproved = true, .isCountingDown = true },
        { .hasIncomingRequest = true } };
    int x = 24;
    for (const PhotoButton::State& state : states) {
        auto* button = new PhotoButton(
            state, [] {}, [] {}, [] {}, row);
        // The row has no layout, so buttons are placed by hand, 64 apart. The sixth lands at 24 +
        // 5 * 64 = 344, inside the row's 460.
        button->move(x, 120);
        x += 64;
    }
    // The prompt is placed against the last button once it is in place.
    auto* last = row->findChildren<PhotoButton*>().last();
    // Clearing the state first makes the next call a real change from no request to a request,
    // this time with the button at its final position.
    last->setState({});
    last->setState({ .hasIncomingRequest = true });
    return stage;
}

QWidget* inCallCountdown()
{
    auto* stage = new InCallGalleryStage;
    // Held at 3: the countdown of a feature whose room is not mounted does not tick on.
    auto* photo = new PhotoFeature(
        { .getMessenger = [] { return std::shared_ptr<InCallMessenger>(); }, .isMounted = [] { return false; } }, true,
        stage);
    photo->startPhotoCountdown();
    // The overlay is a plain child outside the stage's layout, so it needs its geometry set; 420
    // by 640 is the size this screen is registered with.
    auto* overlay = new PhotoOverlay(*photo, stage);
    overlay->setGeometry(0, 0, 420, 640);
    return stage;
}

QWidget* inCallOptions()
{
    return inCallStageWithSheet([](QObject*) { return new InCallOptionsSheet(QStringLiteral("Maya")); });
}

QWidget* inCallReportReasons()
{
    // The reasons come from the feature itself, so a change to its list shows here without
    // touching the gallery.
    return inCallStageWithSheet(
        [](QObject*) { return new InCallReportSheet(QStringLiteral("Maya"), ReportBlockFeature::reasons()); });
}

QWidget* inCallBlockConfirmation()
{
    auto* navigator = new Navigator;
    navigator->push(new InCallGalleryStage);
    // Here the feature opens the dialog itself, on the widget that getHost returns. The navigator
    // is both that host and the feature's parent, so the captured pointer stays valid for as long
    // as the feature exists.
    auto* feature = new ReportBlockFeature({ .getHost = [navigator] { return static_cast<QWidget*>(navigator); },
                                               .getPartnerName = [] { return std::optional<QString>("Maya"); } },
        navigator);
    feature->showBlockConfirmation(QStringLiteral("Maya"));
    return navigator;
}

QWidget* inCallReportDialog(bool withError)
{
    auto* navigator = new Navigator;
    navigator->push(new InCallGalleryStage);
    // The submit callback finishes at once and sends nothing.
    auto* dialog = new ReportUserDialog([](ReportType, QString) -> QCoro::Task<> { co_return; });
    // The form is submitted with a description but without a report type being picked here, before
    // the dialog goes on the navigator.
    if (withError) {
        dialog->setDescription(QStringLiteral("Kept asking for my number after I said no."));
        dialog->submitReport();
    }
    navigator->pushPopup(dialog, { .barrierDismissible = false });
    return navigator;
}

} // namespace

GALLERY_SCREEN("in-call-messages-overlay", QSize(420, 520), inCallMessages);
GALLERY_SCREEN("in-call-chat-history-empty", QSize(420, 860), [] { return inCallChatHistory(0); });
// Five records are one more than there are texts, so the first text appears twice.
GALLERY_SCREEN("in-call-chat-history-full", QSize(420, 860), [] { return inCallChatHistory(5); });
GALLERY_SCREEN("in-call-conversation-history-empty", QSize(420, 860), [] { return inCallConversation(false); });
GALLERY_SCREEN("in-call-conversation-history-full", QSize(420, 860), [] { return inCallConversation(true); });
GALLERY_SCREEN("in-call-icebreaker-cards", QSize(960, 680), inCallCards);
GALLERY_SCREEN("in-call-icebreaker-deck", QSize(420, 640), inCallDeck);
GALLERY_SCREEN("in-call-photo-buttons", QSize(460, 220), inCallPhotoButtons);
GALLERY_SCREEN("in-call-photo-countdown", QSize(420, 640), inCallCountdown);
GALLERY_SCREEN("in-call-options-sheet", QSize(420, 860), inCallOptions);
GALLERY_SCREEN("in-call-report-sheet", QSize(420, 860), inCallReportReasons);
GALLERY_SCREEN("in-call-block-confirmation", QSize(420, 860), inCallBlockConfirmation);
GALLERY_SCREEN("in-call-report-dialog", QSize(420, 860), [] { return inCallReportDialog(false); });
GALLERY_SCREEN("in-call-report-dialog-error", QSize(420, 860), [] { return inCallReportDialog(true); });
