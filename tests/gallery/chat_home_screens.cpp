#include "tests/gallery/gallery_registry.h"

#include "tests/gallery/gallery_helpers.h"

#include "app/config/env_config.h"
#include "app/core/design/drawer_scaffold.h"
#include "app/core/navigation/navigator.h"
#include "app/core/session/user_session.h"
#include "app/features/chat/chat_attachment_picker.h"
#include "app/features/chat/chat_home_screen.h"
#include "app/features/chat/chat_home_state.h"
#include "app/features/chat/chat_home_style.h"
#include "app/features/chat/chat_info_sheet.h"
#include "app/features/chat/chat_message_actions_sheet.h"
#include "app/features/chat/chat_message_list_view.h"
#include "app/features/chat/report_pop_up.h"
#include "app/features/chat/response_pace_settings_screen.h"
#include "app/features/chat/response_pace_settings_state.h"
#include "app/features/navigation/side_navigation_screen.h"
#include "app/main/app_routes.h"
#include "app/platform/plugin_registry.h"
#include "app/utils/preferences.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/foundation/text_editing_controller.h"
#include "packages/design_system/tokens/app_colors.h"
#include "tests/support/fake_connectivity.h"
#include "tests/support/task_helpers.h"
#include "tests/support/virtual_clock.h"
#include "tools/fake-backend/chat_stream_area.h"
#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/fake_backend.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QVBoxLayout>

