#pragma once

#include <QCoro/QCoroTask>

#include <functional>

class QWidget;

// "You're connected!": the two can chat any time now. Each button closes the dialog first.
class ConnectionSuccessModal {
public:
    ConnectionSuccessModal() = delete;

    static QCoro::Task<> show(QWidget* context, std::function<void()> onContinue, std::function<void()> onSendMessage);
};
