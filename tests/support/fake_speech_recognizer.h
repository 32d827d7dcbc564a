#pragma once

#include "app/platform/platform_exception.h"
#include "app/platform/speech_recognizer_plugin.h"

#include <QStringList>

#include <optional>

// A device speech recogniser for tests: available or not, and driven by the test through hear()
// and finish().
class FakeSpeechRecognizer final : public SpeechRecognizerPlugin {
    Q_OBJECT
public:
    explicit FakeSpeechRecognizer(bool available = true)
        : SpeechRecognizerPlugin(QString::fromLatin1(kChannel))
        , m_available(available)
    {
    }

    QStringList calls;
    // The options of the last listen().
    std::optional<SpeechListenOptions> listenOptions;

    QCoro::Task<bool> initialize() override
    {
        calls << QStringLiteral("initialize");
        co_return m_available;
    }
    bool isAvailable() const override { return m_available; }
    QCoro::Task<> listen(SpeechListenOptions options) override
    {
        calls << QStringLiteral("listen(%1)").arg(options.localeId);
        listenOptions = options;
        if (!m_available)
            throw PlatformException(QStringLiteral("unavailable"), QStringLiteral("No recogniser"));
        emit statusChanged(QStringLiteral("listening"));
        co_return;
    }
    QCoro::Task<> stop() override
    {
        calls << QStringLiteral("stop");
        emit statusChanged(QStringLiteral("notListening"));
        co_return;
    }

    void hear(const QString& words, bool isFinal = false) { emit resultReceived(words, isFinal); }
    // The recogniser ends listening by itself (its time is up, or it is done).
    void finish() { emit statusChanged(QStringLiteral("done")); }

private:
    bool m_available;
};
