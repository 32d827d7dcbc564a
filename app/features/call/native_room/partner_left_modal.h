#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QWidget;

// The partner left the call: find someone new, or go home. Each button closes the dialog first.
class PartnerLeftModal {
public:
    PartnerLeftModal() = delete;

    // The title names the partner, "Partner" without a name. Completes when the dialog closes.
    static QCoro::Task<> show(QWidget* context, std::function<void()> onFindNewMatch, std::function<void()> onGoHome,
        std::optional<QString> partnerName = std::nullopt);
};
