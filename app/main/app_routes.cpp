#include "app/main/app_routes.h"

#include "app/activities/enhanced_splash_screen.h"
#include "app/config/env_config.h"
#include "app/core/navigation/app_navigator.h"
#include "app/features/account/modern_language_picker_screen.h"
#include "app/features/account/username_change_screen.h"
#include "app/features/auth/terms_and_privacy.h"
#include "app/features/auth/unified_auth_screen.h"
#include "app/features/call/coach/coach_by_hand.h"
#include "app/features/call/in_call/in_call_features_by_hand.h"
#include "app/features/call/native_room/video_room_screen_v2.h"
#include "app/features/coins/payment_result_screen.h"
#include "app/features/connect/home/connect_home_routes.h"
#include "app/features/connect/matchmaking_by_hand.h"
#include "app/features/connect/matchmaking_waiting_screen.h"
#include "app/features/connect/party_join_by_code_screen.h"
#include "app/features/connect/party_lobby_by_hand.h"
#include "app/features/history/match_history_screen.h"
#include "app/features/insights/memory_graph_screen.h"
#include "app/features/insights/session_graph_screen.h"
#include "app/features/intake/intake_wizard.h"
#include "app/features/navigation/side_navigation_screen.h"
#include "app/features/profile/profile_edit_screen.h"
#include "app/features/results/call_results_by_hand.h"
#include "app/features/settings/settings_screen.h"
#include "app/features/settings/support_and_feedback_screen.h"
#include "app/features/shell/chat_home_wrapper.h"
#include "app/features/shell/shell_routes.h"
#include "app/features/social/conversation_by_hand.h"
#include "app/features/social/inbox/party_invites_screen.h"
#include "app/services/connect/matchmaking_requeue.h"
#include "app/utils/url_path_segments.h"
#include "packages/chat/presentation/screens/chat_screen.h"

#include <QUrl>
#include <QUrlQuery>

