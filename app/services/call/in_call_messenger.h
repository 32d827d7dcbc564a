#pragma once

#include <QString>

#include <QCoro/QCoroTask>

// How the in-call features reach the other client of a call, whichever room runs it. Each
// operation sends one data message and yields true when it was handed over.
class InCallMessenger {
public:
    virtual ~InCallMessenger() = default;

    virtual QCoro::Task<bool> sendChatMessage(QString text) = 0;
    virtual QCoro::Task<bool> sendTypingIndicator(bool isTyping) = 0;
    virtual QCoro::Task<bool> sendIcebreakerState(bool isVisible, int questionIndex) = 0;
    virtual QCoro::Task<bool> sendPhotoRequest() = 0;
    virtual QCoro::Task<bool> sendPhotoResponse(bool approved) = 0;
    // Always announces 3 seconds.
    virtual QCoro::Task<bool> sendPhotoCountdown() = 0;
};
