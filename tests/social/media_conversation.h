#pragma once

#include "app/features/social/dm_chat_screen.h"
#include "app/features/social/dm_media_composer.h"
#include "app/platform/plugin_registry.h"
#include "app/services/api/dm_service.h"
#include "tests/social/social_backend.h"
#include "tests/support/temporary_path_provider.h"
#include "tests/support/widget_test_helpers.h"
#include "tools/fake-backend/dm_area.h"

#include <QSignalSpy>

#include <functional>
#include <memory>

// The fake backend with the demo user signed in, a temporary directory and the root navigator
// shown, and the user's conversation with Maya to open, with what its voice notes and pictures
// say on the snack bar.
class MediaConversation : public SocialBackend {
public:
    MediaConversation()
    {
        auto pathsPlugin = std::make_unique<TemporaryPathProvider>();
        paths = pathsPlugin.get();
        PluginRegistry::instance().registerPlugin(std::move(pathsPlugin));
        const auto channels = TaskTest::waitForTask(DMService::instance().getChannels(token));
        for (const DMChannel& channel : channels.data()->channels) {
            for (const DMParticipant& p : channel.participants) {
                if (p.userId == QLatin1String(DmArea::kSeedPartner))
                    maya = channel;
            }
        }
        root.navigator.show();
    }

    // Opened live with Maya's channel, or local without one.
    DmChatScreen* open(std::optional<QString> arn)
    {
        DmChatScreen::Args args;
        args.channelId = maya.channelId;
        args.contactName = QStringLiteral("Maya");
        args.channelArn = std::move(arn);
        screen = new DmChatScreen(args);
        root.navigator.push(screen);
        snacks = std::make_unique<QSignalSpy>(screen->mediaComposer(), &DmMediaComposer::snackBar);
        if (!WidgetTest::waitFor([this] { return !screen->controller()->isLoading(); }))
            throw std::runtime_error("the conversation did not open");
        return screen;
    }
    DmMediaComposer& composer() { return *screen->mediaComposer(); }
    QStringList snackTexts() const
    {
        QStringList texts;
        for (const QList<QVariant>& call : *snacks)
            texts << call.value(0).toString();
        return texts;
    }
    // The messages of the conversation for which keep holds.
    QList<DMMessage> messagesWhere(const std::function<bool(const DMMessage&)>& keep)
    {
        QList<DMMessage> found;
        for (const DMMessage& m : screen->controller()->model()->messages()) {
            if (keep(m))
                found << m;
        }
        return found;
    }

    TemporaryPathProvider* paths = nullptr;
    DMChannel maya;
    DmChatScreen* screen = nullptr;
    std::unique_ptr<QSignalSpy> snacks;
};