namespace {

constexpr auto kGallerySession = "gallery-session";

// The fake backend the chat pages of the gallery talk to, with the demo user signed in.
FakeBackend& chatGalleryBackend()
{
    static FakeBackend* backend = [] {
        PluginRegistry::instance().registerPlugin(std::make_unique<FakeConnectivity>());
        auto* b = new FakeBackend;
        b->listen();
        b->area<ChatStreamArea>().setTokenGapMs(0);
        EnvConfig::setApiBaseUrlOverride(b->baseUrl().toString());
        return b;
    }();
    return *backend;
}

QString signInGalleryUser()
{
    CognitoArea& pool = chatGalleryBackend().area<CognitoArea>();
    const QString email = QString::fromLatin1(CognitoArea::kDemoEmail);
    const QString userId = pool.accountState(email)->userId;
    UserSession::instance().saveUserId(userId);
    TaskTest::waitForTask(UserSession::instance().saveToken(pool.signInIdToken(email)));
    return userId;
}

// A chat page whose stored conversation holds exchanges; streamed replies are spoken aloud
// (progressive reveal on) when progressive is set.
ChatHomeScreen* chatWith(const QStringList& exchanges, bool progressive = false)
{
    const QString userId = signInGalleryUser();
    ChatStreamArea& chat = chatGalleryBackend().area<ChatStreamArea>();
    // Each page starts from its own conversation.
    static int generation = 0;
    const QString session = QString::fromLatin1(kGallerySession) + QString::number(++generation);
    chat.clearConversation(userId);
    for (const QString& message : exchanges)
        chat.addExchange(userId, session, message);
    Preferences::instance().setBool(QStringLiteral("chat_progressive_reveal_enabled"), progressive);
    // A first conversation has no session yet; a stored one is resumed by its id.
    auto* screen = new ChatHomeScreen(exchanges.isEmpty() ? QString() : session, QString());
    // Until the history shows and no reply is still on its way; a first conversation has none.
    if (exchanges.isEmpty())
        return screen;
    // A busy machine answers slowly.
    galleryPumpUntil(
        [screen] {
            const ChatHomeState& state = screen->state();
            return state.isHistoryReady() && !state.chatsMessages().isEmpty() && !state.isLoadingPlaceholder()
                && state.chatsMessages().last().status != QLatin1String(ChatHomeState::kProcessing);
        },
        10'000);
    return screen;
}

} // namespace

// The companion chat page as the shell opens it with a greeting handed in.
GALLERY_SCREEN("chat-home", QSize(420, 760), [] {
    return chatWith({ QStringLiteral("I finally talked to my sister about the move."),
        QStringLiteral("She was calmer than I expected, honestly.") });
});

// A new user's first look: the large logo that offers a starter question.
GALLERY_SCREEN("chat-home-greeting", QSize(420, 760), [] { return chatWith({}); });

// The side menu pulled out over a new user's empty chat page (a drag from the right edge).
GALLERY_SCREEN("chat-home-side-menu", QSize(420, 760), [] {
    ChatHomeScreen* screen = chatWith({});
    auto* navigator = new Navigator;
    AppRoutes::install(*navigator);
    navigator->push(screen);
    navigator->resize(420, 760);
    screen->scaffold()->openEndDrawer();
    auto* menu = qobject_cast<SideNavigationScreen*>(screen->scaffold()->endDrawer());
    int frames = 0;
    galleryPumpUntil([&frames, menu] { return ++frames > 40 && (!menu || !menu->isShowingLoading()); }, 5000);
    return navigator;
});

// A reply breaking off half way: its words so far and the retry button.
GALLERY_SCREEN("chat-home-failed", QSize(420, 760), [] {
    ChatHomeScreen* screen = chatWith({ QStringLiteral("Work was a lot today.") });
    ChatHomeState& state = screen->state();
    ChatStreamArea& area = chatGalleryBackend().area<ChatStreamArea>();
    const QString message = QStringLiteral("I keep replaying a meeting in my head.");
    area.cutNextReply(ChatStreamArea::Break::whenAsked);
    state.textController()->setText(message);
    state.sendCurrentMessage(QStringLiteral("send_button"));
    // Every word before the break on the page, then the break.
    galleryPumpUntil([&state, words = ChatStreamArea::cutReplyTo(message)] {
        return state.chatsMessages().last().responseText == words;
    });
    area.breakHeldReplies();
    galleryPumpUntil([&state] { return state.chatsMessages().last().status == QLatin1String(ChatHomeState::kFailed); });
    return screen;
});

// A long reply revealed a sentence at a time, half way through.
GALLERY_SCREEN("chat-home-revealing", QSize(420, 760), [] {
    return chatWith(
        { QStringLiteral("I slept badly again."), QStringLiteral("Can you help me wind down tonight?") }, true);
});

// The text bar with a question from the large logo.
GALLERY_SCREEN("chat-home-typing", QSize(420, 760), [] {
    ChatHomeScreen* screen = chatWith({ QStringLiteral("Morning! Coffee first, then the day.") });
    screen->state().toggleTextInputMode();
    screen->state().textController()->setText(ChatHomeScreen::randomQuestions().at(21));
    return screen;
});

// The long-press sheet of a stored companion reply.
GALLERY_SCREEN("chat-message-actions", QSize(420, 420), [] {
    ChatDisplayMessagesResponse reply;
    reply.messageText = QString();
    reply.responseText = QStringLiteral("That sounds like a lot to carry.");
    reply.assistantMessageId = QStringLiteral("a-1");
    reply.saved = true;
    auto* page = new QWidget;
    page->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->addStretch();
    column->addWidget(new ChatMessageActionsSheet(reply, page));
    return page;
});

// A chat sheet on the page's magenta body, along the bottom edge.
QWidget* onChatBody(QWidget* sheet)
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("chatSheetPage"));
    page->setStyleSheet(
        QStringLiteral("#chatSheetPage { background: %1; }").arg(cssColor(ChatHomeStyle::current().body)));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->addStretch();
    column->addWidget(sheet);
    return page;
}

// The companion's info sheet.
GALLERY_SCREEN("chat-info-sheet", QSize(420, 520), [] { return onChatBody(new ChatInfoSheet); });

// The photo sheet with both sources.
GALLERY_SCREEN(
    "chat-attachment-picker", QSize(420, 420), [] { return onChatBody(new ChatAttachmentPicker([] {}, [] {})); });

// The report form over the chat's dimmed barrier, a reason highlighted.
GALLERY_SCREEN("chat-report-popup", QSize(420, 760), [] {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("reportBarrierPage"));
    page->setStyleSheet(
        QStringLiteral("#reportBarrierPage { background: %1; }").arg(cssColor(argb(AppColors::reportBarrier))));
    auto* form = new ReportPopUp(QStringLiteral("a-1"), {}, {}, page);
    form->selectReason(3);
    auto* column = new QVBoxLayout(page);
    column->addStretch();
    column->addWidget(form, 0, Qt::AlignHCenter);
    column->addStretch();
    return page;
});

GALLERY_SCREEN("response-pace", QSize(420, 760), [] {
    signInGalleryUser();
    auto* screen = new ResponsePaceSettingsScreen;
    galleryPumpUntil(
        [screen] { return !screen->state().isSaving() && screen->levelName() == QStringLiteral("Balanced"); });
    return screen;
});
