#pragma once

#include "app/core/async/completion.h"
#include "app/platform/app_links_plugin.h"

#include <optional>

// Links that open the app, for tests: the launch link the test sets, handed over when hold (if set)
// completes; later links through send().
class FakeAppLinks final : public AppLinksPlugin {
    Q_OBJECT
public:
    explicit FakeAppLinks(QObject* parent = nullptr)
        : AppLinksPlugin(QString::fromLatin1(kChannel), parent)
    {
    }

    // Registers a new fake in the plugin registry and returns it (the registry owns it).
    static FakeAppLinks* install();

    std::optional<QString> initialLink;
    std::optional<Completion> hold;

    QCoro::Task<std::optional<QString>> getInitialLink() override
    {
        if (hold) {
            const Completion wait = *hold;
            co_await wait;
        }
        const std::optional<QString> link = initialLink;
        co_return link;
    }

    void send(const QString& link) { emit linkReceived(link); }
    void failStream(const QString& error) { emit linkStreamFailed(error); }
};
