#pragma once

// The span the age slider covers: a window around the chosen range, so that a narrow range is
// easy to adjust, which grows when the user pushes against its edges. Ages run 18 to 65 (65
// meaning 65 and over).
struct AgeWindow {
    static constexpr int kYoungest = 18;
    static constexpr int kOldest = 65;

    int low = kYoungest;
    int high = kOldest;

    // The window a sheet opens with for the range minimum to maximum.
    static AgeWindow around(double minimum, double maximum);

    // A slider change to start and end (already whole): widens by 3 years at an edge it touches.
    void followSlider(int start, int end);
    // The minimum went down to newMinimum / the maximum up to newMaximum.
    void followMinimumDown(int newMinimum);
    void followMaximumUp(int newMaximum);

    bool operator==(const AgeWindow&) const = default;
};
