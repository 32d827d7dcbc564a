#pragma once

#include "app/services/call/in_call_messenger.h"

#include <QStringList>

// Writes down every data message a room's messenger would send, in order: "chat <text>",
// "typing true", "icebreaker shown 3", "photo request", "photo response true", "photo countdown".
class RecordingMessenger final : public InCallMessenger {
public:
    QStringList sent;

    QCoro::Task<bool> sendChatMessage(QString text) override
    {
        sent << "chat " + text;
        co_return true;
    }
    QCoro::Task<bool> sendTypingIndicator(bool isTyping) override
    {
        sent << (isTyping ? "typing true" : "typing false");
        co_return true;
    }
    QCoro::Task<bool> sendIcebreakerState(bool isVisible, int questionIndex) override
    {
        sent << QStringLiteral("icebreaker %1 %2").arg(isVisible ? "shown" : "hidden").arg(questionIndex);
        co_return true;
    }
    QCoro::Task<bool> sendPhotoRequest() override
    {
        sent << "photo request";
        co_return true;
    }
    QCoro::Task<bool> sendPhotoResponse(bool approved) override
    {
        sent << (approved ? "photo response true" : "photo response false");
        co_return true;
    }
    QCoro::Task<bool> sendPhotoCountdown() override
    {
        sent << "photo countdown";
        co_return true;
    }
};
