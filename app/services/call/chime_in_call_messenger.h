#pragma once

#include "app/services/call/in_call_messenger.h"

#include <QPointer>

class ChimeService;

// The messenger of the native room: every message goes through the call engine, which yields
// false while it is not connected. Once the engine is gone every send yields false.
class ChimeInCallMessenger final : public InCallMessenger {
public:
    explicit ChimeInCallMessenger(ChimeService* engine);

    QCoro::Task<bool> sendChatMessage(QString text) override;
    QCoro::Task<bool> sendTypingIndicator(bool isTyping) override;
    QCoro::Task<bool> sendIcebreakerState(bool isVisible, int questionIndex) override;
    QCoro::Task<bool> sendPhotoRequest() override;
    QCoro::Task<bool> sendPhotoResponse(bool approved) override;
    QCoro::Task<bool> sendPhotoCountdown() override;

private:
    QPointer<ChimeService> m_engine;
};
