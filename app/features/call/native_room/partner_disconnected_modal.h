#pragma once

#include <QCoro/QCoroTask>

#include <functional>

class QWidget;

// The partner's connection dropped: keep waiting, or end the call. Each button closes the dialog
// first.
class PartnerDisconnectedModal {
public:
    PartnerDisconnectedModal() = delete;

    static QCoro::Task<> show(QWidget* context, std::function<void()> onEndCall, std::function<void()> onKeepWaiting);
};
