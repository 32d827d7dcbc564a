/*
 * Works out the ages a slider spans: around() picks the first window for a range, and the follow
 * methods then widen it within 18 and 65.
 */
#include "app/features/connect/home/age_window.h"

#include <algorithm>
#include <cmath>

AgeWindow AgeWindow::around(double minimum, double maximum)
{
    if (minimum == kYoungest && maximum == kOldest)
        return {};
    // The range 25 to 35 gets a pad of 6, hence the window 19 to 41.
    const double pad = std::clamp((maximum - minimum) * 0.6, 3.0, 10.0);
    AgeWindow window;
    window.low = int(std::floor(std::clamp(minimum - pad, double(kYoungest), double(kOldest - 1))));
    window.high = int(std::ceil(std::clamp(maximum + pad, double(kYoungest + 1), double(kOldest))));
    // Widens a narrow window to ten years about its middle: 30 to 30 first gives 27 to 33, then 25
    // to 35.
    if (window.high - window.low < 10) {
        window.low = int(std::floor(std::clamp((window.low + window.high) / 2.0 - 5, double(kYoungest), 55.0)));
        window.high = int(std::ceil(std::clamp(window.low + 10.0, 28.0, double(kOldest))));
    }
    return window;
}

void AgeWindow::followSlider(int start, int end)
{
    if (start <= low + 1 && low > kYoungest)
        low = std::max(kYoungest, low - 3);
    if (end >= high - 1 && high < kOldest)
        high = std::min(kOldest, high + 3);
}

void AgeWindow::followMinimumDown(int newMinimum)
{
    if (newMinimum < low)
        low = std::max(kYoungest, newMinimum - 2);
}

void AgeWindow::followMaximumUp(int newMaximum)
{
    if (newMaximum > high)
        high = std::min(kOldest, newMaximum + 2);
}
