#pragma once

#include "app/platform/audio_session_plugin.h"

#include <QList>
#include <QStringList>
#include <QVariantMap>

// An audio session for tests: records each call and each configuration, in order.
class FakeAudioSession final : public AudioSessionPlugin {
    Q_OBJECT
public:
    FakeAudioSession()
        : AudioSessionPlugin(QString::fromLatin1(kChannel))
    {
    }

    // "setActive(true)", "configure" ...
    QStringList calls;
    QList<QVariantMap> configurations;

    QCoro::Task<> configure(QVariantMap configuration) override
    {
        calls << QStringLiteral("configure");
        configurations << configuration;
        co_return;
    }
    QCoro::Task<bool> setActive(bool active) override
    {
        calls << QStringLiteral("setActive(%1)").arg(active ? "true" : "false");
        co_return true;
    }
};
