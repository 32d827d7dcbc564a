#pragma once

#include "tests/support/test_environment.h"

#include <QString>

#include <functional>
#include <memory>

class QWidget;

// Sweeps over every screen the gallery builds, as the gallery program builds them: one platform
// for the whole sweep, each screen shown at its size with 3 s let pass on a virtual clock.
class GallerySweep {
public:
    // A row per gallery screen, in the column "screen".
    static void addScreenRows();

    // Builds the screen named name and gives visit its window and every window it opened; false
    // when the gallery has no such screen.
    bool visitWindows(const QString& name, const std::function<void(QWidget* window)>& visit);

private:
    std::unique_ptr<TestEnvironment> m_platform;
};
