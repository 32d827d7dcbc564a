#pragma once

#include "app/models/wait_estimate_info.h"

#include <QString>
#include <QStringList>

#include <optional>

// The texts of the searching view, as pure functions of the queue figures the controller keeps.
namespace SearchingTexts {

// "59s", "1m 0s", "60m 0s".
QString formatElapsedTime(int seconds);
// A duration in words: rounded to 5 s below a minute (5s … 55s), "1 min", then whole minutes.
QString humanizeWaitSeconds(qint64 seconds);

struct WaitFigures {
    int waitTimeSeconds = 0;
    std::optional<WaitEstimateInfo> waitEstimate {};
    bool hasWaitData = false;
    qint64 estimatedWaitSeconds = 30;
};
// The wait chip's text; none hides the chip.
std::optional<QString> formatEstimatedWait(const WaitFigures& figures);

// The live counts: a present 0 counts as present.
qint64 chattingCount(std::optional<qint64> totalChatting);
qint64 searchingCount(std::optional<qint64> queueSearching, std::optional<qint64> totalSearching);

} // namespace SearchingTexts