namespace {

std::optional<QString> queryParameter(const QUrlQuery& query, const QString& key)
{
    if (!query.hasQueryItem(key))
        return std::nullopt;
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

// A route whose screen takes no arguments.
template <class Screen> Navigator::RouteFactory plain()
{
    return [](const RouteSettings&) -> QWidget* { return new Screen; };
}

} // namespace

namespace AppRoutes {

QHash<QString, Navigator::RouteFactory> named()
{
    return {
        { QStringLiteral("/"), plain<EnhancedSplashScreen>() },
        { QStringLiteral("/chat"), plain<ChatScreen>() },
        { QString::fromLatin1(AppNavigator::kTermsAndPrivacyRoute),
            [](const RouteSettings&) -> QWidget* { return new TermsAndPrivacy({}, false); } },
        { QString::fromLatin1(AppNavigator::kSupportAndFeedbackRoute), plain<SupportAndFeedbackScreen>() },
        { QString::fromLatin1(AppNavigator::kSettingsRoute), plain<SettingsScreen>() },
        { QString::fromLatin1(MatchmakingRequeue::kRoute),
            [](const RouteSettings& settings) -> QWidget* {
                const auto requeue = settings.arguments.value<MatchmakingRequeue>();
                // The intention of the search the service joined, for the match's preview.
                std::optional<QStringList> interests;
                if (requeue.service && !requeue.service->search().interests.isEmpty())
                    interests = requeue.service->search().interests;
                return new MatchmakingWaitingScreen({ .token = requeue.token,
                                                        .interests = interests,
                                                        .showRequeueMessage = requeue.showRequeueMessage },
                    requeue.service.data());
            } },
        { QString::fromLatin1(AppNavigator::kProfileEditRoute), plain<ProfileEditScreen>() },
        { QString::fromLatin1(AppNavigator::kSideMenuRoute), plain<SideNavigationScreen>() },
        { QString::fromLatin1(AppNavigator::kChatHomeRoute),
            [](const RouteSettings& settings) -> QWidget* {
                // Built without arguments, the shell has no initial message.
                std::optional<QString> initialMessage;
                if (settings.arguments.isValid())
                    initialMessage = settings.arguments.toString();
                return new ChatHomeWrapper(std::nullopt, initialMessage);
            } },
        { QString::fromLatin1(ShellRoutes::kChatHomeOnSessionRoute),
            [](const RouteSettings& settings) -> QWidget* {
                return new ChatHomeWrapper(settings.arguments.toString(), QString());
            } },
        { QString::fromLatin1(ShellRoutes::kSessionDetailsRoute),
            [](const RouteSettings& settings) -> QWidget* {
                const QStringList session = settings.arguments.toStringList();
                const QString title = session.value(1);
                return new SessionGraphScreen(
                    session.value(0), 0, title.isEmpty() ? std::nullopt : std::optional<QString>(title));
            } },
        { QString::fromLatin1(ShellRoutes::kMemoriesRoute), plain<MemoryGraphScreen>() },
        { QString::fromLatin1(ShellRoutes::kSignInRoute), plain<UnifiedAuthScreen>() },
        { QString::fromLatin1(AppNavigator::kLanguagePickerRoute), plain<ModernLanguagePickerScreen>() },
        { QString::fromLatin1(ConnectHomeRoutes::kIntakeGateRoute),
            [](const RouteSettings& settings) -> QWidget* {
                const bool phase2 = settings.arguments.toInt() == 2;
                return new IntakeWizard(phase2 ? IntakeOrigin::genderPreferenceGate : IntakeOrigin::connectGate,
                    InTakeModelRequest {}, phase2 ? kPhase2Questions() : kPhase1Questions());
            } },
        { QString::fromLatin1(AppNavigator::kUsernameChangeRoute),
            [](const RouteSettings& settings) -> QWidget* {
                return new UsernameChangeScreen(settings.arguments.toString());
            } },
    };
}

QWidget* generate(const RouteSettings& settings)
{
    const QUrl uri(settings.name);
    const QStringList segments = urlPathSegments(uri);
    if (segments.size() >= 2 && segments[0] == QLatin1String("join"))
        return new PartyJoinByCodeScreen(segments[1]);
    const QString path = uri.path();
    if (path == QLatin1String("/payment-success")) {
        const QUrlQuery query(uri);
        return new PaymentResultScreen(
            true, queryParameter(query, QStringLiteral("product")), queryParameter(query, QStringLiteral("tier")));
    }
    if (path == QLatin1String("/payment-cancel"))
        return new PaymentResultScreen(false);
    if (path == QLatin1String(MatchmakingByHand::kPath))
        return MatchmakingByHand::open(uri);
    if (path == QLatin1String(CallResultsByHand::kPath))
        return CallResultsByHand::open(uri);
    if (path == QLatin1String(PartyLobbyByHand::kPath))
        return PartyLobbyByHand::open(uri);
    if (path == QLatin1String(CoachByHand::kPath))
        return CoachByHand::open(uri);
    if (path == QLatin1String(ConversationByHand::kPath))
        return ConversationByHand::open(uri);
    if (path == QLatin1String(InCallFeaturesByHand::kPath))
        return InCallFeaturesByHand::open(uri);
    // Until the Me tab that opens it is built.
    if (path == QLatin1String("/dev/party-invites") && EnvConfig::isDevelopment())
        return new PartyInvitesScreen;
    // Until the Connect tab and the Me tab that open it are built.
    if (path == QLatin1String("/dev/match-history") && EnvConfig::isDevelopment())
        return new MatchHistoryScreen;
    return nullptr;
}

void install(Navigator& navigator)
{
    navigator.setRoutes(named());
    navigator.setOnGenerateRoute(&generate);
    // The native room sends the user back into matchmaking through the waiting screen.
    VideoRoomScreenV2::setWaitingScreenFactory(
        [](QString token, bool showPartnerNoShowMessage, MatchmakingService* service) -> QWidget* {
            return new MatchmakingWaitingScreen(
                { .token = std::move(token), .showRequeueMessage = showPartnerNoShowMessage }, service);
        });
}

} // namespace AppRoutes
