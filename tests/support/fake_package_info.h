#pragma once

#include "app/platform/package_info_plugin.h"
#include "app/platform/plugin_registry.h"

#include <memory>

// The installed program as tests describe it: version 1.4.0, build 27, unless told otherwise.
class FakePackageInfo final : public PackageInfoPlugin {
    Q_OBJECT
public:
    explicit FakePackageInfo(QObject* parent = nullptr)
        : PackageInfoPlugin(QString::fromLatin1(kChannel), parent)
    {
    }

    // Registers a new fake in place of any earlier one; the registry owns it.
    static FakePackageInfo* install()
    {
        auto fake = std::make_unique<FakePackageInfo>();
        FakePackageInfo* raw = fake.get();
        PluginRegistry::instance().registerPlugin(std::move(fake));
        return raw;
    }

    PackageInfo info { "Talvio", "app.talvio.desktop", "1.4.0", "27" };

    PackageInfo packageInfo() const override { return info; }
};
